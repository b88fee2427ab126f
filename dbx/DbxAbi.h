// The signatures of the eight Dbx32.dll operations, in the form the host's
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

#include "DbxRecords.h"

#if defined(_WIN32)
#define DBX_CALL __stdcall
#else
#define DBX_CALL
#endif

extern "C" {
typedef int32_t(DBX_CALL* TOpenDesignFn)(int32_t mode, int32_t version, const char* kind, DbxContext* context);
typedef int32_t(DBX_CALL* TCloseDesignFn)(DbxContext* context, const char* text);
typedef int32_t(DBX_CALL* TGetFirstSelectedItemFn)(DbxContext* context, DbxItem* item);
typedef int32_t(DBX_CALL* TGetNextSelectedItemFn)(DbxContext* context, DbxItem* item);
typedef int32_t(DBX_CALL* TMoveItemFn)(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item);
typedef int32_t(DBX_CALL* TMoveComponentFn)(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component);
typedef int32_t(DBX_CALL* TMoveLineFn)(DbxContext* context, int32_t dx, int32_t dy, DbxLine* line);
typedef int32_t(DBX_CALL* TMoveViaFn)(DbxContext* context, int32_t dx, int32_t dy, DbxVia* via);
}

// Arguments of every TOpenDesign call the program makes.
constexpr int32_t DBX_OPEN_MODE = 0;
constexpr int32_t DBX_OPEN_VERSION = 16000;
constexpr const char* DBX_OPEN_KIND = "pcb";
