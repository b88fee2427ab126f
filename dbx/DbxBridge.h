// The design-bridge operations of DbxOperationList.h as the program calls them.
//
// The move pass and the dialog talk to the host only through this interface:
// on Windows it is bound to Dbx32.dll, in the tests to the stand-in bridge
// (tests/support/RecordingBridge.h).
#pragma once

#include <cstdint>

#include "DbxOperationList.h"
#include "DbxOperations.h"
#include "DbxRecords.h"

// The operations as DbxOperationList.h declares them; an implementation
// declares its overrides with DBX_OPERATIONS(DBX_BRIDGE_OVERRIDE).
class DbxBridge {
public:
    virtual ~DbxBridge() = default;

#define DBX_BRIDGE_DECLARE(name, operation, parameters, arguments, journal) virtual int32_t name parameters = 0;
    DBX_OPERATIONS(DBX_BRIDGE_DECLARE)
#undef DBX_BRIDGE_DECLARE
};

// The member of DbxBridge that carries an operation, for code that picks the
// operation from a table and still makes a typed call:
//   (bridge.*DbxBridgeCall<DBX_OP_MOVE_LINE>::member)(context, dx, dy, &item.line)
template <DbxOperation Operation>
struct DbxBridgeCall;

#define DBX_BRIDGE_CALL(name, operation, parameters, arguments, journal) \
    template <>                                                          \
    struct DbxBridgeCall<operation> {                                    \
        static constexpr auto member = &DbxBridge::name;                 \
    };
DBX_OPERATIONS(DBX_BRIDGE_CALL)
#undef DBX_BRIDGE_CALL
