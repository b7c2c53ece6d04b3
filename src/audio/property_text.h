#pragma once

// Values travel to the library as one 32-bit number and come back as text.
// Every helper here takes the buffer's size: a library's text is read only up
// to its terminator or the end of the buffer, whichever comes first.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace audio {

// The text in a value buffer: up to its first NUL, never past its end.
std::string_view TextIn(std::span<const char> buffer);

// Writes `text` and a terminator; false (and an empty text) when both do not fit.
bool WriteText(std::span<char> out, std::string_view text);

// The 32-bit set value at the start of a buffer; false when it is too small.
bool WriteInteger(std::span<char> out, int32_t value);
bool WriteFloat(std::span<char> out, float value);
std::optional<int32_t> ReadInteger(std::span<const char> in);
std::optional<float> ReadFloat(std::span<const char> in);

// A decimal integer: optional blanks and sign, then at least one digit; what
// follows the digits is ignored. Nothing when there is no digit or the
// number does not fit 32 bits.
std::optional<int32_t> ParseInteger(std::string_view text);

// A decimal number read as single precision, as the library keeps it.
// Nothing when there is no number or it is not finite.
std::optional<float> ParseFloat(std::string_view text);

// A level 0..100 from a scalar 0.0..1.0: the scalar is taken as the float the
// library holds, scaled in double precision and rounded, so a level written as
// level / 100 reads back as itself (0.53 -> 53, 0.755 -> 75). Clamped to 0..100.
int LevelFromScalar(float scalar);
// The scalar a level 0..100 is written as (clamped first).
float ScalarFromLevel(int level);

// The pieces of a comma list, empty pieces dropped.
std::vector<std::string_view> SplitCommaList(std::string_view text);
// The value of the leading decimal digits of a piece; 0 when there are none
// or they do not fit 32 bits.
uint32_t LeadingDigits(std::string_view piece);

// Text as the libraries write it.
std::string FormatInteger(long value);
// Enough digits to give back the same float (0.53f -> "0.529999971").
std::string FormatFloatExact(float value);
// The shortest text that gives back the same float (0.53f -> "0.53").
std::string FormatFloatShort(float value);
// Hundredths of a dB as a decimal number of dB ("-12.5", "3").
std::string FormatCentiDb(long centiDb);

}  // namespace audio
