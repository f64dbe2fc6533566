// ffutool: makes FFU bitmap fonts and prints them back.
//   ffutool make <out.ffu> (--font <face.ttf>... | --synthetic) [options]
//     --font <face>        a face to render from; repeated, the faces are tried in
//                          order and each character comes from the first that holds
//                          it, on the first face's baseline
//     --format 1|2|3|5     bitmap format (3)
//     --height N           glyph height in pixels (24); --width N largest width (height
//                          plus the pad)
//     --pad N              N blank columns in every glyph, half before the ink and the
//                          rest after it (0): room for the negative glyph spacing that
//                          the game's text styles lay text out with
//     --kind 0|1           codes: 0 code page 932 (one or two bytes), 1 UTF-8 packed (0)
//     --chars <file>       the characters to include (UTF-8 text; repeats and line
//                          ends are dropped); --text <string> the same inline;
//                          --ascii adds 0x20..0x7E
//     --palette            a palette font: a 16-step white ramp, glyph values index it
//     --big-endian         store the file big-endian
//     --band TOP,BOTTOM    the ink band
//     Every character asked for must be stored: one that no face holds, or that has
//     no code in the code kind, fails the run, each named with the text it came from.
//   ffutool dump <file.ffu> [--char <utf8> | --code <hex>]
//     prints the header, the code ranges and one glyph (the first by default) as text.
// FreeType renders the faces; the synthetic glyphs are boxes around the code's bits.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SystemLayer/highend/zel/window/FontSlot.h"
#include "common/ToolFiles.h"
#include "ffu/FfuWriter.h"
#include "platform/base/TextConvert.h"

namespace {

int Usage() {
    std::fputs(
        "usage: ffutool make <out.ffu> (--font <face.ttf>... | --synthetic) [--format 1|2|3|5]\n"
        "                    [--height N] [--width N] [--kind 0|1] [--chars <file>]\n"
        "                    [--text <string>] [--ascii] [--palette] [--big-endian]\n"
        "                    [--band TOP,BOTTOM] [--pad N]\n"
        "       ffutool dump <file.ffu> [--char <utf8> | --code <hex>]\n",
        stderr);
    return 2;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "ffutool: %s\n", message.c_str());
    return 1;
}

// The code points of UTF-8 text; false at a malformed sequence.
bool CodePoints(const std::string& text, std::vector<uint32_t>* out) {
    for (size_t i = 0; i < text.size();) {
        const auto b0 = static_cast<uint8_t>(text[i]);
        const size_t n = b0 < 0x80 ? 1 : b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3
                       : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > text.size()) return false;
        uint32_t cp = n == 1 ? b0 : b0 & (0xFF >> (n + 1));
        for (size_t k = 1; k < n; ++k) {
            const auto b = static_cast<uint8_t>(text[i + k]);
            if ((b & 0xC0) != 0x80) return false;
            cp = cp << 6 | (b & 0x3F);
        }
        out->push_back(cp);
        i += n;
    }
    return true;
}

std::string Utf8Of(uint32_t cp) {
    std::string s;
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | cp >> 6);
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += static_cast<char>(0xE0 | cp >> 12);
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | cp >> 18);
        s += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return s;
}

// The font's code of a character: its code page 932 bytes (kind 0) or its UTF-8 bytes
// (kind 1), packed big-endian; 0 when it has none.
uint32_t CodeOf(uint32_t cp, uint8_t kind) {
    std::string bytes = Utf8Of(cp);
    if (kind == 0 && cp >= 0x80) {
        char16_t utf16[4] = {};
        char sjis[8] = {};
        if (cp > 0xFFFF || !Utf8ToUtf16(utf16, sizeof utf16, bytes.c_str()) ||
            !Utf16ToSjisExact(sjis, sizeof sjis, utf16, 2))
            return 0;
        bytes = sjis;
        if (bytes.empty() || bytes.size() > 2) return 0;
    }
    uint32_t code = 0;
    for (char c : bytes) code = code << 8 | static_cast<uint8_t>(c);
    return code;
}

// A text the characters come from, named in the messages about them.
struct CharSource {
    std::string name;
    std::string text;
    bool lines;  // a file: its characters are named with their line
};

// A character asked for, with the first place it was asked for.
struct Wanted {
    uint32_t cp;
    const CharSource* source;
    int line;
};

struct Options {
    std::string out;
    std::vector<std::string> faces;
    bool synthetic = false, ascii = false;
    std::vector<CharSource> sources;
    ffu::Font font;
    int height = 24, width = 0, pad = 0;
};

