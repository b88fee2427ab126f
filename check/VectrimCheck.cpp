// vectrim-check.exe: loads Dbx32.dll exactly as Vectrim.exe does (the same
// binding) and reports what it found; see CheckReport.h. It never calls a
// move operation and ends with exactly one TCloseDesign.
//
// Run it in the folder where Vectrim runs (or from the same shortcut):
// Windows searches for Dbx32.dll from the program's folder and the current
// folder, so both programs find the same library.
//
// Folder names are read in the system's own characters (the wide functions)
// and the report is made in UTF-8; it is written to a console in its own
// characters (WriteConsoleW), whatever the console's code page, and to a file
// or pipe in the ANSI code page, as programs reading it expect.
#include <windows.h>

#include <string>
#include <vector>

#include "CheckReport.h"
#include "Dbx32Binding.h"
#include "ModuleFileName.h"

namespace {

std::string Utf8(const wchar_t* text, int length) {
    if (length <= 0) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, nullptr, nullptr);
    return out;
}

std::string Utf8(const std::wstring& text) { return Utf8(text.data(), static_cast<int>(text.size())); }

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return std::wstring();
    const int length = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    std::wstring out(n > 0 ? n : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, &out[0], n);
    return out;
}

// A text the system hands out through a buffer, grown until it fits: get
// returns the length written, or the size needed (with its terminating
// null) when the buffer is too small; 0 when there is none.
template <typename F>
std::wstring Fetched(F get) {
    std::wstring text(MAX_PATH, L'\0');
    for (int round = 0; round < 8; ++round) {
        const DWORD size = static_cast<DWORD>(text.size());
        const DWORD n = get(&text[0], size);
        if (n == 0) return std::wstring();
        if (n < size) {
            text.resize(n);
            return text;
        }
        text.resize(n + 1);
    }
    return std::wstring();
}

std::string Folder(UINT (WINAPI* get)(LPWSTR, UINT)) {
    return FolderName(Utf8(Fetched([get](wchar_t* b, DWORD n) { return static_cast<DWORD>(get(b, n)); })));
}


std::string ProgramFolder() {
    const std::string path = Utf8(WideModuleFileName(nullptr));
    const std::size_t slash = path.find_last_of("\\/");
    return FolderName(slash == std::string::npos ? path : path.substr(0, slash + 1));
}

std::string PathVariable() {
    return Utf8(Fetched([](wchar_t* b, DWORD n) { return GetEnvironmentVariableW(L"PATH", b, n); }));
}

// The folders of the standard search order for a DLL loaded by bare name
// (safe DLL search mode, the default since Windows XP SP2). A process can
// change it (SetDllDirectory, SetDefaultDllDirectories), which Vectrim does
// not do; Wine follows the same order but also has DLLs of its own built in.
// The tests under Wine see only that the program's folder comes first.
std::vector<std::string> SearchFolders() {
    const std::string windows = Folder(&GetWindowsDirectoryW);
    return DllSearchFolders(ProgramFolder(), Folder(&GetSystemDirectoryW), PathInFolder(windows, "System"), windows,
                            FolderName(Utf8(Fetched([](wchar_t* b, DWORD n) { return GetCurrentDirectoryW(n, b); }))),
                            PathVariable());
}

// The file of that name in the first folder that holds one: the one the
// system's search took.
std::string FirstFileInFolders(const std::vector<std::string>& folders, const std::string& name) {
    for (const std::string& folder : folders) {
        const std::string path = PathInFolder(folder, name);
        const DWORD attributes = GetFileAttributesW(Wide(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return path;
    }
    return std::string();
}

// Writes UTF-8 text with CR LF line ends to standard output or error: to a
// console as its characters, to anything else in the ANSI code page.
//
// Under Wine a console shows what the wide text holds only as far as the
// terminal behind it can (its locale's characters); the console of Windows
// shows every character its font has, and a box for the others. Wine does
// not show what a Russian console's code page 866 would make of ANSI bytes,
// which the wide output is for.
void Print(const std::string& text, DWORD which = STD_OUTPUT_HANDLE) {
    std::string lines;
    for (char c : text) {
        if (c == '\n') lines += '\r';
        lines += c;
    }
    const std::wstring wide = Wide(lines);
    const HANDLE handle = GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
    DWORD mode = 0;
    if (GetConsoleMode(handle, &mode)) {
        // In pieces: the console of older Windows refuses one write of more
        // than about 64 KB. A piece does not end between the two halves of a
        // surrogate pair.
        std::size_t start = 0;
        while (start < wide.size()) {
            std::size_t n = wide.size() - start < 8192 ? wide.size() - start : 8192;
            if (start + n < wide.size() && wide[start + n - 1] >= 0xD800 && wide[start + n - 1] <= 0xDBFF) --n;
            DWORD written = 0;
            if (!WriteConsoleW(handle, wide.data() + start, static_cast<DWORD>(n), &written, nullptr) || written == 0) {
                return;
            }
            start += written;
        }
        return;
    }
    const int length = static_cast<int>(wide.size());
    const int n = length == 0 ? 0 : WideCharToMultiByte(CP_ACP, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (n <= 0) return;
    std::string ansi(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.data(), length, &ansi[0], n, nullptr, nullptr);
    std::size_t start = 0;
    while (start < ansi.size()) {
        DWORD written = 0;
        if (!WriteFile(handle, ansi.data() + start, static_cast<DWORD>(ansi.size() - start), &written, nullptr) ||
            written == 0) {
            return;
        }
        start += written;
    }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) arguments.push_back(Utf8(argv[i], lstrlenW(argv[i])));
    switch (ReadCheckArguments(arguments)) {
    case CheckCommand::Usage:
        Print(CheckUsage());
        return CHECK_ATTACHED;
    case CheckCommand::Unknown:
        Print(UnknownArgument(arguments) + "\n" + CheckUsage(), STD_ERROR_HANDLE);
        return CHECK_NO_LIBRARY;
    case CheckCommand::Check:
        break;
    }

    Dbx32Binding binding;
    LibraryFacts library;
    library.loaded = binding.IsLoaded();
    library.path = Utf8(binding.LibraryPath());
    library.loadError = binding.LoadError();
    if (!library.loaded) {
        library.searched = SearchFolders();
        library.foundAt = FirstFileInFolders(library.searched, library.name);
    }
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        library.exportName[i] = binding.ExportName(static_cast<DbxOperation>(i));
    }

    Print("Vectrim check: " + library.name + " as Vectrim loads it\n");
    // The library's path comes first, before any call into it.
    Print(FormatLibrary(library));
    if (!library.loaded) return CheckExitCode(library, nullptr);
    if (!library.Bound()) {
        Print(FormatOperations(library));
        return CheckExitCode(library, nullptr);
    }

    const DesignFacts design = InspectDesign(binding);
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        library.convention[i] = binding.Convention(static_cast<DbxOperation>(i));
    }
    Print(FormatOperations(library));
    Print(FormatDesign(design));
    return CheckExitCode(library, &design);
}
