// Compares ParseCoordinate, MilsToDbu and MmToDbu on many generated inputs
// with a reference written independently of the production code.
//
// Reference reading: a state machine walks the text one character at a time
// and keeps the decimal it has recognised at every accepting state; the last
// one is the number. That decimal (digit string and power of ten) is then
// rounded to the nearest double with exact big-integer arithmetic, ties to
// even, so the reference relies on no library conversion at all and is exact
// on every platform: a library routine would either share the production
// code's std::from_chars or, as some C runtimes' strtod, not be correctly
// rounded. Where the C library is glibc, whose strtod is correctly rounded,
// the big-integer step is itself checked against strtod.
//
// Reference conversion: the float is split into an integer significand and a
// power of two, scaled by the factor in integers, and rounded half away from
// zero by integer shifts.
#include "CoordinateUnits.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

uint64_t DoubleBits(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// ---------------------------------------------------------------------------
// Unsigned big integers, little-endian 32-bit limbs, no leading zero limbs.

using BigInt = std::vector<uint32_t>;

void Trim(BigInt& a) {
    while (!a.empty() && a.back() == 0) a.pop_back();
}

BigInt FromU64(uint64_t v) {
    BigInt a{static_cast<uint32_t>(v), static_cast<uint32_t>(v >> 32)};
    Trim(a);
    return a;
}

void MulSmall(BigInt& a, uint32_t m) {
    uint64_t carry = 0;
    for (uint32_t& limb : a) {
        const uint64_t t = uint64_t{limb} * m + carry;
        limb = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
    if (carry != 0) a.push_back(static_cast<uint32_t>(carry));
}

void AddSmall(BigInt& a, uint32_t v) {
    uint64_t carry = v;
    for (std::size_t i = 0; carry != 0; ++i) {
        if (i == a.size()) a.push_back(0);
        const uint64_t t = uint64_t{a[i]} + carry;
        a[i] = static_cast<uint32_t>(t);
        carry = t >> 32;
    }
}

BigInt Mul(const BigInt& a, const BigInt& b) {
    BigInt r(a.size() + b.size(), 0);
    for (std::size_t i = 0; i < a.size(); ++i) {
        uint64_t carry = 0;
        for (std::size_t j = 0; j < b.size(); ++j) {
            const uint64_t t = uint64_t{a[i]} * b[j] + r[i + j] + carry;
            r[i + j] = static_cast<uint32_t>(t);
            carry = t >> 32;
        }
        r[i + b.size()] = static_cast<uint32_t>(carry);
    }
    Trim(r);
    return r;
}

BigInt ShiftLeft(const BigInt& a, unsigned bits) {
    if (a.empty()) return a;
    BigInt r(bits / 32, 0);
    const unsigned s = bits % 32;
    uint32_t carry = 0;
    for (uint32_t limb : a) {
        r.push_back(s == 0 ? limb : (limb << s) | carry);
        carry = s == 0 ? 0 : limb >> (32 - s);
    }
    if (carry != 0) r.push_back(carry);
    return r;
}

int Compare(const BigInt& a, const BigInt& b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = a.size(); i-- > 0;) {
        if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

void Subtract(BigInt& a, const BigInt& b) {  // a >= b
    int64_t borrow = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        int64_t t = int64_t{a[i]} - borrow - (i < b.size() ? int64_t{b[i]} : 0);
        borrow = t < 0 ? 1 : 0;
        if (t < 0) t += int64_t{1} << 32;
        a[i] = static_cast<uint32_t>(t);
    }
    Trim(a);
}

int BitLength(const BigInt& a) {
    if (a.empty()) return 0;
    int bits = static_cast<int>(a.size() - 1) * 32;
    for (uint32_t top = a.back(); top != 0; top >>= 1) ++bits;
    return bits;
}

const BigInt& PowerOfTen(int n) {
    static std::vector<BigInt> powers{FromU64(1)};
    while (static_cast<int>(powers.size()) <= n) {
        BigInt next = powers.back();
        MulSmall(next, 10);
        powers.push_back(next);
    }
    return powers[n];
}

// a / 2, where a is even.
void HalveEven(BigInt& a) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = (a[i] >> 1) | (i + 1 < a.size() ? a[i + 1] << 31 : 0);
    }
    Trim(a);
}

// floor(num / den) for a quotient below 2^62, with the remainder's zeroness:
// den * 2^b for b from 62 down, each halved from the one before.
uint64_t Divide(BigInt num, const BigInt& den, bool& inexact) {
    uint64_t q = 0;
    BigInt shifted = ShiftLeft(den, 62);
    for (int b = 62; b >= 0; --b) {
        if (Compare(num, shifted) >= 0) {
            Subtract(num, shifted);
            q |= uint64_t{1} << b;
        }
        if (b > 0) HalveEven(shifted);
    }
    inexact = !num.empty();
    return q;
}

// ---------------------------------------------------------------------------
// Reference reading.

struct Decimal {
    bool found = false;     // a mantissa digit was seen
    bool negative = false;
    std::string digits;     // all mantissa digits, point removed
    long long fractionDigits = 0;
    long long exponent = 0; // saturated
    bool exponentNegative = false;
};