// How a character is named to the person who asked for it: its code point, the
// character itself when it prints, and the text and line it came from.
std::string Describe(const Wanted& wanted) {
    char text[64];
    std::snprintf(text, sizeof text, "U+%04X", wanted.cp);
    std::string out = text;
    if (wanted.cp > 0x20 && wanted.cp != 0x7F) out += " '" + Utf8Of(wanted.cp) + "'";
    out += " (" + wanted.source->name;
    if (wanted.line > 0) out += ", line " + std::to_string(wanted.line);
    return out + ")";
}

// The characters of every source in order, each with the first place it appears;
// false (with the source named) at text that is not UTF-8.
bool Collect(const Options& o, std::vector<Wanted>* out, std::string* error) {
    for (const CharSource& source : o.sources) {
        std::vector<uint32_t> points;
        if (!CodePoints(source.text, &points)) {
            *error = source.name + " is not UTF-8";
            return false;
        }
        int line = source.lines ? 1 : 0;
        for (uint32_t cp : points) {
            if (cp == '\n') {
                if (source.lines) ++line;
                continue;
            }
            out->push_back({cp, &source, line});
        }
    }
    return true;
}

// The index of the first face that holds the character, or -1.
int FaceFor(const std::vector<FT_Face>& faces, uint32_t cp) {
    for (size_t i = 0; i < faces.size(); ++i)
        if (FT_Get_Char_Index(faces[i], cp) != 0) return static_cast<int>(i);
    return -1;
}

// One character rendered by FreeType into a glyph of the line height, its baseline
// `ascender` rows below the top.
bool RenderGlyph(FT_Face face, uint32_t cp, int height, int ascender, int maxWidth,
                 ffu::Glyph* glyph) {
    if (FT_Load_Char(face, cp, FT_LOAD_RENDER) != 0) return false;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const int advance = static_cast<int>((slot->advance.x + 63) >> 6);
    const int left = std::max(0, static_cast<int>(slot->bitmap_left));
    const int width = std::clamp(std::max(advance, left + static_cast<int>(bitmap.width)), 1, maxWidth);
    glyph->width = static_cast<uint8_t>(width);
    glyph->height = static_cast<uint8_t>(height);
    glyph->pixels.assign(size_t(width) * height, 0);
    const int top = ascender - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        const int y = top + static_cast<int>(row);
        if (y < 0 || y >= height) continue;
        for (unsigned col = 0; col < bitmap.width; ++col) {
            const int x = left + static_cast<int>(col);
            if (x >= width) break;
            glyph->pixels[size_t(y) * width + x] = bitmap.buffer[row * bitmap.pitch + col];
        }
    }
    return true;
}

