// The Dbx32.dll operations, declared once.
//
// DBX_OPERATIONS(X) expands X once per operation, in the order of the
// DbxOperation enumeration:
//
//   X(Name, OPERATION, (parameters), (arguments), journal)
//
// Name is the exported name; OPERATION its DbxOperation value; parameters the
// typed parameter list and arguments the same names as a call passes them;
// journal the statements that note the arguments in a DbxCall named `call`
// (DbxCall.h). Every argument is 32 bits wide on the 32-bit target
// and every operation returns a 32-bit status, 0 for success.
//
// The bridge interface, its implementations (the Dbx32.dll binding, the
// forwarding base, the simulated host) and the simulated host's exports are
// all expanded from this list, as is the table of names and argument counts
// (DbxOperations.cpp); sim/CMakeLists.txt reads the names and argument counts
// from this file for the module definition files of the simulated host's
// builds: each entry starts "X(Name, OPERATION," and its parameter list
// follows after white space, with no parenthesis inside it.
#pragma once

#define DBX_OPERATIONS(X)                                                                              \
    X(TOpenDesign, DBX_OP_OPEN_DESIGN,                                                                 \
      (int32_t mode, int32_t version, const char* kind, DbxContext* context),                          \
      (mode, version, kind, context),                                                                  \
      (call.context = context, call.mode = mode, call.version = version, call.text = kind))            \
    X(TCloseDesign, DBX_OP_CLOSE_DESIGN,                                                               \
      (DbxContext* context, const char* text),                                                         \
      (context, text),                                                                                 \
      (call.context = context, call.text = text))                                                      \
    X(TGetFirstSelectedItem, DBX_OP_GET_FIRST_SELECTED_ITEM,                                           \
      (DbxContext* context, DbxItem* item),                                                            \
      (context, item),                                                                                 \
      (call.context = context, call.item = item))                                                      \
    X(TGetNextSelectedItem, DBX_OP_GET_NEXT_SELECTED_ITEM,                                             \
      (DbxContext* context, DbxItem* item),                                                            \
      (context, item),                                                                                 \
      (call.context = context, call.item = item))                                                      \
    X(TMoveItem, DBX_OP_MOVE_ITEM,                                                                     \
      (DbxContext* context, int32_t dx, int32_t dy, DbxItem* item),                                    \
      (context, dx, dy, item),                                                                         \
      (call.context = context, call.dx = dx, call.dy = dy, call.item = item))                          \
    X(TMoveComponent, DBX_OP_MOVE_COMPONENT,                                                           \
      (DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component),                          \
      (context, dx, dy, component),                                                                    \
      (call.context = context, call.dx = dx, call.dy = dy, call.part = component))                     \
    X(TMoveLine, DBX_OP_MOVE_LINE,                                                                     \
      (DbxContext* context, int32_t dx, int32_t dy, DbxLine* line),                                    \
      (context, dx, dy, line),                                                                         \
      (call.context = context, call.dx = dx, call.dy = dy, call.part = line))                          \
    X(TMoveVia, DBX_OP_MOVE_VIA,                                                                       \
      (DbxContext* context, int32_t dx, int32_t dy, DbxVia* via),                                      \
      (context, dx, dy, via),                                                                          \
      (call.context = context, call.dx = dx, call.dy = dy, call.part = via))

// The enumerator of each operation, for DBX_OPERATIONS.
#define DBX_OPERATION_ENUMERATOR(name, operation, parameters, arguments, journal) operation,

// The declaration of each operation in a class that implements DbxBridge:
//   DBX_OPERATIONS(DBX_BRIDGE_OVERRIDE)
#define DBX_BRIDGE_OVERRIDE(name, operation, parameters, arguments, journal) \
    int32_t name parameters override;
