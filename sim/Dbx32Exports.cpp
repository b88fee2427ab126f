// Dbx32.dll of the simulated host: the design-bridge operations of dbx/DbxOperationList.h,
// exported under their plain names with the __stdcall convention of DbxAbi.h.
//
// The same source also builds the library the way other compilers and
// settings would (sim/CMakeLists.txt): DBX_SIM_CDECL makes the operations
// __cdecl, and DBX_SIM_DEF_EXPORTS leaves the export names to a module
// definition file (decorated names, or one operation left out).
//
// Configuration, read from the environment at every call (paths in the
// system's own characters, any language):
//   VECTRIM_SIM_DESIGN   the design file TOpenDesign opens; when not set,
//                        "design.txt" in the folder of this DLL
//   VECTRIM_SIM_JOURNAL  file to which every call is appended, one line each
//   VECTRIM_SIM_LOG      file for the log lines; when not set they go to
//                        stderr and to the debugger (OutputDebugString)
//   VECTRIM_SIM_CALL_DELAY_MS  milliseconds every call waits before it works
//   VECTRIM_SIM_DISPATCH_MS    milliseconds every move call dispatches the
//                        calling thread's messages before it works
#include <windows.h>

#include <cstdio>
#include <exception>
#include <string>
#include <type_traits>

#include "DbxAbi.h"
#include "DbxOperations.h"
#include "ModuleFileName.h"
#include "SimCallPacing.h"
#include "SimFile.h"
#include "SimHost.h"

namespace {

HMODULE g_module = nullptr;

const char DEFAULT_DESIGN_NAME[] = "design.txt";

// Paths and values are read through the wide functions and kept in UTF-8
// (SimFile.h): a folder named outside the ANSI code page is reached too.
std::string Environment(const char* name) {
    const std::wstring wideName = vsim::WideFromUtf8(name);
    std::wstring value(256, L'\0');
    for (;;) {
        DWORD n = GetEnvironmentVariableW(wideName.c_str(), &value[0], static_cast<DWORD>(value.size()));
        if (n == 0) return std::string();
        if (n < value.size()) return vsim::Utf8FromWide(value.data(), n);
        value.resize(n + 1);
    }
}

// The folder this DLL was loaded from, with a trailing backslash.
std::string ModuleFolder() {
    const std::wstring path = WideModuleFileName(g_module);
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::string() : vsim::Utf8FromWide(path.data(), slash + 1);
}

std::string LastErrorText(DWORD error) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Windows error %lu", static_cast<unsigned long>(error));
    return buf;
}

// Writes PATH.tmp, flushes it to disk, then puts it in place of PATH in one
// step, so that the design file is always either the old or the new design.
bool SaveAtomically(const std::string& path, const std::string& text, std::string& message) {
    const std::string temp = path + ".tmp";
    const std::wstring wideTemp = vsim::WideFromUtf8(temp);
    HANDLE file = CreateFileW(wideTemp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        message = temp + ": cannot create the file (" + LastErrorText(GetLastError()) + ")";
        return false;
    }
    DWORD written = 0;
    BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    DWORD error = GetLastError();
    ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    if (!ok) {
        DeleteFileW(wideTemp.c_str());
        message = temp + ": cannot write the file (" + LastErrorText(error) + ")";
        return false;
    }
    if (!MoveFileExW(wideTemp.c_str(), vsim::WideFromUtf8(path).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = GetLastError();
        DeleteFileW(wideTemp.c_str());
        message = path + ": cannot replace the design file (" + LastErrorText(error) + ")";
        return false;
    }
    return true;
}

void LogToConsoleAndDebugger(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    OutputDebugStringA((line + "\n").c_str());
}

vsim::SimHost& Host() {
    static vsim::SimHost host;
    static bool initialised = false;
    if (!initialised) {
        host.SetSaveFunction(&SaveAtomically);
        host.SetLogFallback(&LogToConsoleAndDebugger);
        initialised = true;
    }
    vsim::SimConfig config;
    config.designPath = Environment("VECTRIM_SIM_DESIGN");
    if (config.designPath.empty()) config.designPath = ModuleFolder() + DEFAULT_DESIGN_NAME;
    config.journalPath = Environment("VECTRIM_SIM_JOURNAL");
    config.logPath = Environment("VECTRIM_SIM_LOG");
    host.SetConfig(config);
    return host;
}

// Status for a call that failed inside the bridge (out of memory and the
// like): no exception crosses the DLL boundary.
constexpr int32_t INTERNAL_FAILURE = 99;

// The pacing settings, read like the others at every call.
vsim::CallPacing Pacing() {
    vsim::CallPacing pacing;
    pacing.delayMs = vsim::ParseMilliseconds(Environment("VECTRIM_SIM_CALL_DELAY_MS").c_str());
    pacing.dispatchMs = vsim::ParseMilliseconds(Environment("VECTRIM_SIM_DISPATCH_MS").c_str());
    return pacing;
}

// Runs one operation: first the time its pacing asks for, then the work.
template <typename F>
int32_t Guarded(const char* op, bool moveCall, F f) {
    try {
        vsim::SimHost& host = Host();
        vsim::PaceCall(host, op, moveCall, Pacing());
        return f(host);
    } catch (const std::exception& e) {
        try {
            Host().Log(std::string("internal failure: ") + e.what());
        } catch (...) {
        }
        return INTERNAL_FAILURE;
    } catch (...) {
        return INTERNAL_FAILURE;
    }
}

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

#if defined(DBX_SIM_CDECL)
#define DBX_SIM_CALL __cdecl
#else
#define DBX_SIM_CALL DBX_CALL
#endif

#if defined(DBX_SIM_DEF_EXPORTS)
#define DBX_EXPORT extern "C" int32_t DBX_SIM_CALL
#else
#define DBX_EXPORT extern "C" __declspec(dllexport) int32_t DBX_SIM_CALL
#endif

// Every operation runs in Guarded, under its name; the move calls are
// the ones the dispatching setting applies to.
#define DBX_SIM_EXPORT(name, operation, parameters, arguments, journal)                          \
    DBX_EXPORT name parameters {                                                                \
        return Guarded(#name, DbxIsMove(operation), [&](vsim::SimHost& h) { return h.name arguments; }); \
    }
DBX_OPERATIONS(DBX_SIM_EXPORT)

// The exports have exactly the types of DbxAbi.h (in the standard build; the
// __cdecl build differs in the convention only).
#if !defined(DBX_SIM_CDECL)
#define DBX_SIM_EXPORT_TYPE(name, operation, parameters, arguments, journal) \
    static_assert(std::is_same<decltype(&name), name##Fn>::value, #name);
DBX_OPERATIONS(DBX_SIM_EXPORT_TYPE)
#endif
