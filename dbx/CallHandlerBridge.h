// The base of bridges that answer calls themselves rather than pass them on:
// each of the operations of DbxOperationList.h hands its call, as a DbxCall with its
// arguments, to one handler, whose value is the call's result.
//
// A bridge that tells the operations apart by their DbxOperation (the check
// tool's replay of a selection, the tests' stand-in host) overrides Handle
// only.
#pragma once

#include <cstdint>

#include "DbxBridge.h"
#include "DbxCall.h"

class CallHandlerBridge : public DbxBridge {
public:
    DBX_OPERATIONS(DBX_BRIDGE_OVERRIDE)

protected:
    virtual int32_t Handle(const DbxCall& call) = 0;
};
