// Binds the eight operations of the host editor's Dbx32.dll at run time.
//
// The library is loaded by name when the binding is constructed and every
// operation is resolved by its plain exported name. If the library or any one
// of the eight is missing the bridge is unavailable: TOpenDesign then fails,
// which the program reports as a lost connection to the host, and the other
// operations fail without touching their arguments. The program never gets
// the system loader's error for a missing Dbx32.dll.
#pragma once

#include "DbxAbi.h"
#include "DbxBridge.h"

class Dbx32Binding : public DbxBridge {
public:
    // Loads the library named libraryName (by default "Dbx32.dll", found by
    // the system's DLL search order).
    explicit Dbx32Binding(const char* libraryName = "Dbx32.dll");
    ~Dbx32Binding() override;

    Dbx32Binding(const Dbx32Binding&) = delete;
    Dbx32Binding& operator=(const Dbx32Binding&) = delete;

    bool IsAvailable() const { return m_available; }

    int32_t TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context) override;
    int32_t TCloseDesign(DbxContext* context, const char* text) override;
    int32_t TGetFirstSelectedItem(DbxContext* context, DbxItem* item) override;
    int32_t TGetNextSelectedItem(DbxContext* context, DbxItem* item) override;
    int32_t TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item) override;
    int32_t TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component) override;
    int32_t TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* line) override;
    int32_t TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* via) override;

    // Status the binding returns for every call while the bridge is unavailable.
    static constexpr int32_t UNAVAILABLE = -1;

private:
    void* m_module = nullptr;
    bool m_available = false;
    TOpenDesignFn m_open = nullptr;
    TCloseDesignFn m_close = nullptr;
    TGetFirstSelectedItemFn m_first = nullptr;
    TGetNextSelectedItemFn m_next = nullptr;
    TMoveItemFn m_moveItem = nullptr;
    TMoveComponentFn m_moveComponent = nullptr;
    TMoveLineFn m_moveLine = nullptr;
    TMoveViaFn m_moveVia = nullptr;
};
