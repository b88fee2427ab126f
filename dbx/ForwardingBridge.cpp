// The eight operations forwarded, each followed by the one hook.
#include "ForwardingBridge.h"

int32_t ForwardingBridge::TOpenDesign(int32_t mode, int32_t version, const char* kind, DbxContext* context) {
    DbxCall call;
    call.operation = DBX_OP_OPEN_DESIGN;
    call.context = context;
    call.mode = mode;
    call.version = version;
    call.text = kind;
    return AfterCall(call, m_next.TOpenDesign(mode, version, kind, context));
}

int32_t ForwardingBridge::TCloseDesign(DbxContext* context, const char* text) {
    DbxCall call;
    call.operation = DBX_OP_CLOSE_DESIGN;
    call.context = context;
    call.text = text;
    return AfterCall(call, m_next.TCloseDesign(context, text));
}

int32_t ForwardingBridge::TGetFirstSelectedItem(DbxContext* context, DbxItem* item) {
    DbxCall call;
    call.operation = DBX_OP_GET_FIRST_SELECTED_ITEM;
    call.context = context;
    call.item = item;
    return AfterCall(call, m_next.TGetFirstSelectedItem(context, item));
}

int32_t ForwardingBridge::TGetNextSelectedItem(DbxContext* context, DbxItem* item) {
    DbxCall call;
    call.operation = DBX_OP_GET_NEXT_SELECTED_ITEM;
    call.context = context;
    call.item = item;
    return AfterCall(call, m_next.TGetNextSelectedItem(context, item));
}

namespace {

DbxCall MoveCall(DbxOperation operation, DbxContext* context, int32_t dx, int32_t dy) {
    DbxCall call;
    call.operation = operation;
    call.context = context;
    call.dx = dx;
    call.dy = dy;
    return call;
}

}  // namespace

int32_t ForwardingBridge::TMoveItem(DbxContext* context, int32_t dx, int32_t dy, DbxItem* item) {
    DbxCall call = MoveCall(DBX_OP_MOVE_ITEM, context, dx, dy);
    call.item = item;
    return AfterCall(call, m_next.TMoveItem(context, dx, dy, item));
}

int32_t ForwardingBridge::TMoveComponent(DbxContext* context, int32_t dx, int32_t dy, DbxComponent* component) {
    DbxCall call = MoveCall(DBX_OP_MOVE_COMPONENT, context, dx, dy);
    call.component = component;
    return AfterCall(call, m_next.TMoveComponent(context, dx, dy, component));
}

int32_t ForwardingBridge::TMoveLine(DbxContext* context, int32_t dx, int32_t dy, DbxLine* line) {
    DbxCall call = MoveCall(DBX_OP_MOVE_LINE, context, dx, dy);
    call.line = line;
    return AfterCall(call, m_next.TMoveLine(context, dx, dy, line));
}

int32_t ForwardingBridge::TMoveVia(DbxContext* context, int32_t dx, int32_t dy, DbxVia* via) {
    DbxCall call = MoveCall(DBX_OP_MOVE_VIA, context, dx, dy);
    call.via = via;
    return AfterCall(call, m_next.TMoveVia(context, dx, dy, via));
}
