// Coordinate reading and conversion, for any bytes as the text.
//
// The value read must be, bit for bit (the sign of a zero included), a
// reference reading of the same text: the longest prefix of the grammar in
// CoordinateUnits.cpp, found here by a scanner of its own, handed to the C
// library's strtod (correctly rounded, in the "C" locale) and narrowed to a
// float. Then, in each unit, the value's whole number of DBU (std::round of
// the exact product: halves away from zero) either fits a signed 32-bit
// integer, and UnitToDbu gives it and a move pass from 0 to the text
// moves by it, or it does not, and the pass refuses with "Coordinates out of
// range!" before any bridge call (while the conversion itself wraps as
// CoordinateUnits.h says).
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "CoordinateUnits.h"
#include "DbxBridge.h"
#include "FormState.h"
#include "FuzzCheck.h"
#include "MovePass.h"
#include "PassCall.h"
#include "RecordingBridge.h"

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }

std::size_t Digits(std::string_view s, std::size_t i) {
    while (i < s.size() && Digit(s[i])) ++i;
    return i;
}

// The reference reading: the grammar's longest number, in the form strtod
// takes (exponent letter "e"), converted by strtod and narrowed to a float.
float ReferenceReading(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= 0x09 && text[i] <= 0x0D))) ++i;
    const std::size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t intEnd = Digits(text, i);
    std::size_t end = intEnd;
    if (intEnd < text.size() && text[intEnd] == '.') {
        const std::size_t fracEnd = Digits(text, intEnd + 1);
        if (intEnd > i || fracEnd > intEnd + 1) end = fracEnd;
    }
    if (end == i) return 0.0f;  // no mantissa digit
    if (end < text.size() && std::strchr("eEdD", text[end]) != nullptr && text[end] != '\0') {
        std::size_t j = end + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t expEnd = Digits(text, j);
        if (expEnd > j) end = expEnd;
    }
    std::string number(text.substr(start, end - start));
    for (char& c : number) {
        if (c == 'd' || c == 'D') c = 'e';
    }
    return static_cast<float>(std::strtod(number.c_str(), nullptr));
}

// DBU per unit, stated here apart from the unit table: 10 nm each.
double Factor(CoordinateUnit unit) {
    switch (unit) {
    case CoordinateUnit::Mils: return 2540.0;
    case CoordinateUnit::Millimetres: return 100000.0;
    }
    FUZZ_REQUIRE(false, "no factor here for unit %d", static_cast<int>(unit));
    return 0;
}

// Every unit in turn, as the index of its button (its row of COORDINATE_UNITS).
void CheckUnit(const std::string& text, float value, int32_t units) {
    const CoordinateUnit unit = COORDINATE_UNITS[units].unit;
    const char* const name = units == UNITS_MILS ? "mils" : units == UNITS_MM ? "mm" : "of another unit";
    const double product = static_cast<double>(value) * Factor(unit);  // exact
    const double whole = std::round(product);
    const bool fits = whole >= -2147483648.0 && whole <= 2147483647.0;
    FUZZ_REQUIRE(DbuInRange(RoundToDbu(product)) == fits, "%.17g %s: DbuInRange says %d", static_cast<double>(value),
                 name, !fits);
    // Outside the range the conversion wraps as CoordinateUnits.h says: the
    // low 32 bits of the whole number truncated to 64 bits; 0 for an infinity
    // or a magnitude from 2^63.
    int32_t want = 0;
    if (std::fabs(whole) < 9223372036854775808.0) {
        want = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(whole))));
    }
    const int32_t dbu = UnitToDbu(value, unit);
    FUZZ_REQUIRE(dbu == want, "%.17g %s gives %d DBU, not %d", static_cast<double>(value), name, dbu,
                 want);

    FormState form;
    form.m_strFromX = form.m_strFromY = form.m_strToY = "0";
    form.m_strToX = text;
    form.m_nAllItems = 0;
    form.m_nUnits = units;
    // One selected item, moved with All Items.
    RecordingBridge bridge({{DBX_ITEM_COMPONENT, false, 1}});
    DbxContext context;
    const MoveMessage message = RunPass(form, context, bridge);
    const int moves = bridge.CountOf("TMoveItem");
    if (fits) {
        const RecordingBridge::Call* move = moves == 1 ? &bridge.calls[2] : nullptr;
        FUZZ_REQUIRE(move != nullptr && move->dx == static_cast<int32_t>(whole) && move->dy == 0 &&
                         !message.HasMessage(),
                     "a pass from 0 to %.17g %s moved %d times (%s), not once by (%.0f, 0); message %s",
                     static_cast<double>(value), name, moves, bridge.Trace().c_str(), whole,
                     message.HasMessage() ? message.text : "none");
    } else {
        FUZZ_REQUIRE(bridge.calls.empty() && message.HasMessage() && std::strcmp(message.text, OUT_OF_RANGE_TEXT) == 0,
                     "%.17g %s is out of range, yet the pass made %zu calls and said %s", static_cast<double>(value),
                     name, bridge.calls.size(), message.HasMessage() ? message.text : "nothing");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::setlocale(LC_ALL, "C");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    const std::string text(reinterpret_cast<const char*>(bytes), size);
    const float value = ParseCoordinate(text);
    const float want = ReferenceReading(text);
    FUZZ_REQUIRE(std::memcmp(&value, &want, sizeof value) == 0, "\"%s\" reads as %.9g, the reference reads %.9g",
                 text.size() <= 200 ? text.c_str() : "(long text)", static_cast<double>(value),
                 static_cast<double>(want));
    for (int32_t units = 0; units < COORDINATE_UNIT_COUNT; ++units) CheckUnit(text, value, units);
    return 0;
}
