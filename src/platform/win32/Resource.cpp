/*
 * Serves the Win32 resource calls from the kWin32Resources table. FindResourceW scans the table
 * and hands out the address of the matching entry as the resource handle. SizeofResource and
 * LoadResource turn that handle back into the entry through EntryOf, and LockResource takes the
 * loaded handle to the entry's data pointer. Nothing is allocated or copied on the way, so there
 * is nothing to free.
 */
#include <cstring>

#include "platform/win32/Win32Resource.h"

namespace {

// Any distinct non-null address serves as the executable's module handle.
unsigned char gModuleAnchor;

HMODULE ExecutableModule() {
    return reinterpret_cast<HMODULE>(&gModuleAnchor);
}

// Resource names compare as text without regard to ASCII case, as on Win32.
bool NameMatches(const char16_t* wanted, const char* stored) {
    size_t i = 0;
    for (; wanted[i] && stored[i]; ++i) {
        char16_t a = wanted[i];
        // Goes through unsigned char so that a byte above 0x7F is not sign-extended: 0xE9 stays
        // 0x00E9 instead of becoming 0xFFE9 where char is signed.
        char16_t b = static_cast<unsigned char>(stored[i]);
        if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 0x20);
        if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 0x20);
        if (a != b) return false;
    }
    // The loop ends with the shorter name, so both must be at their end; otherwise "ICO" would
    // match "ICON".
    return wanted[i] == 0 && stored[i] == 0;
}

bool TypeMatches(const char16_t* type, const Win32ResourceEntry& entry) {
    // A numeric type is carried in the pointer value itself, so this test must come before
    // anything dereferences type.
    if (IS_INTRESOURCE(type)) {
        return !entry.typeName && entry.typeId == reinterpret_cast<uintptr_t>(type);
    }
    return entry.typeName && NameMatches(type, entry.typeName);
}

const Win32ResourceEntry* EntryOf(HMODULE module, HRSRC resource) {
    // The handle is not looked up in the table, so it has to be one that FindResourceW returned.
    if (module != ExecutableModule() || !resource) return nullptr;
    return reinterpret_cast<const Win32ResourceEntry*>(resource);
}

}  // namespace

HMODULE GetModuleHandleW(const char16_t* moduleName) {
    return moduleName ? nullptr : ExecutableModule();
}

HRSRC FindResourceW(HMODULE module, const char16_t* name, const char16_t* type) {
    // Only numeric names are stored.
    if (module != ExecutableModule() || !name || !type || !IS_INTRESOURCE(name)) {
        return nullptr;
    }
    const uintptr_t id = reinterpret_cast<uintptr_t>(name);
    for (size_t i = 0; i < kWin32ResourceCount; ++i) {
        const Win32ResourceEntry& entry = kWin32Resources[i];
        // The first match wins if two entries share id and type.
        if (entry.id == id && TypeMatches(type, entry)) {
            return reinterpret_cast<HRSRC>(const_cast<Win32ResourceEntry*>(&entry));
        }
    }
    return nullptr;
}

DWORD SizeofResource(HMODULE module, HRSRC resource) {
    const Win32ResourceEntry* entry = EntryOf(module, resource);
    return entry ? entry->size : 0;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource) {
    const Win32ResourceEntry* entry = EntryOf(module, resource);
    return entry ? const_cast<Win32ResourceEntry*>(entry) : nullptr;
}

void* LockResource(HGLOBAL loaded) {
    if (!loaded) return nullptr;
    return const_cast<unsigned char*>(static_cast<const Win32ResourceEntry*>(loaded)->data);
}
