#include "Dbx32Binding.h"

#include "ModuleFileName.h"

#include <windows.h>

#include <array>
#include <cstdint>

// Dbx32CallThunk.S: calls function with count 32-bit arguments, correct for
// __stdcall and __cdecl alike, and tells how many bytes the function popped.
extern "C" int32_t Dbx32CallThunk(const void* function, const uint32_t* arguments, uint32_t count,
                                  int32_t* poppedBytes);

namespace {

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }
uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

// The arguments of a call as 32-bit words, in order.
template <typename... Arguments>
std::array<uint32_t, sizeof...(Arguments)> Words(Arguments... arguments) { return {Word(arguments)...}; }

}  // namespace

Dbx32Binding::Dbx32Binding(const char* libraryName)
{
    // No system error box for a library that is absent or cannot be loaded:
    // the program reports the lost connection itself.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(libraryName);
    m_loadError = module == nullptr ? GetLastError() : 0;
    SetErrorMode(oldMode);
    if (module == nullptr) {
        return;
    }
    m_module = module;
    bool all = true;
    for (int i = 0; i < DBX_OPERATION_COUNT; ++i) {
        const DbxOperation operation = static_cast<DbxOperation>(i);
        for (const std::string& name : DbxExportCandidates(operation)) {
            FARPROC proc = GetProcAddress(module, name.c_str());
            if (proc != nullptr) {
                m_function[i] = reinterpret_cast<const void*>(proc);
                m_exportName[i] = name;
                break;
            }
        }
        all = all && m_function[i] != nullptr;
    }
    m_available = all;
}

Dbx32Binding::~Dbx32Binding()
{
    if (m_module != nullptr) {
        FreeLibrary(static_cast<HMODULE>(m_module));
    }
}

std::wstring Dbx32Binding::LibraryPath() const
{
    if (m_module == nullptr) {
        return std::wstring();
    }
    return WideModuleFileName(m_module);
}

int32_t Dbx32Binding::Call(DbxOperation operation, const uint32_t* arguments)
{
    if (!m_available) {
        return UNAVAILABLE;
    }
    int32_t popped = 0;
    const int32_t result = Dbx32CallThunk(m_function[operation], arguments,
                                          static_cast<uint32_t>(DbxArgumentCount(operation)), &popped);
    m_convention[operation] = ClassifyConvention(popped, DbxArgumentBytes(operation));
    return result;
}

// Every operation hands its arguments to Call as 32-bit words, in order.
#define DBX_BIND(name, operation, parameters, arguments, journal)        \
    int32_t Dbx32Binding::name parameters                                \
    {                                                                    \
        return Call(operation, Words arguments.data());                 \
    }
DBX_OPERATIONS(DBX_BIND)
