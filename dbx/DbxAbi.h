// The signatures of the Dbx32.dll operations of DbxOperationList.h, in the form the host's
// library is usually built: plain export names (no decoration) and the
// __stdcall convention. Every argument is 32 bits wide on the 32-bit target
// and every result is a 32-bit status, 0 for success.
//
// The program's binding does not rely on that form: it also finds decorated
// names and calls __cdecl builds correctly (DbxOperations.h, Dbx32Binding.h).
// The simulated host's standard build and the tests take these types from
// here; its other builds change the convention and the export names.
#pragma once

#include <cstdint>

#include "DbxOperationList.h"
#include "DbxRecords.h"

#if defined(_WIN32)
#define DBX_CALL __stdcall
#else
#define DBX_CALL
#endif

// TOpenDesignFn, TCloseDesignFn, ...: the pointer type of each operation.
extern "C" {
#define DBX_FUNCTION_TYPE(name, operation, parameters, arguments, journal) \
    typedef int32_t(DBX_CALL* name##Fn) parameters;
DBX_OPERATIONS(DBX_FUNCTION_TYPE)
#undef DBX_FUNCTION_TYPE
}

// Arguments of every TOpenDesign call the program makes.
constexpr int32_t DBX_OPEN_MODE = 0;
constexpr int32_t DBX_OPEN_VERSION = 16000;
constexpr const char* DBX_OPEN_KIND = "pcb";
