/*
 * Fills the "%s" slots of a run-time format from an array of strings, cutting the result to fit
 * the buffer.
 */
#include "Game/screens/stubs/FormatStub.h"

int32_t FormatTextsOnly(char* destination, size_t size, const char* format,
                        const char* const* texts, size_t count) {
    if (destination == nullptr || size == 0) return 0;
    size_t out = 0, next = 0;
    const auto put = [&](char c) {
        // Keeps one byte for the terminator: with size 4, out stops at 3.
        if (out + 1 < size) destination[out++] = c;
    };
    for (const char* p = format != nullptr ? format : ""; *p != '\0'; ++p) {
        if (p[0] == '%' && p[1] == 's') {
            const char* text = next < count ? texts[next] : nullptr;
            ++next;
            for (; text != nullptr && *text != '\0'; ++text)
                put(*text);
            ++p;
            continue;
        }
        // Only "%s" is special, so "%d" and "%%" come out unchanged.
        put(*p);
    }
    destination[out] = '\0';
    return static_cast<int32_t>(out);
}
