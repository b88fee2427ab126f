// Reading coordinate texts and converting them to DBU.
#include "CoordinateUnits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace {

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

enum class Unit { Mils, Mm };

int32_t TextToDbu(std::string_view text, Unit unit) {
    const float value = ParseCoordinate(text);
    return unit == Unit::Mils ? MilsToDbu(value) : MmToDbu(value);
}

struct TextCase {
    std::string text;
    Unit unit;
    int32_t dbu;
};

// The texts the dialog can hand over, and what they become in DBU.
TEST(CoordinateUnitsTest, TextsConvertToDbu) {
    const TextCase cases[] = {
        // Worked examples: the float step shows in the result.
        {"1234.567", Unit::Mm, 123456702},
        {"20000.55", Unit::Mils, 50801399},
        {"12345.67", Unit::Mils, 31358002},
        {"0.1", Unit::Mils, 254},
        {"0.125", Unit::Mils, 318},
        {"-0.015625", Unit::Mm, -1563},
        // Halves go away from zero.
        {"-0.125", Unit::Mils, -318},
        {"0.015625", Unit::Mm, 1563},
        // No number at all.
        {"", Unit::Mils, 0}, {"", Unit::Mm, 0},
        {"abc", Unit::Mils, 0}, {"abc", Unit::Mm, 0},
        {"-", Unit::Mils, 0}, {"-", Unit::Mm, 0},
        {".", Unit::Mils, 0}, {".", Unit::Mm, 0},
        {"inf", Unit::Mils, 0}, {"inf", Unit::Mm, 0},
        {"nan", Unit::Mils, 0}, {"nan", Unit::Mm, 0},
        {"0x10", Unit::Mils, 0}, {"0x10", Unit::Mm, 0},
        // Characters after the number are ignored.
        {"1,5", Unit::Mils, 2540},
        {"  12", Unit::Mils, 30480},
        {"12 ", Unit::Mils, 30480},
        {"12abc", Unit::Mils, 30480},
        // All four exponent letters.
        {"1e2", Unit::Mils, 254000},
        {"1E2", Unit::Mils, 254000},
        {"1d2", Unit::Mils, 254000},
        {"1D2", Unit::Mils, 254000},
        {"1e", Unit::Mils, 2540},
        {"1e+", Unit::Mils, 2540},
        {".5", Unit::Mm, 50000},
        {"-.5", Unit::Mm, -50000},
        {"-0", Unit::Mils, 0}, {"-0.0", Unit::Mm, 0}, {"-0.000", Unit::Mils, 0},
        // The zero texts.
        {MILS_ZERO_TEXT, Unit::Mils, 0},
        {MM_ZERO_TEXT, Unit::Mm, 0},
        // Largest magnitudes inside the range.
        {"845466", Unit::Mils, 2147483640},
        {"845466.03", Unit::Mils, 2147483640},  // its float is 845466.0
        {"-845466", Unit::Mils, -2147483640},
        {"21474.836", Unit::Mm, 2147483594},  // its float is 21474.8359375
        // Outside the range the low 32 bits remain; infinities give 0.
        {"845467", Unit::Mils, -2147481116},
        {"-845467", Unit::Mils, 2147481116},
        {"1e39", Unit::Mils, 0},
        {"-1e39", Unit::Mm, 0},
        {"1e999", Unit::Mils, 0},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(TextToDbu(c.text, c.unit), c.dbu)
            << '"' << c.text << "\" in " << (c.unit == Unit::Mils ? "mils" : "mm");
    }
}

struct ParseCase {
    std::string text;
    float value;
};

