#include "Dbx32Binding.h"

#include "ModuleFileName.h"

#include <windows.h>

#include <cstdint>

// Dbx32CallThunk.S: calls function with count 32-bit arguments, correct for
// __stdcall and __cdecl alike, and tells how many bytes the function popped.
extern "C" int32_t Dbx32CallThunk(const void* function, const uint32_t* arguments, uint32_t count,
                                  int32_t* poppedBytes);

namespace {

uint32_t Word(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }
uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }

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

std::string Dbx32Binding::LibraryPath() const
{
    if (m_module == nullptr) {
        return std::string();
    }
    return ModuleFileName(m_module);
}

int32_t Dbx32Binding::Call(DbxOperation operation, uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3)
{
    if (!m_available) {
        return UNAVAILABLE;
    }
    const uint32_t arguments[4] = {a0, a1, a2, a3};
    int32_t popped = 0;
    const int32_t result = Dbx32CallThunk(m_function[operation], arguments,
                                          static_cast<uint32_t>(DbxArgumentCount(operation)), &popped);
    m_convention[operation] = ClassifyConvention(popped, DbxArgumentBytes(operation));
    return result;
}

int32_t Dbx32Binding::TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context)
{
    return Call(DBX_OP_OPEN_DESIGN, Word(mode), Word(version), Word(kind), Word(context));
}

int32_t Dbx32Binding::TCloseDesign(DbxContext* context, const char* text)
{
    return Call(DBX_OP_CLOSE_DESIGN, Word(context), Word(text));
}

int32_t Dbx32Binding::TGetFirstSelectedItem(DbxContext* context, DbxItem* item)
{
    return Call(DBX_OP_GET_FIRST_SELECTED_ITEM, Word(context), Word(item));
}

int32_t Dbx32Binding::TGetNextSelectedItem(DbxContext* context, DbxItem* item)
{
    return Call(DBX_OP_GET_NEXT_SELECTED_ITEM, Word(context), Word(item));
}

int32_t Dbx32Binding::TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item)
{
    return Call(DBX_OP_MOVE_ITEM, Word(context), Word(dx), Word(dy), Word(item));
}

int32_t Dbx32Binding::TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component)
{
    return Call(DBX_OP_MOVE_COMPONENT, Word(context), Word(dx), Word(dy), Word(component));
}

int32_t Dbx32Binding::TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* line)
{
    return Call(DBX_OP_MOVE_LINE, Word(context), Word(dx), Word(dy), Word(line));
}

int32_t Dbx32Binding::TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* via)
{
    return Call(DBX_OP_MOVE_VIA, Word(context), Word(dx), Word(dy), Word(via));
}
