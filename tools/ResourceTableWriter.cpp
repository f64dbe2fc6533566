// Writes the executable's resource table as C++ source: every GLSL body given
// becomes a "SHADER" resource whose id is the number its file name starts with,
// and the icon picture (a text grid of palette letters) becomes an RT_ICON
// resource of its own id.
//
// usage: ResourceTableWriter <out.cpp> [shader <file.glsl>]... [icon <id> <art.txt>]...
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/ToolFiles.h"

namespace {

struct Entry {
    uint32_t id;
    std::string typeName;  // empty for a numeric type
    uint32_t typeId;
    std::vector<unsigned char> data;
};

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool ParseId(const std::string& text, uint32_t& id) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) {
        ++digits;
    }
    if (digits == 0 || digits > 5) return false;
    const unsigned long value = std::stoul(text.substr(0, digits));
    if (value == 0 || value > 0xFFFF) return false;
    id = static_cast<uint32_t>(value);
    return true;
}

// Eight hexadecimal digits, nothing else.
bool ParseColour(const std::string& text, uint32_t& colour) {
    if (text.size() != 8) return false;
    colour = 0;
    for (char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
        const uint32_t digit = std::isdigit(static_cast<unsigned char>(c))
                                   ? static_cast<uint32_t>(c - '0')
                                   : static_cast<uint32_t>(std::tolower(c) - 'a' + 10);
        colour = (colour << 4) | digit;
    }
    return true;
}

void PutLe32(std::vector<unsigned char>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// The art file: lines "<letter> RRGGBBAA" define the palette, then every line
// starting with '|' is one row of the picture, one letter a pixel.
bool ReadIcon(const std::string& path, std::vector<unsigned char>& out, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "cannot read " + path;
        return false;
    }
    std::map<char, uint32_t> palette;
    std::vector<std::string> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '|') {
            rows.push_back(line.substr(1));
            continue;
        }
        std::istringstream fields(line);
        std::string letter, text;
        uint32_t colour = 0;
        if (!(fields >> letter >> text) || letter.size() != 1 || !ParseColour(text, colour)) {
            error = "bad palette line in " + path + ": " + line;
            return false;
        }
        palette[letter[0]] = colour;
    }
    if (rows.empty() || rows[0].empty()) {
        error = "no picture in " + path;
        return false;
    }
    const size_t width = rows[0].size();
    PutLe32(out, static_cast<uint32_t>(width));
    PutLe32(out, static_cast<uint32_t>(rows.size()));
    for (const std::string& row : rows) {
        if (row.size() != width) {
            error = "rows of unequal width in " + path;
            return false;
        }
        for (char c : row) {
            const auto found = palette.find(c);
            if (found == palette.end()) {
                error = std::string("letter without colour in ") + path + ": " + c;
                return false;
            }
            for (int shift = 24; shift >= 0; shift -= 8) {
                out.push_back(static_cast<unsigned char>(found->second >> shift));
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.cpp [shader file]... [icon id file]...\n", argv[0]);
        return 2;
    }
    std::vector<Entry> entries;
    for (int i = 2; i < argc; ++i) {
        const std::string kind = argv[i];
        Entry entry{};
        std::string error;
        if (kind == "shader" && i + 1 < argc) {
            const std::string path = argv[++i];
            if (!ParseId(BaseName(path), entry.id)) {
                error = "shader file name does not start with its id: " + path;
            } else if (!ReadWholeFile(path, &entry.data)) {
                error = "cannot read " + path;
            }
            entry.typeName = "SHADER";
        } else if (kind == "icon" && i + 2 < argc) {
            if (!ParseId(argv[++i], entry.id)) error = "bad icon id";
            const std::string path = argv[++i];
            if (error.empty()) ReadIcon(path, entry.data, error);
            entry.typeId = 3;
        } else {
            error = "bad argument: " + kind;
        }
        if (error.empty()) {
            for (const Entry& other : entries) {
                if (other.id == entry.id && other.typeName == entry.typeName &&
                    other.typeId == entry.typeId) {
                    error = "resource id used twice: " + std::to_string(entry.id);
                }
            }
        }
        if (!error.empty()) {
            std::fprintf(stderr, "ResourceTableWriter: %s\n", error.c_str());
            return 1;
        }
        entries.push_back(std::move(entry));
    }

    std::ostringstream out;
    out << "// Generated by ResourceTableWriter; do not edit.\n"
        << "#include \"platform/win32/Win32Resource.h\"\n\nnamespace {\n";
    for (size_t e = 0; e < entries.size(); ++e) {
        out << "const unsigned char kData" << e << "[] = {";
        const std::vector<unsigned char>& data = entries[e].data;
        for (size_t i = 0; i < data.size(); ++i) {
            if (i % 16 == 0) out << "\n   ";
            out << ' ' << static_cast<unsigned>(data[i]) << ',';
        }
        if (data.empty()) out << "0";
        out << "\n};\n";
    }
    out << "}  // namespace\n\nconst Win32ResourceEntry kWin32Resources[] = {\n";
    for (size_t e = 0; e < entries.size(); ++e) {
        const Entry& entry = entries[e];
        out << "    {" << entry.id << ", ";
        if (entry.typeName.empty()) {
            out << "nullptr, " << entry.typeId;
        } else {
            out << '"' << entry.typeName << "\", 0";
        }
        out << ", kData" << e << ", " << entry.data.size() << "},\n";
    }
    if (entries.empty()) out << "    {0, nullptr, 0, nullptr, 0},\n";
    out << "};\nconst size_t kWin32ResourceCount = " << entries.size() << ";\n";

    std::ofstream file(argv[1], std::ios::binary | std::ios::trunc);
    file << out.str();
    file.close();
    if (!file) {
        std::fprintf(stderr, "ResourceTableWriter: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
