// The pages of the options' character windows (the voice volumes and the voice
// switches): the voiced characters eight a page on rows 0..7, then the page buttons'
// row (column 0 the previous page, or the next one on the first page; column 1 the next
// page on a middle page) and the back button's row. The functions take the window's
// work, which holds the page, the page count, the cursor and the label text (page,
// pageCount, column, row, text). Main thread only.
#pragma once

#include <cstdint>

#include "Game/AdvConfig.h"
#include "Game/screens/data/GameDatabase.h"
#include "Game/screens/options/OptionWindow.h"
#include "Game/screens/options/UiOption.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

constexpr uint32_t kOptionCharaPageRows = 8;
constexpr uint32_t kOptionCharaRowPage = 8;
constexpr uint32_t kOptionCharaRowBack = 9;
constexpr int32_t kOptionCharaRows = 10;

inline uint8_t optionCharaPageCount() {
    return static_cast<uint8_t>((optionVoiceCharaCount() + kOptionCharaPageRows - 1) /
                                kOptionCharaPageRows);
}

template <class Work>
bool optionCharaFirstPage(const Work* work) {
    return work->page == 0;
}
template <class Work>
bool optionCharaLastPage(const Work* work) {
    return work->page + 1 >= work->pageCount;
}
template <class Work>
bool optionCharaMiddlePage(const Work* work) {
    return !optionCharaFirstPage(work) && !optionCharaLastPage(work);
}

// The record index of a row of the page, or -1 past the table.
template <class Work>
int32_t optionCharaIndex(const Work* work, uint32_t row) {
    if (row >= kOptionCharaPageRows) return -1;
    const uint32_t index = work->page * kOptionCharaPageRows + row;
    return index < optionVoiceCharaCount() ? static_cast<int32_t>(index) : -1;
}

// The row's character's voice entry of the settings, or null.
template <class Work>
uint8_t* optionCharaVoiceEntry(const Work* work, uint32_t row) {
    const int32_t index = optionCharaIndex(work, row);
    if (index < 0) return nullptr;
    return advConfigFindVoice(dbGetId16(dbOptionVoiceGet(static_cast<uint32_t>(index))));
}

// Whether the cursor may stand on the cell.
template <class Work>
bool optionCharaCell(const Work* work, uint32_t column, uint32_t row) {
    if (row < kOptionCharaPageRows) return column == 0 && optionCharaIndex(work, row) >= 0;
    if (row == kOptionCharaRowPage)
        return column == 0 || (column == 1 && optionCharaMiddlePage(work));
    return row == kOptionCharaRowBack && column == 0;
}

// The page the page buttons' row turns to from the cursor's column.
template <class Work>
uint32_t optionCharaButtonPage(const Work* work) {
    uint32_t page = work->page;
    if (optionCharaLastPage(work)) page -= 1;
    else if (optionCharaFirstPage(work)) page += 1;
    else page = work->column == 0 ? page - 1 : page + 1;
    return page;
}

// The pointer over the rows and buttons: the cursor comes to the cell under it (with the
// move sound), and true when the left button was pressed there.
template <class Work>
bool optionCharaPointer(Work* work) {
    if (!optionPointerActive()) return false;
    const OptionRect next = optionIsEnglish() ? OptionRect{509, 709, 644, 784}
                                              : OptionRect{445, 709, 580, 784};
    struct Target {
        OptionRect rect;
        uint32_t column, row;
    };
    Target targets[kOptionCharaPageRows + 3];
    uint32_t count = 0;
    for (uint32_t row = 0; row < kOptionCharaPageRows; ++row) {
        const int32_t top = 165 + 68 * static_cast<int32_t>(row);
        targets[count++] = {{190, top, 440, top + 75}, 0, row};
    }
    targets[count++] = {{190, 709, 320, 784}, 0, kOptionCharaRowPage};
    targets[count++] = {next, 1, kOptionCharaRowPage};
    targets[count++] = {{190, 777, 320, 852}, 0, kOptionCharaRowBack};
    for (uint32_t i = 0; i < count; ++i) {
        const Target& target = targets[i];
        if (!optionCharaCell(work, target.column, target.row) || !optionPointerIn(target.rect))
            continue;
        const bool decide = optionLeftPressed();
        if (target.column != work->column || target.row != work->row) {
            work->column = target.column;
            work->row = target.row;
            wndPlaySe(3);
        }
        return decide;
    }
    return false;
}

