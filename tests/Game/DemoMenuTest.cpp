// The demo's menu window as a player sees it: the game's WinMain runs on the demo's
// working folder in a child process; once the menu window has opened and settled, a
// play script notes its geometry and the cursor's blink and shoots the frame. The
// frame's corners, the cursor bar's end and the first row's icon must match what the
// window pictures' painter gives, sampled as the texture unit samples them.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/stubs/DemoMenuStub.h"
#include "SystemLayer/highend/zel/window/WindowLife.h"
#include "SystemLayer/highend/zel/window/WindowLook.h"
#include "SystemLayer/highend/zel/window/WindowRecord.h"
#include "support/ChildProcess.h"
#include "support/DemoGame.h"
#include "support/DemoScript.h"
#include "support/GlTestEnvironment.h"
#include "support/PackFixtures.h"
#include "windowart/WindowArt.h"

#ifndef VELMORA_DEMO_FOLDER
#error "VELMORA_DEMO_FOLDER names the demo's working folder"
#endif

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr float kScale = 2.0f;  // the menu's 960 x 540 space on the 1920 x 1080 frame
constexpr int kTolerance = 6;
constexpr uint32_t kIconId = 5;  // the first row's icon
constexpr float kCorner = 33.0f;

// What the hook saw of the menu, in the 960 x 540 space.
struct MenuSeen {
    float x, y, width, height;
    float client[4];  // left, top, right, bottom: the rows' text and bar lie inside
    float barX, barY, barWidth, barHeight;
    float cursorAlpha;
    float iconX, iconY;
    bool iconFound;
};

MenuSeen gSeen{};

void NoteMenu(const WindowRecord* w) {
    float client[4];
    wndClientRect(w, client);
    std::copy(client, client + 4, gSeen.client);
    gSeen.x = w->frame.x;
    gSeen.y = w->frame.y;
    gSeen.width = w->frame.width;
    gSeen.height = w->frame.height;
    gSeen.barX = client[0] + w->textEntry.x;
    gSeen.barY = client[1] + w->textEntry.y + w->cursorBarY;
    gSeen.barWidth = client[2] - client[0] - w->textEntry.x;
    gSeen.barHeight = static_cast<float>(w->rowPitch);
    gSeen.cursorAlpha = wndCursorAlpha() * w->frame.alpha;
    const WindowIcon* icon = wndIconOf(kIconId);
    for (const GlyphElement* e = w->text.elements.first; e != nullptr; e = e->next) {
        if (e->customDraw == nullptr || e->customArg != kIconId) continue;
        gSeen.iconX = client[0] + e->x - (icon->width - e->advance) / 2.0f;
        gSeen.iconY = client[1] + e->y + w->text.scrollY - (icon->height - e->height) / 2.0f;
        gSeen.iconFound = true;
        break;
    }
}

// Once the menu window has opened, stopped animating and holds its rows for three
// frames, its geometry is noted and the frame shot.
constexpr char kScript[] = R"(until-menu-settled
wait 2
note-menu
shot frame
quit
)";

struct Rgba {
    float r, g, b, a;
};

// The picture sampled at texel coordinates (s, t) as linear filtering samples it.
Rgba Sample(const windowart::Picture& p, float s, float t) {
    const float fx = s - 0.5f, fy = t - 0.5f;
    const int x0 = static_cast<int>(std::floor(fx)), y0 = static_cast<int>(std::floor(fy));
    const float ax = fx - static_cast<float>(x0), ay = fy - static_cast<float>(y0);
    Rgba out{0, 0, 0, 0};
    for (int k = 0; k < 4; ++k) {
        const int x = std::clamp(x0 + (k & 1), 0, static_cast<int>(p.width) - 1);
        const int y = std::clamp(y0 + (k >> 1), 0, static_cast<int>(p.height) - 1);
        const float w = ((k & 1) ? ax : 1.0f - ax) * ((k >> 1) ? ay : 1.0f - ay);
        const uint8_t* c = p.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
        out.r += w * c[0];
        out.g += w * c[1];
        out.b += w * c[2];
        out.a += w * c[3] / 255.0f;
    }
    return out;
}

struct Check {
    const std::vector<uint8_t>& frame;
    std::string failures;

    // Compares the screen pixels of a rectangle (960 x 540 units, 1 pixel kept clear of
    // its edges) with what `expected` gives for each pixel centre, leaving out those
    // inside `skip` (left, top, right, bottom) when there is one.
    template <typename Fn>
    void Region(const char* what, float x, float y, float w, float h, Fn expected, const float* skip = nullptr) {
        const int left = static_cast<int>(std::ceil(x * kScale)) + 1;
        const int top = static_cast<int>(std::ceil(y * kScale)) + 1;
        const int right = static_cast<int>(std::floor((x + w) * kScale)) - 1;
        const int bottom = static_cast<int>(std::floor((y + h) * kScale)) - 1;
        int worst = 0, worstX = 0, worstY = 0;
        for (int py = top; py < bottom; ++py)
            for (int px = left; px < right; ++px) {
                // The pixel centre as a fraction of the rectangle.
                const float sx = (static_cast<float>(px) + 0.5f) / kScale;
                const float sy = (static_cast<float>(py) + 0.5f) / kScale;
                if (skip != nullptr && sx >= skip[0] && sx < skip[2] && sy >= skip[1] && sy < skip[3]) continue;
                const float u = (sx - x) / w;
                const float v = (sy - y) / h;
                const Rgba e = expected(u, v);
                const uint8_t* got = &frame[(static_cast<size_t>(py) * kWidth + px) * 4];
                const float want[3] = {e.r, e.g, e.b};
                for (int c = 0; c < 3; ++c) {
                    const int d = std::abs(got[c] - static_cast<int>(std::lround(want[c])));
                    if (d > worst) {
                        worst = d;
                        worstX = px;
                        worstY = py;
                    }
                }
            }
        if (worst > kTolerance)
            failures += std::string(what) + ": off by " + std::to_string(worst) + " at (" +
                        std::to_string(worstX) + ", " + std::to_string(worstY) + ")\n";
    }
};

