// One call of the operations of DbxOperationList.h as it was made: the operation and its
// arguments, as the bridge bases (ForwardingBridge, CallHandlerBridge) hand it
// to their one hook.
#pragma once

#include <cstdint>

#include "DbxOperations.h"
#include "DbxRecords.h"

// One call as it was made: the operation and its arguments. Only the fields
// of the operation's own arguments are set; the others keep their defaults.
struct DbxCall {
    DbxOperation operation = DBX_OP_OPEN_DESIGN;
    DbxContext* context = nullptr;
    int32_t mode = 0, version = 0;        // TOpenDesign
    const char* text = nullptr;           // TOpenDesign's kind, TCloseDesign's text
    int32_t dx = 0, dy = 0;               // the move calls
    DbxItem* item = nullptr;              // the two fetches and TMoveItem
    void* part = nullptr;                 // a kind's own move: the part of DbxItem it was handed
};
