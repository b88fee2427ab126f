// The eight design-bridge operations as the program calls them.
//
// The move pass and the dialog talk to the host only through this interface:
// on Windows it is bound to Dbx32.dll, in the native tests to a recording fake.
#pragma once

#include <cstdint>

#include "DbxRecords.h"

class DbxBridge {
public:
    virtual ~DbxBridge() = default;

    virtual int32_t TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context) = 0;
    virtual int32_t TCloseDesign(DbxContext* context, const char* text) = 0;
    virtual int32_t TGetFirstSelectedItem(DbxContext* context, DbxItem* item) = 0;
    virtual int32_t TGetNextSelectedItem(DbxContext* context, DbxItem* item) = 0;
    virtual int32_t TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item) = 0;
    virtual int32_t TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component) = 0;
    virtual int32_t TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* line) = 0;
    virtual int32_t TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* via) = 0;
};
