// The operations' names, argument counts and export name forms.
#include "DbxOperations.h"

#include <cstring>

#include "DbxRecords.h"

namespace {

// Expands the operation list into one constant table, indexed by the enumeration that comes from
// the same list, so the two orders agree. The export candidates and the move test build on lookups
// in that table. Classifying a convention stands apart and uses only the byte counts passed in.
struct OperationInfo {
    const char* name;
    int arguments;
};

// The number of arguments a parameter list declares.
template <typename... Parameters>
constexpr int CountOf(int32_t (*)(Parameters...)) {
    return static_cast<int>(sizeof...(Parameters));
}

// The null pointer only carries the parameter types for CountOf to deduce; nothing is called
// through it. TMoveLine yields 4.
#define DBX_OPERATION_INFO(name, operation, parameters, arguments, journal) \
    {#name, CountOf(static_cast<int32_t(*) parameters>(nullptr))},

const OperationInfo OPERATIONS[DBX_OPERATION_COUNT] = {DBX_OPERATIONS(DBX_OPERATION_INFO)};

}  // namespace

const char* DbxOperationName(DbxOperation operation) { return OPERATIONS[operation].name; }

int DbxArgumentCount(DbxOperation operation) { return OPERATIONS[operation].arguments; }

// The move operations are the ones named "TMove...".
bool DbxIsMove(DbxOperation operation) { return std::strncmp(DbxOperationName(operation), "TMove", 5) == 0; }

std::vector<std::string> DbxExportCandidates(DbxOperation operation) {
    const std::string name = DbxOperationName(operation);
    const std::string bytes = std::to_string(DbxArgumentBytes(operation));
    // TCloseDesign takes two arguments, 8 bytes, so its second candidate is "_TCloseDesign@8".
    return {name, "_" + name + "@" + bytes, name + "@" + bytes, "_" + name};
}

DbxConvention ClassifyConvention(int64_t poppedBytes, uint32_t argumentBytes) {
    // With 16 argument bytes, 0 popped gives Cdecl, 16 gives Stdcall and 8 gives Unexpected.
    if (poppedBytes == 0) return DbxConvention::Cdecl;
    if (poppedBytes == static_cast<int64_t>(argumentBytes)) return DbxConvention::Stdcall;
    return DbxConvention::Unexpected;
}

const char* DbxConventionText(DbxConvention convention) {
    switch (convention) {
    case DbxConvention::NotCalled: return "not called";
    case DbxConvention::Stdcall: return "stdcall";
    case DbxConvention::Cdecl: return "cdecl";
    case DbxConvention::Unexpected: return "unexpected";
    }
    return "?";
}
