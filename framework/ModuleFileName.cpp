// The full path of a module, grown until it fits.
#include "ModuleFileName.h"

#include <windows.h>

namespace {

// A path that fills the buffer may have been cut short: later systems then
// return the buffer's size and report ERROR_INSUFFICIENT_BUFFER, Windows XP
// returns the size with no error and no terminating null. So a result as long
// as the buffer always means "try a larger one", up to `largest` characters;
// an empty path when there is none or it does not fit.
template <class Path, class Get>
Path GrownPath(DWORD largest, Get get)
{
    Path path(MAX_PATH, typename Path::value_type());
    for (;;) {
        const DWORD size = static_cast<DWORD>(path.size());
        const DWORD length = get(&path[0], size);
        if (length == 0) return Path();
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (size >= largest) return Path();
        path.resize(size * 2 < largest ? size * 2 : largest);
    }
}

}  // namespace

std::string ModuleFileName(void* module)
{
    // Paths have at most 32767 characters, two bytes each at most in the ANSI
    // code page.
    return GrownPath<std::string>(2 * 32768, [module](char* buffer, DWORD size) {
        return GetModuleFileNameA(static_cast<HMODULE>(module), buffer, size);
    });
}

std::wstring WideModuleFileName(void* module)
{
    return GrownPath<std::wstring>(32768, [module](wchar_t* buffer, DWORD size) {
        return GetModuleFileNameW(static_cast<HMODULE>(module), buffer, size);
    });
}
