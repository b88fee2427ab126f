#include "Dbx32Binding.h"

#include <windows.h>

namespace {

template <typename Fn>
bool Resolve(HMODULE module, const char* name, Fn& target)
{
    FARPROC proc = GetProcAddress(module, name);
    target = reinterpret_cast<Fn>(reinterpret_cast<void*>(proc));
    return target != nullptr;
}

}  // namespace

Dbx32Binding::Dbx32Binding(const char* libraryName)
{
    // No system error box for a library that is absent or cannot be loaded:
    // the program reports the lost connection itself.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = LoadLibraryA(libraryName);
    SetErrorMode(oldMode);
    if (module == nullptr) {
        return;
    }
    m_module = module;
    bool all = true;
    all &= Resolve(module, "TOpenDesign", m_open);
    all &= Resolve(module, "TCloseDesign", m_close);
    all &= Resolve(module, "TGetFirstSelectedItem", m_first);
    all &= Resolve(module, "TGetNextSelectedItem", m_next);
    all &= Resolve(module, "TMoveItem", m_moveItem);
    all &= Resolve(module, "TMoveComponent", m_moveComponent);
    all &= Resolve(module, "TMoveLine", m_moveLine);
    all &= Resolve(module, "TMoveVia", m_moveVia);
    m_available = all;
}

Dbx32Binding::~Dbx32Binding()
{
    if (m_module != nullptr) {
        FreeLibrary(static_cast<HMODULE>(m_module));
    }
}

int32_t Dbx32Binding::TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context)
{
    return m_available ? m_open(mode, version, kind, context) : UNAVAILABLE;
}

int32_t Dbx32Binding::TCloseDesign(DbxContext* context, const char* text)
{
    return m_available ? m_close(context, text) : UNAVAILABLE;
}

int32_t Dbx32Binding::TGetFirstSelectedItem(DbxContext* context, DbxItem* item)
{
    return m_available ? m_first(context, item) : UNAVAILABLE;
}

int32_t Dbx32Binding::TGetNextSelectedItem(DbxContext* context, DbxItem* item)
{
    return m_available ? m_next(context, item) : UNAVAILABLE;
}

int32_t Dbx32Binding::TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item)
{
    return m_available ? m_moveItem(context, dx, dy, item) : UNAVAILABLE;
}

int32_t Dbx32Binding::TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component)
{
    return m_available ? m_moveComponent(context, dx, dy, component) : UNAVAILABLE;
}

int32_t Dbx32Binding::TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* line)
{
    return m_available ? m_moveLine(context, dx, dy, line) : UNAVAILABLE;
}

int32_t Dbx32Binding::TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* via)
{
    return m_available ? m_moveVia(context, dx, dy, via) : UNAVAILABLE;
}
