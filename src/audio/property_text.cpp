/*
 * Moves values between the library's raw value buffers and text: 32-bit numbers are copied in host
 * byte order, text is bounded by its buffer, and the parsers, level scaling and formatters produce
 * the texts the library exchanges.
 */
#include "property_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace audio {

std::string_view TextIn(std::span<const char> buffer) {
    // Without a NUL the whole buffer is the text.
    const auto end = std::find(buffer.begin(), buffer.end(), '\0');
    return {buffer.data(), static_cast<size_t>(end - buffer.begin())};
}

bool WriteText(std::span<char> out, std::string_view text) {
    if (out.empty())
        return false;
    // The terminator needs one byte, so a 4-byte buffer takes at most 3 characters; on overflow
    // the buffer holds an empty text rather than a truncated one.
    if (text.size() >= out.size()) {
        out[0] = '\0';
        return false;
    }
    std::memcpy(out.data(), text.data(), text.size());
    out[text.size()] = '\0';
    return true;
}

bool WriteInteger(std::span<char> out, int32_t value) {
    if (out.size() < sizeof value)
        return false;
    // The bytes are copied as they lie in memory; any bytes past the first four are left
    // untouched.
    std::memcpy(out.data(), &value, sizeof value);
    return true;
}

bool WriteFloat(std::span<char> out, float value) {
    if (out.size() < sizeof value)
        return false;
    std::memcpy(out.data(), &value, sizeof value);
    return true;
}

std::optional<int32_t> ReadInteger(std::span<const char> in) {
    int32_t value = 0;
    if (in.size() < sizeof value)
        return std::nullopt;
    std::memcpy(&value, in.data(), sizeof value);
    return value;
}

std::optional<float> ReadFloat(std::span<const char> in) {
    float value = 0;
    if (in.size() < sizeof value)
        return std::nullopt;
    std::memcpy(&value, in.data(), sizeof value);
    return value;
}

namespace {

std::string_view SkipBlanks(std::string_view text) {
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
        ++at;
    return text.substr(at);
}

}  // namespace

std::optional<int32_t> ParseInteger(std::string_view text) {
    text = SkipBlanks(text);
    // from_chars accepts a '-' but no '+', so one '+' is dropped first.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An out-of-range number sets ec, so "3000000000" gives nothing rather than a wrapped value.
    if (ec != std::errc() || end == text.data())
        return std::nullopt;
    return value;
}

std::optional<float> ParseFloat(std::string_view text) {
    text = SkipBlanks(text);
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    float value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also reads "inf" and "nan", which the finiteness test turns away.
    if (ec != std::errc() || end == text.data() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

int LevelFromScalar(float scalar) {
    if (!std::isfinite(scalar))
        return 0;
    // Example: 0.53f is 0.52999997 as a float; times 100 in double it is 52.999997, which rounds
    // to 53.
    const double level = std::round(static_cast<double>(scalar) * 100.0);
    return static_cast<int>(std::clamp(level, 0.0, 100.0));
}

float ScalarFromLevel(int level) {
    // A level of 150 is clamped to 100 first and gives 1.0; -7 gives 0.0.
    return static_cast<float>(std::clamp(level, 0, 100)) / 100.0F;
}

std::vector<std::string_view> SplitCommaList(std::string_view text) {
    std::vector<std::string_view> pieces;
    // "1,,2," yields "1" and "2"; the pieces point into text, which must outlive them.
    while (!text.empty()) {
        const size_t comma = text.find(',');
        const std::string_view piece = text.substr(0, comma);
        if (!piece.empty())
            pieces.push_back(piece);
        if (comma == std::string_view::npos)
            break;
        text.remove_prefix(comma + 1);
    }
    return pieces;
}

uint32_t LeadingDigits(std::string_view piece) {
    uint32_t value = 0;
    for (const char c : piece) {
        if (c < '0' || c > '9')
            break;
        const auto digit = static_cast<uint32_t>(c - '0');
        // Checked before multiplying: "4294967295" fits, "4294967296" makes this true and gives 0;
        // "12ab" stops at 'a' and gives 12.
        if (value > (std::numeric_limits<uint32_t>::max() - digit) / 10)
            return 0;
        value = value * 10 + digit;
    }
    return value;
}

std::string FormatInteger(long value) {
    return std::to_string(value);
}

std::string FormatFloatExact(float value) {
    char text[32];
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string FormatFloatShort(float value) {
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string FormatCentiDb(long centiDb) {
    std::string text = centiDb < 0 ? "-" : "";
    // The magnitude is taken in unsigned arithmetic so the most negative long does not overflow on
    // negation.
    const unsigned long magnitude = centiDb < 0 ? 0UL - static_cast<unsigned long>(centiDb)
                                                : static_cast<unsigned long>(centiDb);
    text += std::to_string(magnitude / 100);
    const unsigned long hundredths = magnitude % 100;
    // Trailing zeros are dropped: -1250 gives "-12.5", 305 gives "3.05", 300 gives "3", -5 gives
    // "-0.05".
    if (hundredths != 0) {
        text += '.';
        text += static_cast<char>('0' + hundredths / 10);
        if (hundredths % 10 != 0)
            text += static_cast<char>('0' + hundredths % 10);
    }
    return text;
}

}  // namespace audio
