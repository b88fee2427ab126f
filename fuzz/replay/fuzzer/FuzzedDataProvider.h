// The replay builds' stand-in for libFuzzer's FuzzedDataProvider, for a
// compiler that has none (gcc, mingw-w64): the draws the targets make, taking
// the same bytes in the same way, so a seed means the same input in every
// build. Numbers come from the end of the data, most significant byte last
// taken; strings from the front, where a backslash followed by any other
// byte ends the string and two backslashes give one. With the data used up a
// number is its type's minimum, a string empty. The fuzz build uses
// libFuzzer's own class; replay_provider_tests checks that both agree.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

class FuzzedDataProvider {
public:
    FuzzedDataProvider(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t remaining_bytes() const { return m_size; }

    template <typename T>
    T ConsumeIntegral() {
        return ConsumeIntegralInRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    }

    // As many bytes as the range's span needs (fewer once the data is used
    // up), taken from the end, reduced modulo the span's size.
    template <typename T>
    T ConsumeIntegralInRange(T min, T max) {
        static_assert(std::is_integral<T>::value && sizeof(T) <= sizeof(uint64_t), "an integer type");
        const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
        uint64_t value = 0;
        for (std::size_t bits = 0; bits < 8 * sizeof(T) && (span >> bits) > 0 && m_size != 0; bits += 8) {
            value = (value << 8) | m_data[m_size - 1];
            --m_size;
        }
        if (span != std::numeric_limits<uint64_t>::max()) value %= span + 1;
        return static_cast<T>(static_cast<uint64_t>(min) + value);
    }

    std::string ConsumeRandomLengthString(std::size_t maxLength) {
        std::string text;
        for (std::size_t i = 0; i < maxLength && m_size != 0; ++i) {
            char next = static_cast<char>(Take());
            if (next == '\\' && m_size != 0) {
                next = static_cast<char>(Take());
                if (next != '\\') break;
            }
            text += next;
        }
        return text;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;

    uint8_t Take() {
        --m_size;
        return *m_data++;
    }
};
