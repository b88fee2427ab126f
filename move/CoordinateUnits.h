// Coordinate units: reading a typed coordinate and turning it into DBU.
//
// A typed text is read as a decimal number (locale independent, correctly
// rounded), narrowed to a 32-bit float, widened again, scaled exactly by the
// unit's factor and rounded half away from zero to a whole number of DBU.
// One DBU is 10 nm: 2540 DBU per mil, 100000 DBU per millimetre.
#pragma once

#include <cstdint>
#include <string_view>

// Values of the dialog's unit radio index (FormState::m_nUnits).
constexpr int32_t UNITS_MILS = 0;
constexpr int32_t UNITS_MM = 1;

constexpr double DBU_PER_MIL = 2540.0;
constexpr double DBU_PER_MM = 100000.0;

// The unit a Move's coordinates are typed in (see MoveRequest.h for how the
// dialog's unit index maps to it).
enum class CoordinateUnit { Mils, Millimetres };

// DBU_PER_MIL or DBU_PER_MM.
double DbuPerUnit(CoordinateUnit unit);

// Written into all four coordinate edits whenever a unit is chosen.
constexpr const char* MILS_ZERO_TEXT = "00000.0";
constexpr const char* MM_ZERO_TEXT = "0000.000";

// Reads the longest leading number of the text (see CoordinateUnits.cpp for the
// grammar); a text without one reads as +0.0.
float ParseCoordinate(std::string_view text);

// Rounds half away from zero: adds 0.5 (or subtracts it below zero) and
// truncates toward zero.
double RoundToDbu(double value);

// Converts a value in mils / millimetres to DBU. Values whose rounded DBU value
// lies outside the signed 32-bit range keep the low 32 bits of the truncated
// 64-bit value; infinities and magnitudes from 2^63 give 0. Callers that must
// not wrap check the range first (see DbuInRange).
int32_t MilsToDbu(double mils);
int32_t MmToDbu(double mm);
// MilsToDbu or MmToDbu, by the unit.
int32_t UnitToDbu(double value, CoordinateUnit unit);

// True when a whole number of DBU (a result of RoundToDbu) fits the signed
// 32-bit DBU range, so that MilsToDbu / MmToDbu give it unchanged. False for
// infinities and NaN.
bool DbuInRange(double roundedDbu);
