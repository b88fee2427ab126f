// Coordinate units: reading a typed coordinate and turning it into DBU.
//
// A typed text is read as a decimal number (locale independent, correctly
// rounded), narrowed to a 32-bit float, widened again, scaled exactly by the
// unit's factor and rounded half away from zero to a whole number of DBU.
// One DBU is 10 nm: 2540 DBU per mil, 100000 DBU per millimetre.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

constexpr double DBU_PER_MIL = 2540.0;
constexpr double DBU_PER_MM = 100000.0;

// Written into all four coordinate edits whenever a unit is chosen.
constexpr const char* MILS_ZERO_TEXT = "00000.0";
constexpr const char* MM_ZERO_TEXT = "0000.000";

// The units a Move's coordinates may be typed in, each a row of
// COORDINATE_UNITS, in the same order.
enum class CoordinateUnit { Mils, Millimetres };

struct CoordinateUnitRow {
    CoordinateUnit unit;
    double dbuPerUnit;     // exact: the product with any float is exact in a double
    const char* zeroText;  // reads as 0 and converts to 0 DBU
};

constexpr CoordinateUnitRow COORDINATE_UNITS[] = {
    {CoordinateUnit::Mils, DBU_PER_MIL, MILS_ZERO_TEXT},
    {CoordinateUnit::Millimetres, DBU_PER_MM, MM_ZERO_TEXT},
};
constexpr int COORDINATE_UNIT_COUNT = static_cast<int>(sizeof COORDINATE_UNITS / sizeof COORDINATE_UNITS[0]);

constexpr bool UnitRowsInEnumOrder() {
    for (int i = 0; i < COORDINATE_UNIT_COUNT; ++i) {
        if (static_cast<int>(COORDINATE_UNITS[i].unit) != i) return false;
    }
    return true;
}
static_assert(UnitRowsInEnumOrder(), "COORDINATE_UNITS must list the units in the enum's order");

// The unit's row.
constexpr const CoordinateUnitRow& UnitRow(CoordinateUnit unit) { return COORDINATE_UNITS[static_cast<int>(unit)]; }

// Reads the longest leading number of the text (see CoordinateUnits.cpp for the
// grammar); a text without one reads as +0.0.
float ParseCoordinate(std::string_view text);

// Rounds half away from zero: adds 0.5 (or subtracts it below zero) and
// truncates toward zero.
double RoundToDbu(double value);

// Converts a value in the unit to DBU. Values whose rounded DBU value lies
// outside the signed 32-bit range keep the low 32 bits of the truncated
// 64-bit value; infinities and magnitudes from 2^63 give 0. Callers that must
// not wrap use ReadCoordinate.
int32_t UnitToDbu(double value, CoordinateUnit unit);
// UnitToDbu in mils and in millimetres.
int32_t MilsToDbu(double mils);
int32_t MmToDbu(double mm);

// True when a whole number of DBU (a result of RoundToDbu) fits the signed
// 32-bit DBU range, so that UnitToDbu gives it unchanged. False for
// infinities and NaN.
bool DbuInRange(double roundedDbu);

// A coordinate text read and converted to DBU in the unit, in one step; no
// value when its rounded DBU value lies outside the signed 32-bit range.
std::optional<int32_t> ReadCoordinate(std::string_view text, CoordinateUnit unit);
