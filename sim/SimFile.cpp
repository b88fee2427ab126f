// Files by UTF-8 path.
#include "SimFile.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vsim {

#if defined(_WIN32)

// The first call only measures and the second converts. The length is passed explicitly, so no
// terminator is counted in the result; a failed measurement gives an empty string.
std::wstring WideFromUtf8(const std::string& text) {
    // The API treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return std::wstring();
    const int length = static_cast<int>(text.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), length, &wide[0], n);
    return wide;
}

// Measures, then converts, like WideFromUtf8. The text needs no terminator, since its length is
// given.
std::string Utf8FromWide(const wchar_t* text, std::size_t length) {
    if (length == 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), &utf8[0], n, nullptr, nullptr);
    return utf8;
}

// _wfopen takes the mode as wide text too, so both arguments are converted.
std::FILE* OpenFile(const std::string& path, const char* mode) {
    return _wfopen(WideFromUtf8(path).c_str(), WideFromUtf8(mode).c_str());
}

bool RemoveFile(const std::string& path) { return DeleteFileW(WideFromUtf8(path).c_str()) != 0; }

#else

std::FILE* OpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

bool RemoveFile(const std::string& path) { return std::remove(path.c_str()) == 0; }

#endif

}  // namespace vsim
