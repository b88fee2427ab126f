// The Dbx32.dll operations of DbxOperationList.h as the binding finds and calls them: their
// names and argument counts, the export names a build of the library may
// give them, and the calling convention a call turns out to use.
//
// The operations and their arguments are fixed; how the host's library was
// compiled is not. A __stdcall build pops its arguments on return, a __cdecl
// build leaves them to the caller, and compilers decorate exported names in
// different ways. Portable: the check tool's report and the tests use it too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "DbxOperationList.h"

// DBX_OP_OPEN_DESIGN, ... in the order of DbxOperationList.h.
enum DbxOperation : int { DBX_OPERATIONS(DBX_OPERATION_ENUMERATOR) DBX_OPERATION_COUNT };

// The operation's plain name ("TOpenDesign", ...).
const char* DbxOperationName(DbxOperation operation);

// True for the move operations (TMoveItem and the kind-specific ones).
bool DbxIsMove(DbxOperation operation);

// Its number of arguments; every argument is 32 bits wide.
int DbxArgumentCount(DbxOperation operation);

// Bytes of arguments a call pushes: 4 per argument.
inline uint32_t DbxArgumentBytes(DbxOperation operation) {
    return 4u * static_cast<uint32_t>(DbxArgumentCount(operation));
}

// The export names the binding tries, in this order: the plain name, then
// the decorated forms "_Name@N" and "Name@N" (N the argument bytes, as
// compilers decorate __stdcall functions) and "_Name" (as __cdecl functions
// are decorated).
std::vector<std::string> DbxExportCandidates(DbxOperation operation);

// The calling convention of a function, as seen from the stack pointer after
// it returned.
enum class DbxConvention {
    NotCalled,   // not called yet, so not seen
    Stdcall,     // it popped its arguments
    Cdecl,       // it left them to the caller
    Unexpected,  // it popped some other number of bytes
};

// The convention of a function that took argumentBytes and, on return, had
// moved the stack pointer up by poppedBytes.
DbxConvention ClassifyConvention(int64_t poppedBytes, uint32_t argumentBytes);

// "stdcall", "cdecl", "not called", "unexpected".
const char* DbxConventionText(DbxConvention convention);
