// The shared text system: its font entries, icons, custom tags and colour slots, and
// the creation and emptying of text objects.
#include <algorithm>
#include <cstring>

#include "DeviceLayer/AllocHooks.h"
#include "SystemLayer/highend/zel/lib/TI_Lib/TiTextSystem.h"
#include "SystemLayer/highend/zel/text/TextObject.h"
#include "SystemLayer/highend/zel/window/WindowFont.h"
#include "SystemLayer/highend/zel/window/WindowSystem.h"

namespace {

// Static storage makes this all zero before any call, but the colour factors hold 1 only once
// TextSystemInit has run.
TextSystem gSharedSystem;

// A colour component of 0..255 as 0..1, clamped at 255.
float Component(float value) {
    // 51 gives 0.2, while 255 and 300 both give 1.
    return std::min(value, 255.0f) / 255.0f;
}

}  // namespace

TextSystem* GetSharedTextSystem() {
    return &gSharedSystem;
}

int32_t TextSystemInit(TextSystem* system) {
    // The clear also drops registered tags, so tags must be registered after this call. It has to
    // come before the factors are filled, which would otherwise be zeroed again.
    std::memset(system, 0, sizeof *system);
    for (TextColorSlot& slot : system->colors)
        std::fill_n(slot.factors, 8, 1.0f);
    return TextSystemBind(system);
}

// Can be run again on a live system: it refreshes fonts, icons and colours but leaves the
// registered tags and the colour factors as they are. A font number without a slot keeps the entry
// it had.
int32_t TextSystemBind(TextSystem* system) {
    for (int32_t n = 0; n < static_cast<int32_t>(kTextFontCount); ++n)
        if (FontSlot* slot = wndGetFontSlot(n)) TextSystemSetFont(system, n, slot);
    // The window system sets its icons later in start-up, so a text system bound at the
    // actor module's start finds none yet.
    if (wndSystemWork* work = wndWork()) {
        for (uint32_t n = 0; n < kWndIconCount; ++n) {
            const WindowIcon& icon = work->resources.icons[n];
            if (icon.texture == nullptr) continue;
            // The window icon holds edges while the text icon holds an origin and an extent: left
            // 0.25 and right 0.75 become u 0.25 and du 0.5.
            TextSetIcon(system, n, icon.texture, icon.rect.left, icon.rect.top,
                        icon.rect.right - icon.rect.left, icon.rect.bottom - icon.rect.top,
                        icon.width, icon.height);
        }
    }
    // Puts every slot back to opaque white over opaque black, so colours chosen before a bind are
    // lost.
    for (uint32_t n = 0; n < kTextColorCount; ++n)
        TextSetColor(system, n, 255, 255, 255, 255, 0, 0, 0, 255);
    TI_SetTextSystem(system);
    return 1;
}

int32_t TextSystemSetFont(TextSystem* system, int32_t n, FontSlot* slot) {
    if (n < 0 || n >= static_cast<int32_t>(kTextFontCount)) return -1;
    system->fonts[n] = TextFontEntry{kTextFontBound, 0, slot, {0, 0, 0}, n};
    return 1;
}

void TextSetColor(TextSystem* system, uint32_t n, float red, float green, float blue, float alpha,
                  float secondRed, float secondGreen, float secondBlue, float secondAlpha) {
    // An index past the table is ignored without a report. Only the two colours are written below,
    // not the factors.
    if (n >= kTextColorCount) return;
    TextColorSlot& slot = system->colors[n];
    const float main[4] = {Component(red), Component(green), Component(blue), Component(alpha)};
    const float second[4] = {Component(secondRed), Component(secondGreen), Component(secondBlue),
                             Component(secondAlpha)};
    std::memcpy(slot.main, main, sizeof main);
    std::memcpy(slot.second, second, sizeof second);
}

int32_t TextSetIcon(TextSystem* system, uint32_t n, GptTexture* texture, float u, float v, float du,
                    float dv, float width, float height) {
    if (n >= kTextIconCount || texture == nullptr) return -1;
    system->icons[n] = TextIcon{texture, u, v, du, dv, width, height};
    return 1;
}

bool TextRegisterTag(TextSystem* system, const char* name, TextTagFn handler) {
    if (system == nullptr || name == nullptr || system->tagCount >= kTextCustomTagCount)
        return false;
    const size_t length = std::strlen(name);
    // The longest name accepted is two less than the array size, so the copy below, terminator
    // included, stays inside the array.
    if (length >= kTextCustomTagNameSize - 1) return false;
    // Only the new name's length is compared, so a name that begins a registered one is refused
    // too: "col" fails after "color", but "color" passes after "col".
    for (uint32_t i = 0; i < system->tagCount; ++i)
        if (std::strncmp(system->tags[i].name, name, length) == 0) return false;
    TextCustomTag& tag = system->tags[system->tagCount++];
    tag.handler = handler;
    std::memcpy(tag.name, name, length + 1);
    return true;
}

TextObject* TextCreate(TextSystem* system, const AdvTextParam* parameters, const char* name) {
    // The object comes from the second set of hooks and its text buffer is released through the
    // default set, so each must go back through its own.
    void* block = gSecondAllocHooks.allocate(sizeof(TextObject), name);
    if (block == nullptr) return nullptr;
    // Zeroing leaves the buffer pointer null, so TextClear on an object that never held text frees
    // nothing.
    std::memset(block, 0, sizeof(TextObject));
    auto* object = static_cast<TextObject*>(block);
    object->system = system;
    // The parameters are copied into the object, so the caller's structure need not outlive this
    // call.
    object->parameters = parameters != nullptr ? *parameters : kTextEngineDefaults;
    // The zeroing above left the speed at 0, so it has to be set here.
    object->speed = 1.0f;
    return object;
}

void TextSetSpeed(TextObject* object, float multiplier) {
    if (object != nullptr) object->speed = multiplier;
}

void TextSetBox(TextObject* object, float width, float height) {
    if (object == nullptr) return;
    object->boxWidth = width;
    object->boxHeight = height;
}

// Empties the object but keeps its system, parameters, speed and box, so it can take new text. The
// buffer pointer is nulled after the free, which makes a second call harmless to the heap.
int32_t TextClear(TextObject* object) {
    if (object == nullptr) return -1;
    if (object->buffer != nullptr) gDefaultAllocHooks.free(object->buffer);
    object->buffer = nullptr;
    // The string is only dropped, not freed; the buffer is the one allocation released here.
    object->string = nullptr;
    object->glyphCount = 0;
    object->clock = 0.0f;
    object->minX = object->minY = object->maxX = object->maxY = 0.0f;
    return 1;
}

int32_t TextDestroy(TextObject* object) {
    if (object == nullptr) return -1;
    // Must come first, because the buffer pointer lives in the block freed next.
    TextClear(object);
    gSecondAllocHooks.free(object);
    return 1;
}
