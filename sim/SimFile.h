// Files of the simulated host by UTF-8 path, on every platform: on Windows
// through the wide functions, so that a folder named in any language is
// reached (the ANSI functions reach only names of the ANSI code page).
#pragma once

#include <cstdio>
#include <string>

namespace vsim {

// std::fopen of a UTF-8 path (on Windows _wfopen, which XP's msvcrt has).
std::FILE* OpenFile(const std::string& path, const char* mode);

// Removes a file by its UTF-8 path; false when it cannot.
bool RemoveFile(const std::string& path);

#if defined(_WIN32)
// UTF-8 and the system's UTF-16, for paths and environment values.
std::wstring WideFromUtf8(const std::string& text);
std::string Utf8FromWide(const wchar_t* text, std::size_t length);
#endif

}  // namespace vsim
