// The eight operations' names, argument counts and export name forms.
#include "DbxOperations.h"

namespace {

struct OperationInfo {
    const char* name;
    int arguments;
};

const OperationInfo OPERATIONS[DBX_OPERATION_COUNT] = {
    {"TOpenDesign", 4},       // mode, version, kind, context
    {"TCloseDesign", 2},      // context, text
    {"TGetFirstSelectedItem", 2},  // context, item
    {"TGetNextSelectedItem", 2},   // context, item
    {"TMoveItem", 4},         // context, dx, dy, item
    {"TMoveComponent", 4},    // context, dx, dy, component
    {"TMoveLine", 4},         // context, dx, dy, line
    {"TMoveVia", 4},          // context, dx, dy, via
};

}  // namespace

const char* DbxOperationName(DbxOperation operation) { return OPERATIONS[operation].name; }

int DbxArgumentCount(DbxOperation operation) { return OPERATIONS[operation].arguments; }

std::vector<std::string> DbxExportCandidates(DbxOperation operation) {
    const std::string name = DbxOperationName(operation);
    const std::string bytes = std::to_string(DbxArgumentBytes(operation));
    return {name, "_" + name + "@" + bytes, name + "@" + bytes, "_" + name};
}

DbxConvention ClassifyConvention(int64_t poppedBytes, uint32_t argumentBytes) {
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