// A texel rectangle of the picture sampled at (u, v) and laid over black.
Rgba OverBlack(const windowart::Picture& p, float s0, float t0, float sw, float th, float u, float v) {
    const Rgba c = Sample(p, s0 + u * sw, t0 + v * th);
    return Rgba{c.r * c.a, c.g * c.a, c.b * c.a, 1.0f};
}

std::string CompareMenu(const std::string& framePath) {
    std::vector<uint8_t> frame;
    int width = 0, height = 0;
    if (!velmora::test::ReadPng(framePath, &frame, &width, &height)) return "no frame";
    if (width != kWidth || height != kHeight) return "frame of " + std::to_string(width) + "x" + std::to_string(height);
    if (!gSeen.iconFound) return "no icon in the first row";
    std::vector<uint8_t> opaque = frame;
    for (size_t at = 3; at < opaque.size(); at += 4) opaque[at] = 255;
    velmora::test::WritePng("demo-menu.png", opaque, kWidth, kHeight);

    const windowart::Picture layout = windowart::CommonLayout();
    Check check{frame, {}};
    const float l = windowart::kFrameLeft, t = windowart::kFrameTop;
    const float r = l + windowart::kFrameWidth - kCorner, b = t + windowart::kFrameHeight - kCorner;
    const MenuSeen& m = gSeen;
    const float right = m.x + m.width - kCorner, bottom = m.y + m.height - kCorner;
    struct Corner {
        const char* name;
        float x, y, s, t;
    };
    for (const Corner& c : {Corner{"top-left corner", m.x, m.y, l, t}, Corner{"top-right corner", right, m.y, r, t},
                            Corner{"bottom-right corner", right, bottom, r, b},
                            Corner{"bottom-left corner", m.x, bottom, l, b}}) {
        // The corners outside the client area, where the rows' text and bar do not reach.
        check.Region(
            c.name, c.x, c.y, kCorner, kCorner,
            [&](float u, float v) { return OverBlack(layout, c.s, c.t, kCorner, kCorner, u, v); }, m.client);
    }
    // The bar's last 6 units, past the row's text: the bar blended over the frame's fill.
    const float a = m.cursorAlpha;
    const float fillAlpha = windowart::kFill[3] / 255.0f;
    check.Region("cursor bar", m.barX + m.barWidth - 6.0f, m.barY, 6.0f, m.barHeight, [&](float, float) {
        const float bar[3] = {64, 72, 82};
        Rgba out{};
        float* channel[3] = {&out.r, &out.g, &out.b};
        for (int c = 0; c < 3; ++c) *channel[c] = bar[c] * a + windowart::kFill[c] * fillAlpha * (1.0f - a);
        return out;
    });
    // The icon's cell, numbered with its id; the cell is opaque. Its lowest units are
    // left out: the next row's icon, 32 high in a row of 26, covers them.
    const windowart::Picture numbered = windowart::IconSheet([] {
        std::vector<uint32_t> ids(256, 0);
        ids[2] = kIconId;  // the cell at (64, 0)
        return ids;
    }());
    check.Region("icon", m.iconX, m.iconY, 32.0f, 20.0f,
                 [&](float u, float v) { return OverBlack(numbered, 64.0f, 0.0f, 32.0f, 20.0f, u, v); });
    return check.failures.empty() ? "matches" : check.failures;
}

TEST(DemoMenuTest, TheMenuWindowShowsItsSkinCursorBarAndIcon) {
    testpack::TempFolder sandbox;
    velmora::test::DemoScript script("menu");
    script.DefineUntil(
        "until-menu-settled",
        [] {
            const WindowRecord* menu = DemoMenuWindow();
            return menu != nullptr && !(menu->style & kWndStyleAnimating) &&
                   menu->text.elements.first != nullptr;
        },
        "the menu not settled");
    script.DefineStep("note-menu", [] {
        if (const WindowRecord* menu = DemoMenuWindow()) NoteMenu(menu);
    });
    std::string error;
    ASSERT_TRUE(script.Parse(kScript, &error)) << error;
    const std::string framePath = sandbox / "frame.png";
    const testchild::Result run =
        testdemo::PlayGame(sandbox, VELMORA_DEMO_FOLDER, script,
                           [&framePath] { return "| " + CompareMenu(framePath); });
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output, "status 0 | matches");
}

}  // namespace