// The FreeType library and the faces opened in it, closed together.
struct Faces {
    FT_Library library = nullptr;
    std::vector<FT_Face> faces;
    ~Faces() {
        for (FT_Face face : faces) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

// Widens a glyph by `pad` blank columns, half of them before the ink.
void Pad(ffu::Glyph* glyph, int pad) {
    if (pad <= 0) return;
    const int width = glyph->width, height = glyph->height, wide = width + pad;
    const int before = pad / 2;
    std::vector<uint8_t> pixels(size_t(wide) * height, 0);
    for (int y = 0; y < height; ++y)
        std::copy_n(glyph->pixels.begin() + ptrdiff_t(y) * width, width,
                    pixels.begin() + ptrdiff_t(y) * wide + before);
    glyph->width = static_cast<uint8_t>(wide);
    glyph->pixels = std::move(pixels);
}

int Make(int argc, char** argv) {
    if (argc < 3) return Usage();
    Options o;
    o.out = argv[2];
    CharSource inline_text{"--text", "", false};
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--synthetic") o.synthetic = true;
        else if (arg == "--ascii") o.ascii = true;
        else if (arg == "--palette") o.font.hasPalette = true;
        else if (arg == "--big-endian") o.font.bigEndian = true;
        else if (!(v = value())) return Usage();
        else if (arg == "--font") o.faces.push_back(v);
        else if (arg == "--format") o.font.format = static_cast<uint8_t>(std::atoi(v));
        else if (arg == "--height") o.height = std::atoi(v);
        else if (arg == "--width") o.width = std::atoi(v);
        else if (arg == "--pad") o.pad = std::atoi(v);
        else if (arg == "--kind") o.font.codeKind = static_cast<uint8_t>(std::atoi(v));
        else if (arg == "--text") inline_text.text += v;
        else if (arg == "--chars") {
            std::string text;
            if (!ReadWholeFile(v, &text)) return Fail(std::string("cannot read ") + v);
            o.sources.push_back({v, std::move(text), true});
        } else if (arg == "--band") {
            int top = 0, bottom = 0;
            if (std::sscanf(v, "%d,%d", &top, &bottom) != 2) return Usage();
            o.font.bandTop = static_cast<uint8_t>(std::clamp(top, 0, 255));
            o.font.bandBottom = static_cast<uint8_t>(std::clamp(bottom, 0, 255));
        } else return Usage();
    }
    if (o.synthetic == !o.faces.empty()) return Usage();
    if (o.height < 1 || o.height > 255) return Fail("--height must be 1..255");
    if (o.pad < 0 || o.pad > 64) return Fail("--pad must be 0..64");
    if (o.width == 0) o.width = o.height + o.pad;
    if (o.width < 1 || o.width > 255) return Fail("--width must be 1..255");
    if (o.width <= o.pad) return Fail("--width must be larger than --pad");
    if (o.font.codeKind > 1) return Fail("--kind must be 0 or 1");
    if (!inline_text.text.empty()) o.sources.push_back(std::move(inline_text));
    if (o.ascii) {
        CharSource ascii{"--ascii, the printable ASCII set", "", false};
        for (char c = 0x20; c < 0x7F; ++c) ascii.text += c;
        o.sources.push_back(std::move(ascii));
    }
    std::vector<Wanted> wanted;
    std::string error;
    if (!Collect(o, &wanted, &error)) return Fail(error);
    if (o.font.hasPalette)
        for (int i = 0; i < 16; ++i) {
            o.font.palette[i][0] = o.font.palette[i][1] = o.font.palette[i][2] = 255;
            o.font.palette[i][3] = static_cast<uint8_t>(i * 17);
        }
    o.font.height = static_cast<uint8_t>(o.height);
    o.font.maxWidth = static_cast<uint8_t>(o.width);

    Faces faces;
    int ascender = o.height;
    if (!o.synthetic) {
        if (FT_Init_FreeType(&faces.library) != 0) return Fail("FreeType did not start");
        for (const std::string& path : o.faces) {
            FT_Face face = nullptr;
            if (FT_New_Face(faces.library, path.c_str(), 0, &face) != 0)
                return Fail("cannot open the face " + path);
            faces.faces.push_back(face);
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(o.height)) != 0)
                return Fail("cannot open the face " + path);
        }
        // The baseline splits the line in the first face's ascender to descender
        // ratio; the other faces' characters sit on the same line.
        const FT_Face first = faces.faces[0];
        const long span = static_cast<long>(first->ascender) - first->descender;
        if (span > 0) ascender = static_cast<int>(o.height * first->ascender / span);
    }

    // font code -> the character and the face it is drawn from, sorted by code
    std::map<uint32_t, std::pair<uint32_t, int>> codes;
    std::vector<std::string> lacking;
    std::set<uint32_t> seen;  // each character is looked at (and named) once
    for (const Wanted& w : wanted) {
        if (w.cp < 0x20) continue;  // line ends and other controls draw nothing
        if (!seen.insert(w.cp).second) continue;
        const uint32_t code = CodeOf(w.cp, o.font.codeKind);
        if (code == 0) {
            lacking.push_back(Describe(w) + " has no code in code kind " +
                              std::to_string(o.font.codeKind));
            continue;
        }
        if (codes.count(code) != 0) continue;
        const int face = o.synthetic ? -1 : FaceFor(faces.faces, w.cp);
        if (!o.synthetic && face < 0) {
            lacking.push_back(Describe(w) + " is in none of the faces");
            continue;
        }
        codes.emplace(code, std::make_pair(w.cp, face));
    }
    if (!lacking.empty()) {
        for (const std::string& line : lacking) std::fprintf(stderr, "ffutool: %s\n", line.c_str());
        return Fail(o.out + " not written: " + std::to_string(lacking.size()) +
                    (lacking.size() == 1 ? " character" : " characters") + " cannot be stored");
    }
    if (codes.empty()) return Fail("no character to store");

    std::vector<size_t> perFace(faces.faces.size(), 0);
    for (const auto& [code, choice] : codes) {
        const auto [cp, face] = choice;
        ffu::Glyph glyph;
        if (o.synthetic) {
            const int ink = o.width - o.pad;
            const uint8_t w = static_cast<uint8_t>(cp < 0x80 ? std::max(1, ink / 2) : ink);
            glyph = ffu::SyntheticGlyph(code, w, static_cast<uint8_t>(o.height));
        } else if (!RenderGlyph(faces.faces[face], cp, o.height, ascender, o.width - o.pad,
                                &glyph)) {
            return Fail("FreeType cannot render " + Utf8Of(cp) + " from " + o.faces[face]);
        } else {
            ++perFace[face];
        }
        glyph.code = code;
        Pad(&glyph, o.pad);
        if (o.font.hasPalette)
            for (uint8_t& p : glyph.pixels) p = static_cast<uint8_t>(p >> 4);
        o.font.glyphs.push_back(std::move(glyph));
    }

    const std::vector<uint8_t> file = ffu::Write(o.font, &error);
    if (file.empty()) return Fail(error);
    if (!WriteFileReplacing(o.out, file)) return Fail("cannot write " + o.out);
    std::string from;
    for (size_t i = 0; i < perFace.size(); ++i)
        from += (i == 0 ? " (" : ", ") + std::to_string(perFace[i]) + " from " + o.faces[i] +
                (i + 1 == perFace.size() ? ")" : "");
    std::printf("%s: %zu glyphs%s, %zu bytes\n", o.out.c_str(), o.font.glyphs.size(), from.c_str(),
                file.size());
    return 0;
}

