// The base of bridge decorators: every call goes on unchanged to another
// bridge, and after it returns one hook sees the call and its result.
//
// A decorator (the dialog's painting bridge, the tests' recording bridge)
// overrides AfterCall only; the operations of DbxOperationList.h are forwarded here, once.
#pragma once

#include <cstdint>

#include "DbxBridge.h"
#include "DbxCall.h"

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
