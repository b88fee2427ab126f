// The operations of DbxOperationList.h, each handed to the one handler.
#include "CallHandlerBridge.h"

#define DBX_HANDLE(name, op, parameters, arguments, journal) \
    int32_t CallHandlerBridge::name parameters {             \
        DbxCall call;                                        \
        call.operation = op;                                 \
        journal;                                             \
        return Handle(call);                                 \
    }
DBX_OPERATIONS(DBX_HANDLE)
