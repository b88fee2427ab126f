// The operations of DbxOperationList.h forwarded, each followed by the one hook.
#include "ForwardingBridge.h"

// Fills the call record first, then calls the next bridge while evaluating AfterCall's arguments,
// so the hook runs last. The record holds the caller's pointers, not copies of what they point to.
#define DBX_FORWARD(name, op, parameters, arguments, journal)                 \
    int32_t ForwardingBridge::name parameters {                               \
        DbxCall call;                                                         \
        call.operation = op;                                                  \
        journal;                                                              \
        return AfterCall(call, m_next.name arguments);                        \
    }
DBX_OPERATIONS(DBX_FORWARD)
