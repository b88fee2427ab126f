// vectrim-check.exe: loads Dbx32.dll exactly as Vectrim.exe does (the same
// binding) and reports what it found; see CheckReport.h. It never calls a
// move operation and ends with exactly one TCloseDesign.
//
// Run it in the folder where Vectrim runs (or from the same shortcut):
// Windows searches for Dbx32.dll from the program's folder and the current
// folder, so both programs find the same library.
#include <windows.h>

#include <cstdio>
#include <string>

#include "CheckReport.h"
#include "Dbx32Binding.h"
#include "ModuleFileName.h"

namespace {

// A folder name the system hands out through a buffer, without trailing
// backslash; empty when it cannot be had.
template <typename F>
std::string Folder(F get) {
    char buffer[MAX_PATH * 2] = {};
    const UINT n = get(buffer, static_cast<UINT>(sizeof buffer));
    if (n == 0 || n >= sizeof buffer) return std::string();
    std::string folder(buffer, n);
    if (folder.size() > 3 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    return folder;
}

std::string ProgramFolder() {
    const std::string path = ModuleFileName(nullptr);
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(0, slash);
}

std::string PathVariable() {
    const DWORD n = GetEnvironmentVariableA("PATH", nullptr, 0);
    if (n == 0) return std::string();
    std::string value(n, '\0');
    const DWORD got = GetEnvironmentVariableA("PATH", &value[0], n);
    value.resize(got < n ? got : 0);
    return value;
}

// The folders of the standard search order for a DLL loaded by bare name
// (safe DLL search mode, the default since Windows XP SP2). A process can
// change it (SetDllDirectory, SetDefaultDllDirectories), which Vectrim does
// not do; Wine follows the same order but also has DLLs of its own built in.
// The tests under Wine see only that the program's folder comes first.
std::vector<std::string> SearchFolders() {
    const std::string windows = Folder([](char* b, UINT n) { return GetWindowsDirectoryA(b, n); });
    return DllSearchFolders(ProgramFolder(), Folder([](char* b, UINT n) { return GetSystemDirectoryA(b, n); }),
                            windows + "\\System", windows,
                            Folder([](char* b, UINT n) { return static_cast<UINT>(GetCurrentDirectoryA(n, b)); }),
                            PathVariable());
}

void Print(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

}  // namespace

int main() {
    Dbx32Binding binding;
    LibraryFacts library;
    library.loaded = binding.IsLoaded();
    library.path = binding.LibraryPath();
    library.loadError = binding.LoadError();
    if (!library.loaded) library.searched = SearchFolders();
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
