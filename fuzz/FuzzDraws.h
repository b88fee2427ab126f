// The draws the targets make from their input: libFuzzer's own
// FuzzedDataProvider, as clang installs it, in every build (the gcc and
// mingw-w64 replay builds include the one header from the path CMake found
// beside clang, VECTRIM_FUZZED_DATA_PROVIDER), so a seed means the same input
// in a fuzzing run and in every replay.
//
// Where FuzzDrawLog points to a text, each draw adds a line to it: the
// function that drew, the draw's kind (a string, or the number's bytes: u8,
// i32, ...) and what it gave; Note adds a line of the caller's own, such as
// what a pick stood for. fuzz/seeds/make_seeds.py reads the lines to check
// that the seeds it makes are drawn as it meant them.
#pragma once

#include VECTRIM_FUZZED_DATA_PROVIDER

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

inline std::string* FuzzDrawLog = nullptr;

class FuzzDraws {
public:
    FuzzDraws(const uint8_t* data, std::size_t size) : m_data(data, size) {}

    std::size_t remaining_bytes() { return m_data.remaining_bytes(); }

    // The last parameter, left to its default, names the caller in the log.
    template <typename T>
    T ConsumeIntegral(const char* caller = __builtin_FUNCTION()) {
        const T drawn = m_data.ConsumeIntegral<T>();
        if (FuzzDrawLog != nullptr) {
            const char kind = std::is_signed<T>::value ? 'i' : 'u';
            Log(caller, kind + std::to_string(8 * sizeof(T)) + " " + std::to_string(drawn));
        }
        return drawn;
    }

    std::string ConsumeRandomLengthString(std::size_t maxLength, const char* caller = __builtin_FUNCTION()) {
        std::string text = m_data.ConsumeRandomLengthString(maxLength);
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

    // A line "CALLER is WHAT" in the log, for what a draw stood for.
    static void Note(const std::string& what, const char* caller = __builtin_FUNCTION()) {
        if (FuzzDrawLog != nullptr) Log(caller, "is " + what);
    }

private:
    FuzzedDataProvider m_data;

    static void Log(const char* caller, const std::string& draw) {
        *FuzzDrawLog += caller;
        *FuzzDrawLog += " " + draw + "\n";
    }
};
