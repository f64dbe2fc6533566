// Executable resources of the Win32 stand-in. The build turns the resource
// sources (the GLSL bodies in shaders/, the window icon) into one table linked
// into the executable; these calls look entries up in it by name and type.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/win32/Win32Window.h"

struct HRSRC__;
using HRSRC = HRSRC__*;
using HGLOBAL = void*;

// Numeric resource types.
constexpr uintptr_t RT_ICON_ID = 3;
inline const char16_t* const RT_ICON = MAKEINTRESOURCEW(RT_ICON_ID);

// One entry of the generated table. A named type has typeName set; a numeric one
// has typeName null and typeId set. Icons are stored as a 32-bit little-endian
// width and height followed by RGBA rows, top row first.
struct Win32ResourceEntry {
    uint32_t id;
    const char* typeName;
    uint32_t typeId;
    const unsigned char* data;
    uint32_t size;
};

// The generated table (defined by the build) and its length.
extern const Win32ResourceEntry kWin32Resources[];
extern const size_t kWin32ResourceCount;

// The executable's own module handle for a null name; null for any other name.
HMODULE GetModuleHandleW(const char16_t* moduleName);

HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
void* LockResource(HGLOBAL loaded);