// The float is compared bit for bit, so the sign of zero counts.
TEST(CoordinateUnitsTest, ParseGivesExactFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    const ParseCase cases[] = {
        {"0.1", 0.100000001490116119384765625f},
        {"1234.567", 1234.5670166015625f},
        {"20000.55", 20000.55078125f},
        {"845466.03", 845466.0f},
        // Blanks are 0x09 to 0x0D and 0x20 only.
        {"\t12", 12.0f}, {"\n12", 12.0f}, {"\v12", 12.0f}, {"\f12", 12.0f},
        {"\r12", 12.0f}, {" \t 12", 12.0f},
        {"\b12", 0.0f}, {"\x0e" "12", 0.0f}, {"\xa0" "12", 0.0f},
        // Signs.
        {"+5", 5.0f}, {"-5", -5.0f}, {"- 5", 0.0f}, {"+-5", 0.0f}, {" -5", -5.0f},
        {"-0", -0.0f}, {"-0.0", -0.0f}, {"-.0", -0.0f}, {"0", 0.0f},
        // A sign without a mantissa digit gives +0.0, not -0.0.
        {"-", 0.0f}, {"-.", 0.0f}, {"-e5", 0.0f}, {"-.e5", 0.0f},
        // Mantissa forms.
        {"5.", 5.0f}, {".5", 0.5f}, {"1.2.3", 1.2f}, {"..5", 0.0f}, {"5-3", 5.0f},
        {"007", 7.0f},
        // Exponents.
        {"1d-2", 0.01f}, {"1E+2", 100.0f}, {"2.5D1", 25.0f}, {"5.e1", 50.0f},
        {"1e", 1.0f}, {"1e+", 1.0f}, {"1e-", 1.0f}, {"1ex", 1.0f}, {"1e 2", 1.0f},
        {"1e2e3", 100.0f}, {".e1", 0.0f}, {"1e0002", 100.0f},
        // No hexadecimal, infinity or NaN forms.
        {"0x10", 0.0f}, {"inf", 0.0f}, {"-inf", 0.0f}, {"infinity", 0.0f}, {"nan", 0.0f},
        {"1x", 1.0f},
        // Double overflow, double underflow, float overflow.
        {"1e999", inf}, {"-1e999", -inf}, {"1e-999", 0.0f},
        {"1e39", inf}, {"-1e39", -inf}, {"3.4028236e38", inf},
        {"3.4028235e38", std::numeric_limits<float>::max()},
        {"1e-46", 0.0f}, {"-1e-46", -0.0f}, {"1e-45", std::numeric_limits<float>::denorm_min()},
        // The decimal rounds to the double 1 + 2^-24, halfway between two
        // floats; ties to even then gives 1. Rounding the decimal straight to
        // a float would give the float above 1.
        {"1.0000000596046448", 1.0f},
    };
    for (const ParseCase& c : cases) {
        EXPECT_EQ(FloatBits(ParseCoordinate(c.text)), FloatBits(c.value))
            << '"' << c.text << "\" read as " << ParseCoordinate(c.text);
    }
    // Far below the smallest double: zero (of either sign).
    EXPECT_EQ(ParseCoordinate("-1e-999"), 0.0f);
}

// The reading stops at the end of the view, and texts of any length work.
TEST(CoordinateUnitsTest, ParseRespectsViewBoundsAndLength) {
    const char digits[] = "123456";
    EXPECT_EQ(ParseCoordinate(std::string_view(digits, 2)), 12.0f);
    EXPECT_EQ(ParseCoordinate(std::string_view("1e2", 2)), 1.0f);
    EXPECT_EQ(ParseCoordinate(std::string_view("1.5", 2)), 1.0f);
    EXPECT_EQ(ParseCoordinate(std::string("1\0" "2", 3)), 1.0f);

    // 1 followed by 500 zeros, scaled back by the exponent.
    EXPECT_EQ(ParseCoordinate("1" + std::string(500, '0') + "d-500"), 1.0f);
    EXPECT_EQ(ParseCoordinate("+0." + std::string(400, '0') + "25e401"), 2.5f);
    EXPECT_EQ(ParseCoordinate("-" + std::string(400, '9')), -std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseCoordinate("0." + std::string(400, '0') + "1"), 0.0f);
    // Exponents with many digits.
    EXPECT_EQ(ParseCoordinate("1e00000000000000000000000002"), 100.0f);
    EXPECT_EQ(ParseCoordinate("1e99999999999999999999"), std::numeric_limits<float>::infinity());
    EXPECT_EQ(ParseCoordinate("1e-99999999999999999999"), 0.0f);
    EXPECT_EQ(ParseCoordinate("0e99999999999999999999"), 0.0f);
    EXPECT_EQ(ParseCoordinate("0.00001e99999999999999999999"), std::numeric_limits<float>::infinity());
}

// The reader copies the number into a 64-byte stack buffer when it fits, a
// "-" included, and into a heap buffer when it does not: numbers of 63, 64 and
// 65 characters after no sign, a "+" (not copied) and a "-" (copied) each read
// right, and under AddressSanitizer nothing is written past either buffer.
// Each text lies in a heap block of its exact size, so a read past its end is
// caught too.
TEST(CoordinateUnitsTest, ParseAtTheEdgeOfTheLocalBuffer) {
    for (const char* sign : {"", "+", "-"}) {
        for (std::size_t length : {63u, 64u, 65u}) {
            // "1000...0d-N" with as many zeros as make the length: the value 1.
            const std::size_t zeros = length - 5;
            const std::string number = "1" + std::string(zeros, '0') + "d-" + std::to_string(zeros);
            ASSERT_EQ(number.size(), length);
            const std::string text = sign + number;
            const std::unique_ptr<char[]> exact(new char[text.size()]);
            std::memcpy(exact.get(), text.data(), text.size());
            const float expected = sign[0] == '-' ? -1.0f : 1.0f;
            EXPECT_EQ(ParseCoordinate(std::string_view(exact.get(), text.size())), expected)
                << text.size() << " characters: " << text;
        }
    }
}

