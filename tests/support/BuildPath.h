// Paths from the build (compile-time definitions such as VECTRIM_EXE_PATH)
// as a test binary can open them on either target.
#pragma once

#include <string>

// Built on Linux and run under Wine, a build path is a Unix path: the Unix
// root is drive Z:, and the separators become backslashes. Natively the path
// is used as it is.
inline std::string BuildPath(std::string path)
{
#if defined(_WIN32)
    if (!path.empty() && path[0] == '/') path = "Z:" + path;
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
#endif
    return path;
}
