// The base of bridge decorators: every call goes on unchanged to another
// bridge, and after it returns one hook sees the call and its result.
//
// A decorator (the dialog's painting bridge, the tests' recording bridge)
// overrides AfterCall only; the eight operations are forwarded here, once.
#pragma once

#include <cstdint>

#include "DbxBridge.h"
#include "DbxOperations.h"
#include "DbxRecords.h"

// One call as it was made: the operation and its arguments. Only the fields
// of the operation's own arguments are set; the others keep their defaults.
struct DbxCall {
    DbxOperation operation = DBX_OP_OPEN_DESIGN;
    DbxContext* context = nullptr;
    int32_t mode = 0, version = 0;        // TOpenDesign
    const char* text = nullptr;           // TOpenDesign's kind, TCloseDesign's text
    int32_t dx = 0, dy = 0;               // the four move calls
    DbxItem* item = nullptr;              // the two fetches and TMoveItem
    DbxComponent* component = nullptr;    // TMoveComponent
    DbxLine* line = nullptr;              // TMoveLine
    DbxVia* via = nullptr;                // TMoveVia
};

class ForwardingBridge : public DbxBridge {
public:
    // next carries every call; it must outlive this bridge.
    explicit ForwardingBridge(DbxBridge& next) : m_next(next) {}

    DBX_OPERATIONS(DBX_BRIDGE_OVERRIDE)

protected:
    // Called once after every call, when the next bridge has returned, with
    // the call and the next bridge's result; what it returns is the call's
    // result.
    virtual int32_t AfterCall(const DbxCall& call, int32_t result) = 0;

private:
    DbxBridge& m_next;
};