enum class State { Blanks, Sign, Integer, PointAfterDigits, PointAlone, Fraction, Letter, ExponentSign, Exponent };

bool Accepting(State s) {
    return s == State::Integer || s == State::PointAfterDigits || s == State::Fraction ||
           s == State::Exponent;
}

Decimal ReferenceRecognise(const std::string& text) {
    Decimal current;
    Decimal accepted;  // value of the last accepting state
    State state = State::Blanks;
    for (char c : text) {
        const bool digit = c >= '0' && c <= '9';
        const bool sign = c == '+' || c == '-';
        const bool letter = c == 'e' || c == 'E' || c == 'd' || c == 'D';
        bool ok = true;
        switch (state) {
        case State::Blanks:
            if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            } else if (sign) {
                current.negative = c == '-';
                state = State::Sign;
            } else if (digit) {
                current.digits += c;
                state = State::Integer;
            } else if (c == '.') {
                state = State::PointAlone;
            } else {
                ok = false;
            }
            break;
        case State::Sign:
            if (digit) { current.digits += c; state = State::Integer; }
            else if (c == '.') state = State::PointAlone;
            else ok = false;
            break;
        case State::Integer:
            if (digit) current.digits += c;
            else if (c == '.') state = State::PointAfterDigits;
            else if (letter) state = State::Letter;
            else ok = false;
            break;
        case State::PointAfterDigits:
        case State::Fraction:
            if (digit) { current.digits += c; ++current.fractionDigits; state = State::Fraction; }
            else if (letter) state = State::Letter;
            else ok = false;
            break;
        case State::PointAlone:
            if (digit) { current.digits += c; ++current.fractionDigits; state = State::Fraction; }
            else ok = false;
            break;
        case State::Letter:
            if (sign) { current.exponentNegative = c == '-'; state = State::ExponentSign; }
            else if (digit) { current.exponent = c - '0'; state = State::Exponent; }
            else ok = false;
            break;
        case State::ExponentSign:
            if (digit) { current.exponent = c - '0'; state = State::Exponent; }
            else ok = false;
            break;
        case State::Exponent:
            if (digit) current.exponent = std::min(current.exponent * 10 + (c - '0'), 1000000000LL);
            else ok = false;
            break;
        }
        if (!ok) break;
        if (Accepting(state)) {
            accepted = current;
            accepted.found = true;
            if (state != State::Exponent) accepted.exponent = 0;
        }
    }
    return accepted;
}

// Rounds digits * 10^power10 to the nearest double, ties to even.
double ReferenceRound(const std::string& significant, long long power10, bool negative) {
    const double sign = negative ? -1.0 : 1.0;
    if (significant.empty()) return sign * 0.0;
    const long long count = static_cast<long long>(significant.size());
    // 10^309 exceeds the largest double; below 10^-325 lies under half the
    // smallest subnormal (about 2.5e-324).
    if (count - 1 + power10 >= 309) return sign * HUGE_VAL;
    if (count + power10 <= -325) return sign * 0.0;

    BigInt num;
    for (char c : significant) {
        MulSmall(num, 10);
        AddSmall(num, static_cast<uint32_t>(c - '0'));
    }
    BigInt den = FromU64(1);
    if (power10 >= 0) num = Mul(num, PowerOfTen(static_cast<int>(power10)));
    else den = PowerOfTen(static_cast<int>(-power10));

    // Choose t so that value * 2^t lies in [2^52, 2^53); subnormals keep t at 1074.
    int t = 52 - (BitLength(num) - BitLength(den));
    auto scaledFloor = [&](int shift, bool& inexact) {
        return shift >= 0 ? Divide(ShiftLeft(num, static_cast<unsigned>(shift)), den, inexact)
                          : Divide(num, ShiftLeft(den, static_cast<unsigned>(-shift)), inexact);
    };
    bool inexact = false;
    for (;;) {
        const uint64_t q = scaledFloor(t, inexact);
        if (q >= (uint64_t{1} << 53)) --t;
        else if (q < (uint64_t{1} << 52)) ++t;
        else break;
    }
    if (t > 1074) t = 1074;
    // One more bit decides the rounding.
    const uint64_t q = scaledFloor(t + 1, inexact);
    uint64_t m = q >> 1;
    if ((q & 1) != 0 && (inexact || (m & 1) != 0)) ++m;
    return sign * std::ldexp(static_cast<double>(m), -t);
}

double ReferenceDouble(const Decimal& d) {
    if (!d.found) return 0.0;
    std::string significant = d.digits;
    long long power10 = (d.exponentNegative ? -d.exponent : d.exponent) - d.fractionDigits;
    significant.erase(0, significant.find_first_not_of('0'));
    while (!significant.empty() && significant.back() == '0') {
        significant.pop_back();
        ++power10;
    }
    return ReferenceRound(significant, power10, d.negative);
}

// ---------------------------------------------------------------------------
// Reference conversion to DBU.

