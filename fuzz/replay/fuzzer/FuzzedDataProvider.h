// The replay builds' stand-in for libFuzzer's FuzzedDataProvider, for a
// compiler that has none (gcc, mingw-w64): the draws the targets make, taking
// the same bytes in the same way, so a seed means the same input in every
// build. Numbers come from the end of the data, the first byte taken the
// most significant; strings from the front, where a backslash followed by
// any other byte ends the string and two backslashes give one. With the data used up a
// number is its type's minimum, a string empty. The fuzz build uses
// libFuzzer's own class; replay_provider_tests checks that both agree.
//
// Where FuzzDrawLog points to a text, each draw adds a line to it: the
// function that drew, the draw's kind (a string, or the number's bytes: u8,
// i32, ...) and what it gave. fuzz/seeds/make_seeds.py reads it to check
// that the seeds it makes are drawn as it meant them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

inline std::string* FuzzDrawLog = nullptr;

class FuzzedDataProvider {
public:
    FuzzedDataProvider(const uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}

    std::size_t remaining_bytes() const { return m_size; }

    // The last parameter, left to its default, names the caller in the log.
    template <typename T>
    T ConsumeIntegral(const char* caller = __builtin_FUNCTION()) {
        return ConsumeIntegralInRange(std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), caller);
    }

    // As many bytes as the range's span needs (fewer once the data is used
    // up), taken from the end, reduced modulo the span's size.
    template <typename T>
    T ConsumeIntegralInRange(T min, T max, const char* caller = __builtin_FUNCTION()) {
        static_assert(std::is_integral<T>::value && sizeof(T) <= sizeof(uint64_t), "an integer type");
        const uint64_t span = static_cast<uint64_t>(max) - static_cast<uint64_t>(min);
        uint64_t value = 0;
        for (std::size_t bits = 0; bits < 8 * sizeof(T) && (span >> bits) > 0 && m_size != 0; bits += 8) {
            value = (value << 8) | m_data[m_size - 1];
            --m_size;
        }
        if (span != std::numeric_limits<uint64_t>::max()) value %= span + 1;
        const T drawn = static_cast<T>(static_cast<uint64_t>(min) + value);
        if (FuzzDrawLog != nullptr) {
            const char kind = std::is_signed<T>::value ? 'i' : 'u';
            Log(caller, kind + std::to_string(8 * sizeof(T)) + " " + std::to_string(drawn));
        }
        return drawn;
    }

    std::string ConsumeRandomLengthString(std::size_t maxLength, const char* caller = __builtin_FUNCTION()) {
        std::string text;
        for (std::size_t i = 0; i < maxLength && m_size != 0; ++i) {
            char next = static_cast<char>(Take());
            if (next == '\\' && m_size != 0) {
                next = static_cast<char>(Take());
                if (next != '\\') break;
            }
            text += next;
        }
        if (FuzzDrawLog != nullptr) {
            std::string shown;  // printable ASCII as it is, other bytes as \xNN
            for (unsigned char c : text) {
                static const char hex[] = "0123456789abcdef";
                if (c >= 0x20 && c < 0x7F && c != '\\') shown += static_cast<char>(c);
                else shown += std::string("\\x") + hex[c >> 4] + hex[c & 15];
            }
            Log(caller, "string " + shown);
        }
        return text;
    }

private:
    const uint8_t* m_data;
    std::size_t m_size;

    static void Log(const char* caller, const std::string& draw) {
        *FuzzDrawLog += caller;
        *FuzzDrawLog += " " + draw + "\n";
    }

    uint8_t Take() {
        --m_size;
        return *m_data++;
    }
};