TEST(CoordinateUnitsTest, RoundToDbuGoesHalfAwayFromZero) {
    const struct { double value, rounded; } cases[] = {
        {317.5, 318.0}, {-317.5, -318.0}, {2.4, 2.0}, {-2.4, -2.0},
        {0.5, 1.0}, {-0.5, -1.0}, {2.5, 3.0}, {-2.5, -3.0}, {254.0000037848949432373046875, 254.0},
        {2147483647.5, 2147483648.0}, {-2147483648.5, -2147483649.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToDbu(c.value), c.rounded) << c.value;
    }
    EXPECT_FALSE(std::signbit(RoundToDbu(-0.0)));
    EXPECT_EQ(RoundToDbu(-0.0), 0.0);
    EXPECT_TRUE(std::isnan(RoundToDbu(std::nan(""))));
}

// Values at the edges of the DBU range and beyond it.
TEST(CoordinateUnitsTest, ConversionAtAndBeyondRange) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct { double value; Unit unit; int32_t dbu; } cases[] = {
        {845466.0, Unit::Mils, 2147483640},
        {-845466.0, Unit::Mils, -2147483640},
        {845466.0625, Unit::Mils, -2147483497},  // 2147483799 wraps
        {-845466.0625, Unit::Mils, 2147483497},
        {21474.8359375, Unit::Mm, 2147483594},
        {-21474.8359375, Unit::Mm, -2147483594},
        {21474.837890625, Unit::Mm, -2147483507},  // 2147483789 wraps
        {845467.0, Unit::Mils, -2147481116},
        {-845467.0, Unit::Mils, 2147481116},
        // Truncation to 64 bits keeps the low 32 bits of larger values too.
        {1099511627777.0, Unit::Mils, 2540},  // (2^40 + 1) * 2540
        {3.6e15, Unit::Mils, -1842610176},    // 9144000000000000000 < 2^63
        {-3.6e15, Unit::Mils, 1842610176},
        {3.7e15, Unit::Mils, 0},              // 9398000000000000000 >= 2^63
        {-3.7e15, Unit::Mils, 0},
        {1e300, Unit::Mm, 0},
        {inf, Unit::Mils, 0}, {-inf, Unit::Mils, 0}, {inf, Unit::Mm, 0}, {-inf, Unit::Mm, 0},
        {std::nan(""), Unit::Mils, 0}, {std::nan(""), Unit::Mm, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.unit == Unit::Mils ? MilsToDbu(c.value) : MmToDbu(c.value), c.dbu)
            << c.value << (c.unit == Unit::Mils ? " mils" : " mm");
    }
}

TEST(CoordinateUnitsTest, DbuInRangeBounds) {
    EXPECT_TRUE(DbuInRange(2147483647.0));
    EXPECT_TRUE(DbuInRange(-2147483648.0));
    EXPECT_TRUE(DbuInRange(0.0));
    EXPECT_FALSE(DbuInRange(2147483648.0));
    EXPECT_FALSE(DbuInRange(-2147483649.0));
    EXPECT_FALSE(DbuInRange(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(DbuInRange(-std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(DbuInRange(std::nan("")));
    // The largest floats that convert inside the range, and the next ones.
    EXPECT_TRUE(DbuInRange(RoundToDbu(845466.0 * DBU_PER_MIL)));
    EXPECT_FALSE(DbuInRange(RoundToDbu(845466.0625 * DBU_PER_MIL)));
    EXPECT_TRUE(DbuInRange(RoundToDbu(-21474.8359375 * DBU_PER_MM)));
    EXPECT_FALSE(DbuInRange(RoundToDbu(-21474.837890625 * DBU_PER_MM)));
}

// Reading and checking in one step: the DBU value, or none where the rounded
// value leaves the signed 32-bit range (the largest floats inside it and the
// next ones, in each unit).
TEST(CoordinateUnitsTest, ReadCoordinateGivesTheValueOrNone) {
    constexpr CoordinateUnit MILS = CoordinateUnit::Mils;
    constexpr CoordinateUnit MM = CoordinateUnit::Millimetres;
    const struct { const char* text; CoordinateUnit unit; std::optional<int32_t> dbu; } cases[] = {
        {"0.125", MILS, 318},
        {"1234.567", MM, 123456702},
        {"00000.0", MILS, 0},
        {"0000.000", MM, 0},
        {"abc", MM, 0},
        {"845466", MILS, 2147483640},
        {"-845466", MILS, -2147483640},
        {"845466.1", MILS, std::nullopt},
        {"-845467", MILS, std::nullopt},
        {"21474.8359375", MM, 2147483594},
        {"-21474.837890625", MM, std::nullopt},
        {"1e39", MILS, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ReadCoordinate(c.text, c.unit), c.dbu) << c.text << (c.unit == MILS ? " mils" : " mm");
    }
}

}  // namespace
