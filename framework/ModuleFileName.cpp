// The full path of a module, grown until it fits.
#include "ModuleFileName.h"

#include <windows.h>

std::string ModuleFileName(void* module)
{
    // A path that fills the buffer may have been cut short: later systems
    // then return the buffer's size and report ERROR_INSUFFICIENT_BUFFER,
    // Windows XP returns the size with no error and no terminating null. So a
    // result as long as the buffer always means "try a larger one". Paths
    // have at most 32767 characters (two bytes each at most in the ANSI code
    // page), so the buffer stops growing there.
    const DWORD largest = 2 * 32768;
    std::string path(MAX_PATH, '\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameA(static_cast<HMODULE>(module), &path[0], size);
        if (length == 0) return std::string();
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (size >= largest) return std::string();
        path.resize(size * 2 < largest ? size * 2 : largest);
    }
}

std::wstring WideModuleFileName(void* module)
{
    // As above; a path has at most 32767 characters.
    const DWORD largest = 32768;
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = GetModuleFileNameW(static_cast<HMODULE>(module), &path[0], size);
        if (length == 0) return std::wstring();
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (size >= largest) return std::wstring();
        path.resize(size * 2 < largest ? size * 2 : largest);
    }
}
