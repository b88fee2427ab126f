// The dialog's radio-button values turned into a typed request.
#include "FormState.h"

namespace {

// A toggle is an automatic radio button alone in its group: 0 is the index
// of its checked button, any other value means it is clear (-1 from the
// constructor and from reading a clear button, 1 as the handlers write it).
bool Chosen(int32_t toggle) { return toggle == 0; }

// The unit of a radio index. An index that is no unit's (-1 before the
// dialog's initialisation, or any other value) counts as millimetres.
CoordinateUnit UnitOfIndex(int32_t index) {
    if (index >= 0 && index < COORDINATE_UNIT_COUNT) return COORDINATE_UNITS[index].unit;
    return CoordinateUnit::Millimetres;
}

}  // namespace

MoveRequest ReadMoveRequest(const FormState& form) {
    MoveRequest request;
    request.fromX = form.m_strFromX;
    request.fromY = form.m_strFromY;
    request.toX = form.m_strToX;
    request.toY = form.m_strToY;
    request.unit = UnitOfIndex(form.m_nUnits);
    request.allItems = Chosen(form.m_nAllItems);
    for (const KindToggle& kind : KIND_TOGGLES) request.kinds.*kind.chosen = Chosen(form.*kind.toggle);
    return request;
}
