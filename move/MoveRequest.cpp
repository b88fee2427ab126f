// The dialog's radio-button values turned into a typed request.
#include "MoveRequest.h"

#include "CoordinateUnits.h"

namespace {

// A toggle is an automatic radio button alone in its group: 0 is the index
// of its checked button, any other value means it is clear (-1 from the
// constructor and from reading a clear button, 1 as the handlers write it).
bool Chosen(int32_t toggle) { return toggle == 0; }

}  // namespace

MoveRequest ReadMoveRequest(const FormState& form) {
    MoveRequest request;
    request.fromX = form.m_strFromX;
    request.fromY = form.m_strFromY;
    request.toX = form.m_strToX;
    request.toY = form.m_strToY;
    // Any unit index other than mils counts as millimetres.
    request.unit = form.m_nUnits == UNITS_MILS ? CoordinateUnit::Mils : CoordinateUnit::Millimetres;
    request.allItems = Chosen(form.m_nAllItems);
    request.kinds.components = Chosen(form.m_nComponents);
    request.kinds.linesWires = Chosen(form.m_nLinesWires);
    request.kinds.vias = Chosen(form.m_nVias);
    return request;
}