// The header and ranges as the engine's reader sees them, and one glyph rasterised by
// it into a page, drawn with a ramp of characters by coverage.
int Dump(int argc, char** argv) {
    if (argc < 3) return Usage();
    std::vector<uint8_t> data;
    if (!ReadWholeFile(argv[2], &data)) return Fail(std::string("cannot read ") + argv[2]);
    std::string want;
    bool byCode = false;
    uint32_t wantCode = 0;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--char") == 0) want = argv[i + 1];
        else if (std::strcmp(argv[i], "--code") == 0) {
            byCode = true;
            wantCode = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 16));
        } else return Usage();
    }
    auto slot = std::make_unique<FontSlot>();
    slot->Clear();
    if (!slot->Open(data.data(), data.size())) return Fail("not a valid FFU font");
    std::printf("format %u  height %u  largest width %u  code kind %u  band %u..%u  palette %s\n",
                slot->format, slot->glyphHeight, slot->maxWidth, slot->codeKind, slot->bandTop,
                slot->bandBottom, slot->hasPalette ? "yes" : "no");
    std::printf("%u code ranges, %u glyphs\n", slot->rangeCount, slot->glyphCount);
    const uint8_t* image = slot->image;
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, image + at, 4);
        return v;
    };
    for (uint32_t r = 0; r < slot->rangeCount && r < 16; ++r) {
        const size_t at = slot->rangeOffset + size_t{r} * 12;
        std::printf("  range %u: %#x..%#x glyph %u\n", r, u32(at), u32(at + 4) - 1, u32(at + 8));
    }
    if (slot->rangeCount > 16) std::printf("  ... %u more\n", slot->rangeCount - 16u);
    if (slot->rangeCount == 0) return 0;

    uint32_t code = u32(slot->rangeOffset);
    if (byCode) {
        code = wantCode;
    } else if (!want.empty()) {
        uint32_t length = 0;
        slot->SetUtf8Text(false);
        if (slot->DecodeChar(reinterpret_cast<const uint8_t*>(want.c_str()), &code, &length) != 0)
            return Fail("the character cannot be cut");
        if (slot->codeKind == 0) {
            std::vector<uint32_t> cps;
            if (!CodePoints(want, &cps) || cps.empty()) return Fail("--char is not UTF-8");
            code = CodeOf(cps[0], 0);
        }
    }
    FfuGlyph glyph{};
    if (!slot->FindGlyph(code, &glyph)) return Fail("the font has no glyph for that code");
    // Formats 1 and 3 through the 32-bit rasteriser, 2 and 5 through the 4-bit one.
    const uint32_t cellW = (glyph.width + 2u) & ~1u, cellH = slot->glyphHeight + 1u;
    const bool wide = slot->format == 1 || slot->format == 3;
    std::vector<uint8_t> page(size_t{cellW} * cellH * 4, 0);
    if (slot->Rasterize(glyph, page.data(), cellW, cellH, wide ? 32 : 4, 0, 0, cellW, cellH) != 0)
        return Fail("this format has no rasteriser");
    auto coverage = [&](uint32_t x, uint32_t y) -> uint32_t {
        if (wide) return page[(size_t{y} * cellW + x) * 4 + 3];
        const uint8_t pair = page[(size_t{y} * cellW + x) / 2];
        return (x % 2 ? pair >> 4 : pair & 15) * 17u;
    };
    std::printf("glyph %#x: %u x %u, %u bytes\n", code, glyph.width, glyph.height, glyph.byteSize);
    static const char kRamp[] = " .:-=+*#%@";
    for (uint32_t y = 0; y < slot->glyphHeight; ++y) {
        std::string line;
        for (uint32_t x = 0; x < glyph.width; ++x) line += kRamp[coverage(x, y) * 9 / 255];
        std::printf("|%s|\n", line.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "make") == 0) return Make(argc, argv);
    if (std::strcmp(argv[1], "dump") == 0) return Dump(argc, argv);
    return Usage();
}
