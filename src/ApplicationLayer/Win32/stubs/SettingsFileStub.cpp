/*
 * Supplies a fixed settings file name and answers each integer read with the caller's default,
 * after logging it.
 */
#include "ApplicationLayer/Win32/stubs/SettingsFileStub.h"

#include "ApplicationLayer/Win32/stubs/StubLog.h"

void IniGetFilePath(char16_t* path) {
    const char16_t name[] = u"VelmoraMiro.ini";
    // The array size includes the terminator, so 16 units are written.
    for (size_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i)
        path[i] = name[i];
}

int32_t IniReadInt(const char16_t*, const char16_t*, int32_t defaultValue, const char16_t*) {
    StubCall("IniReadInt");
    return defaultValue;
}