// The labels under the rows: with more than one page the page buttons' row, "previous"
// (label 110) at column 0 after the first page and "next" (112) at column 0 on the first
// page or at column 1 on a middle page; then the back button (78).
template <class Work>
void optionCharaAppendButtons(const Work* work, char* text, size_t size) {
    if (work->pageCount > 1) {
        const int32_t y = 68 * static_cast<int32_t>(kOptionCharaRowPage);
        const int32_t column1 = optionIsEnglish() ? 384 : 256;
        if (optionCharaFirstPage(work)) {
            optionAppendLabel(text, size, 0, y, 112);
        } else {
            optionAppendLabel(text, size, 0, y, 110);
            if (optionCharaMiddlePage(work)) optionAppendLabel(text, size, column1, y, 112);
        }
    }
    optionAppendLabel(text, size, 0, 612, 78);
}

// The two labels each character's row shows beside its name (the ends of its volume,
// or its on and off), at their x in the window.
struct OptionCharaRowLabels {
    int32_t leftX, left;
    int32_t rightX, right;
    bool blankPastTable;  // a row past the table still gets a place, with no text
};

// The page's label text, rebuilt in the work's text: each character of the page with its
// name at column 0 of its row and its two labels, then the page buttons and back.
template <class Work>
void optionCharaBuildText(Work* work, const OptionCharaRowLabels& labels) {
    char* text = work->text;
    const size_t size = sizeof work->text;
    text[0] = '\0';
    for (uint32_t row = 0; row < kOptionCharaPageRows; ++row) {
        const int32_t index = optionCharaIndex(work, row);
        const int32_t y = 68 * static_cast<int32_t>(row);
        if (index < 0) {
            if (labels.blankPastTable) optionAppendText(text, size, 0, y, "");
            continue;
        }
        optionAppendText(text, size, 0, y,
                         dbOptionVoiceGetName(dbOptionVoiceGet(static_cast<uint32_t>(index))));
        optionAppendLabel(text, size, labels.leftX, y, labels.left);
        optionAppendLabel(text, size, labels.rightX, y, labels.right);
    }
    optionCharaAppendButtons(work, text, size);
}

// The helps a character window gives for the cursor's cell.
struct OptionCharaHelps {
    uint32_t row;       // a character's row, with the character's index in the high half
    uint32_t previous;  // the page buttons' column 0 where it turns back
    uint32_t next;      // the page buttons' other cell
    uint32_t back;      // the back button
};

// The help word of the cursor's cell; 0 on a row past the table.
template <class Work>
uint32_t optionCharaHelp(const Work* work, const OptionCharaHelps& helps) {
    if (work->row < kOptionCharaPageRows) {
        const int32_t index = optionCharaIndex(work, work->row);
        return index < 0 ? 0 : helps.row | (static_cast<uint32_t>(index) << 16);
    }
    if (work->row == kOptionCharaRowPage)
        return work->column == 0 && !optionCharaFirstPage(work) ? helps.previous : helps.next;
    return helps.back;
}

// Turns to the page: the cursor goes back to column 0 where its cell is gone, and the
// window shows the page's text as `build` writes it.
template <class Work>
void optionCharaSetPage(Work* work, uint32_t page, WindowRecord* window, void (*build)(Work*)) {
    work->page = static_cast<uint8_t>(page);
    if (!optionCharaCell(work, work->column, work->row)) work->column = 0;
    build(work);
    optionWindowSetText(window);
}

// The pad's moves: left and right along the page buttons, up and down over the rows
// that have a cell in column 0 (round at the ends on a fresh press).
template <class Work>
void optionCharaMove(Work* work) {
    const int32_t horizontal = optionHorizontal();
    if (horizontal != 0) {
        const int32_t column = static_cast<int32_t>(work->column) + horizontal;
        if (column >= 0 && optionCharaCell(work, static_cast<uint32_t>(column), work->row)) {
            work->column = static_cast<uint32_t>(column);
            wndPlaySe(3);
        }
        return;
    }
    const int32_t dir = optionVertical();
    if (dir == 0) return;
    const bool fresh = optionTriggered(dir > 0 ? kOptionDown : kOptionUp) != 0;
    const int32_t row = optionStepWrap(
        static_cast<int32_t>(work->row), dir, kOptionCharaRows, fresh,
        [](const void* context, int32_t r) {
            return optionCharaCell(static_cast<const Work*>(context), 0, static_cast<uint32_t>(r));
        },
        work);
    if (row != static_cast<int32_t>(work->row) || work->column != 0) {
        work->row = static_cast<uint32_t>(row);
        work->column = 0;
        wndPlaySe(3);
    }
}
