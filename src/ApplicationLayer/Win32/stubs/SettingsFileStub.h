// Stand-in for the settings file until it lands: every read yields its default.
#pragma once

#include <cstdint>

// Writes "VelmoraMiro.ini"; callers pass 260 characters or more.
void IniGetFilePath(char16_t* path);
int32_t IniReadInt(const char16_t* section, const char16_t* key, int32_t defaultValue,
                   const char16_t* path);
