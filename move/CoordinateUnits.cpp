// Coordinate units: reading a typed coordinate and turning it into DBU.
//
// Grammar of a coordinate text (ParseCoordinate):
//
//   text     = space* number? anything
//   space    = 0x09 .. 0x0D | 0x20
//   number   = [ "+" | "-" ] mantissa [ exponent ]
//   mantissa = digit+ [ "." digit* ] | "." digit+
//   exponent = ( "e" | "E" | "d" | "D" ) [ "+" | "-" ] digit+
//   digit    = "0" .. "9"
//
// The longest number at the start (after the blanks) is taken and everything
// after it is ignored. An exponent letter without a digit after its optional
// sign is not part of the number ("1e+" reads as 1). A text without a mantissa
// digit reads as +0.0; there are no hexadecimal, infinity or NaN forms.
//
// The decimal value is rounded once to the nearest double (ties to even,
// independent of the locale), then the double to the nearest float.
#include "CoordinateUnits.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsExponentLetter(char c) { return c == 'e' || c == 'E' || c == 'd' || c == 'D'; }

bool IsSign(char c) { return c == '+' || c == '-'; }

// Exponent digits beyond this only decide overflow or underflow, which the
// saturated value still tells apart.
constexpr long long EXPONENT_LIMIT = 1000000000LL;

// Numbers whose normalised form fits here are converted without allocating;
// longer ones (never typed into the dialog, whose edits hold 8 characters)
// use a heap buffer.
constexpr std::size_t LOCAL_BUFFER_SIZE = 64;

// Keeps the low 32 bits, two's complement, of a whole number of DBU truncated
// to a 64-bit integer. Infinities, NaN and magnitudes from 2^63 give 0.
int32_t WrapToDbu(double whole) {
    constexpr double TWO_TO_63 = 9223372036854775808.0;
    if (!(std::fabs(whole) < TWO_TO_63)) return 0;
    const int64_t truncated = static_cast<int64_t>(whole);
    const uint32_t low = static_cast<uint32_t>(static_cast<uint64_t>(truncated));
    if (low <= static_cast<uint32_t>(std::numeric_limits<int32_t>::max())) {
        return static_cast<int32_t>(low);
    }
    return static_cast<int32_t>(static_cast<int64_t>(low) - (int64_t{1} << 32));
}

}  // namespace

float ParseCoordinate(std::string_view text) {
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size && IsBlank(text[i])) ++i;

    bool negative = false;
    if (i < size && IsSign(text[i])) {
        negative = text[i] == '-';
        ++i;
    }

    // Mantissa. The order of magnitude of its first non-zero digit (0 for the
    // units digit, -1 for tenths) is kept to tell overflow from underflow.
    const std::size_t mantissaBegin = i;
    bool nonZero = false;
    long long order = 0;
    std::size_t integerDigits = 0;
    while (i + integerDigits < size && IsDigit(text[i + integerDigits])) ++integerDigits;
    for (std::size_t k = 0; k < integerDigits; ++k) {
        if (text[i + k] != '0') {
            nonZero = true;
            order = static_cast<long long>(integerDigits - k - 1);
            break;
        }
    }
    i += integerDigits;
    std::size_t fractionDigits = 0;
    if (i < size && text[i] == '.') {
        while (i + 1 + fractionDigits < size && IsDigit(text[i + 1 + fractionDigits])) {
            ++fractionDigits;
        }
        if (integerDigits == 0 && fractionDigits == 0) return 0.0f;  // a lone "."
        for (std::size_t k = 0; !nonZero && k < fractionDigits; ++k) {
            if (text[i + 1 + k] != '0') {
                nonZero = true;
                order = -static_cast<long long>(k + 1);
            }
        }
        i += 1 + fractionDigits;
    }
    if (integerDigits == 0 && fractionDigits == 0) return 0.0f;  // no mantissa digit

    // Exponent: only taken when at least one digit follows the letter and its
    // optional sign.
    std::size_t end = i;
    long long exponent = 0;
    if (i < size && IsExponentLetter(text[i])) {
        std::size_t j = i + 1;
        bool exponentNegative = false;
        if (j < size && IsSign(text[j])) {
            exponentNegative = text[j] == '-';
            ++j;
        }
        if (j < size && IsDigit(text[j])) {
            for (; j < size && IsDigit(text[j]); ++j) {
                if (exponent < EXPONENT_LIMIT) exponent = exponent * 10 + (text[j] - '0');
            }
            if (exponentNegative) exponent = -exponent;
            end = j;
        }
    }

    // std::from_chars reads the number exactly and independently of the
    // locale, but takes no "+" and no "d"/"D" exponent letter: the number is
    // copied in the form it takes.
    const std::size_t length = (negative ? 1 : 0) + (end - mantissaBegin);
    char localBuffer[LOCAL_BUFFER_SIZE];
    std::string heapBuffer;
    char* normalised = localBuffer;
    if (length > LOCAL_BUFFER_SIZE) {
        heapBuffer.resize(length);
        normalised = &heapBuffer[0];
    }
    std::size_t out = 0;
    if (negative) normalised[out++] = '-';
    for (std::size_t k = mantissaBegin; k < end; ++k) {
        const char c = text[k];
        normalised[out++] = (c == 'd' || c == 'D') ? 'e' : c;
    }

    double value = 0.0;
    const std::from_chars_result result =
        std::from_chars(normalised, normalised + length, value, std::chars_format::general);
    if (result.ec == std::errc::result_out_of_range) {
        // from_chars leaves the value alone: beyond the double range the
        // number is an infinity, far below the smallest double it is zero.
        // Both cases lie hundreds of orders of magnitude from 1, so the
        // order of the leading digit tells them apart.
        const bool overflow = nonZero && order + exponent > 0;
        value = overflow ? std::numeric_limits<double>::infinity() : 0.0;
        if (negative) value = -value;
    }
    return static_cast<float>(value);
}

double RoundToDbu(double value) {
    // -0.0 compares equal to 0.0 and takes the adding branch.
    return std::trunc(value < 0.0 ? value - 0.5 : value + 0.5);
}

bool DbuInRange(double roundedDbu) {
    return roundedDbu >= static_cast<double>(std::numeric_limits<int32_t>::min()) &&
           roundedDbu <= static_cast<double>(std::numeric_limits<int32_t>::max());
}

// The product of a float and any unit's factor is exact in a double, so the
// only rounding is RoundToDbu's. Whole numbers outside the DBU range wrap
// (see WrapToDbu); ReadCoordinate refuses them instead.
int32_t UnitToDbu(double value, CoordinateUnit unit) {
    return WrapToDbu(RoundToDbu(value * UnitRow(unit).dbuPerUnit));
}

int32_t MilsToDbu(double mils) { return UnitToDbu(mils, CoordinateUnit::Mils); }

int32_t MmToDbu(double mm) { return UnitToDbu(mm, CoordinateUnit::Millimetres); }

std::optional<int32_t> ReadCoordinate(std::string_view text, CoordinateUnit unit) {
    const double whole = RoundToDbu(static_cast<double>(ParseCoordinate(text)) * UnitRow(unit).dbuPerUnit);
    if (!DbuInRange(whole)) return std::nullopt;
    return static_cast<int32_t>(whole);
}