int32_t ReferenceDbu(float value, uint32_t factor) {
    if (!std::isfinite(value)) return 0;
    int e2 = 0;
    const float fraction = std::frexp(std::fabs(value), &e2);          // [0.5, 1)
    const uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 24));  // 24-bit integer
    const int e = e2 - 24;                                               // |value| = m * 2^e
    const uint64_t mf = m * factor;                                      // below 2^41
    uint64_t whole;  // |product| rounded half away from zero
    if (e >= 0) {
        int bits = 0;
        for (uint64_t v = mf; v != 0; v >>= 1) ++bits;
        if (bits + e > 63) return 0;  // at least 2^63
        whole = mf << e;
    } else if (-e >= 63) {
        whole = 0;  // below 2^-22
    } else {
        whole = (mf + (uint64_t{1} << (-e - 1))) >> -e;
    }
    const uint32_t low = static_cast<uint32_t>(std::signbit(value) ? 0 - whole : whole);
    return low < 0x80000000u ? static_cast<int32_t>(low)
                             : static_cast<int32_t>(static_cast<int64_t>(low) - (int64_t{1} << 32));
}

// ---------------------------------------------------------------------------

std::string RandomText(std::mt19937& gen) {
    static const char others[] = ".+-eEdD \t.x,a-+";
    const unsigned length = gen() % 9;
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        if (gen() % 10 < 6) text += static_cast<char>('0' + gen() % 10);
        else text += others[gen() % (sizeof others - 1)];
    }
    return text;
}

TEST(CoordinateParseDifferentialTest, ReferenceMatchesKnownValues) {
    const struct { const char* text; double value; } cases[] = {
        {"0.1", 0.1}, {"1234.567", 1234.567}, {"1e-320", 1e-320}, {"4.9e-324", 4.9e-324},
        {"2e-324", 0.0}, {"1.7976931348623157e308", 1.7976931348623157e308},
        {"1.797693134862316e308", HUGE_VAL}, {"9007199254740993", 9007199254740992.0},
        {"1e23", 1e23}, {"1e2x", 100.0}, {"1e+", 1.0}, {".5.", 0.5}, {"-", 0.0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DoubleBits(ReferenceDouble(ReferenceRecognise(c.text))), DoubleBits(c.value)) << c.text;
    }
}

TEST(CoordinateParseDifferentialTest, RandomTextsReadLikeReference) {
    std::mt19937 gen(20240611u);
    int numbers = 0, exponents = 0, infinities = 0, negativeZeros = 0;
    for (int i = 0; i < 200000; ++i) {
        const std::string text = RandomText(gen);
        const Decimal decimal = ReferenceRecognise(text);
        const double reference = ReferenceDouble(decimal);
        const float expected = static_cast<float>(reference);
        const float actual = ParseCoordinate(text);
        ASSERT_EQ(FloatBits(actual), FloatBits(expected))
            << '"' << text << "\": " << actual << " instead of " << expected;
        ASSERT_EQ(MilsToDbu(actual), ReferenceDbu(expected, 2540)) << '"' << text << "\" in mils";
        ASSERT_EQ(MmToDbu(actual), ReferenceDbu(expected, 100000)) << '"' << text << "\" in mm";
#if defined(__GLIBC__)
        if (decimal.found) {
            const long long e = (decimal.exponentNegative ? -decimal.exponent : decimal.exponent) -
                                decimal.fractionDigits;
            const std::string plain = std::string(decimal.negative ? "-" : "") + decimal.digits + "e" +
                                      std::to_string(e);
            ASSERT_EQ(DoubleBits(reference), DoubleBits(std::strtod(plain.c_str(), nullptr))) << plain;
        }
#endif
        numbers += decimal.found ? 1 : 0;
        exponents += decimal.found && decimal.exponent != 0 ? 1 : 0;
        infinities += std::isinf(expected) ? 1 : 0;
        negativeZeros += expected == 0.0f && std::signbit(expected) ? 1 : 0;
    }
    // The generated texts reach every part of the grammar.
    EXPECT_GT(numbers, 100000);
    EXPECT_GT(exponents, 5000);
    EXPECT_GT(infinities, 100);
    EXPECT_GT(negativeZeros, 100);
}

// Every float bit pattern class (subnormal, normal, infinite, NaN) converts
// like the integer reference, in and beyond the DBU range.
TEST(CoordinateParseDifferentialTest, RandomFloatsConvertLikeReference) {
    std::mt19937 gen(7919u);
    for (int i = 0; i < 200000; ++i) {
        uint32_t bits = static_cast<uint32_t>(gen());
        // Half of the values are drawn near the DBU range, where rounding and
        // wrapping happen.
        if (i % 2 == 0) bits = (bits & 0x807FFFFFu) | ((0x7Fu + 10u + gen() % 30u) << 23);
        float value;
        std::memcpy(&value, &bits, sizeof value);
        ASSERT_EQ(MilsToDbu(value), ReferenceDbu(value, 2540)) << value << " mils";
        ASSERT_EQ(MmToDbu(value), ReferenceDbu(value, 100000)) << value << " mm";
    }
}

}  // namespace
