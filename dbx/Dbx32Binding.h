// Binds the operations (DbxOperationList.h) of the host editor's Dbx32.dll at run time.
//
// The library is loaded by name when the binding is constructed. Each
// operation is looked up under its plain exported name or, failing that,
// under the decorated forms compilers give exports (DbxExportCandidates). If
// the library, or any one of its operations under every form, is missing, the
// bridge is unavailable: TOpenDesign then fails, which the program reports
// as a lost connection to the host, and the other operations fail without
// touching their arguments. The program never gets the system loader's error
// for a missing Dbx32.dll.
//
// Every call goes through one thunk (Dbx32CallThunk.S) that is correct for
// both __stdcall and __cdecl functions; the convention each function showed
// on its last call is kept for the check tool.
#pragma once

#include <cstdint>
#include <string>

#include "DbxBridge.h"
#include "DbxOperations.h"

class Dbx32Binding : public DbxBridge {
public:
    // Loads the library named libraryName (by default "Dbx32.dll", found by
    // the system's DLL search order).
    explicit Dbx32Binding(const char* libraryName = "Dbx32.dll");
    ~Dbx32Binding() override;

    Dbx32Binding(const Dbx32Binding&) = delete;
    Dbx32Binding& operator=(const Dbx32Binding&) = delete;

    // True when the library is loaded and every operation was found.
    bool IsAvailable() const { return m_available; }

    // The library was loaded (whether or not it has every operation).
    bool IsLoaded() const { return m_module != nullptr; }
    // The full path of the loaded library, in the system's characters; empty
    // when none was loaded.
    std::wstring LibraryPath() const;
    // The system's error code from loading the library; 0 once it is loaded.
    uint32_t LoadError() const { return m_loadError; }

    // The export name the operation was found under; empty when it was not.
    const std::string& ExportName(DbxOperation operation) const { return m_exportName[operation]; }
    // The calling convention the operation showed on its last call.
    DbxConvention Convention(DbxOperation operation) const { return m_convention[operation]; }

    DBX_OPERATIONS(DBX_BRIDGE_OVERRIDE)

    // Status the binding returns for every call while the bridge is unavailable.
    static constexpr int32_t UNAVAILABLE = -1;

private:
    // Calls the operation with its 32-bit arguments through the thunk and
    // records the convention it showed.
    int32_t Call(DbxOperation operation, const uint32_t* arguments);

    void* m_module = nullptr;
    uint32_t m_loadError = 0;
    bool m_available = false;
    const void* m_function[DBX_OPERATION_COUNT] = {};
    std::string m_exportName[DBX_OPERATION_COUNT];
    DbxConvention m_convention[DBX_OPERATION_COUNT] = {};
};
