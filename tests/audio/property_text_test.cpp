/*
 * Checks the text conversions used for mixer property values. Volume levels 0..100 map to a float
 * scalar and back. Floats and 32-bit integers parse from text with range checks, comma lists split
 * into pieces, and unsigned leading digits are read. Text is bounded by fixed-size buffers when
 * read and when written. Each case names its input text, so a parser change shows up as a specific
 * failing string.
 */
#include "audio/property_text.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <string>

namespace {

using namespace audio;

// Each level 0..100 becomes a scalar and is written three ways: FormatFloatExact, std::to_string's
// six decimals (0.53F gives "0.530000"), and level/100 as a double. Each text is parsed and mapped
// back, and every form must return the starting level, so LevelFromScalar has to absorb the
// rounding each form adds.
TEST(PropertyText, EveryLevelReadsBackAsItself) {
    for (int level = 0; level <= 100; ++level) {
        const float written = ScalarFromLevel(level);
        // However many digits the library writes the float with.
        for (const std::string& text :
             {FormatFloatExact(written), std::to_string(written), std::to_string(level / 100.0)}) {
            const std::optional<float> read = ParseFloat(text);
            ASSERT_TRUE(read) << text;
            EXPECT_EQ(LevelFromScalar(*read), level) << text;
        }
    }
}

// "0.529999971" giving 53 and "0.755" giving 75 show that the level is rounded to nearest rather
// than truncated. Out-of-range scalars clamp: "1.5" and "3.4e38" give 100, "-0.25" gives 0. A
// leading space and a '+' are accepted, and "1e99" is refused because it overflows a float.
TEST(PropertyText, LevelsFromScalarTexts) {
    struct Case {
        const char* text;
        int level;
    };
    const Case cases[] = {
        {"0.755", 75},  // the float nearest 0.755 is just below it
        {"0.53", 53},  {"0.529999971", 53}, {"0.005", 0}, {"1", 100},   {"1.5", 100},
        {"-0.25", 0},  {" 0.25", 25},       {"+0.5", 50}, {"1e-1", 10}, {"3.4e38", 100},
    };
    for (const Case& c : cases) {
        const std::optional<float> v = ParseFloat(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(LevelFromScalar(*v), c.level) << c.text;
    }
    for (const char* bad : {"", "abc", "nan", "inf", "-", "1e99"})
        EXPECT_FALSE(ParseFloat(bad)) << bad;
    // NaN maps to level 0, and ScalarFromLevel clamps 150 to 1 and -3 to 0.
    EXPECT_EQ(LevelFromScalar(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(ScalarFromLevel(150), 1.0F);
    EXPECT_EQ(ScalarFromLevel(-3), 0.0F);
}

// ParseInteger allows leading space, a sign and trailing junk ("7abc" gives 7). It needs at least
// one digit and refuses anything outside int32: "2147483648" is one past the maximum. The minimum
// is spelled -2147483647 - 1 because 2147483648 alone is not an int literal.
TEST(PropertyText, IntegersNeedADigitAndFitThirtyTwoBits) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {" -3", -3},
        {"+4", 4},
        {"7abc", 7},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseInteger(c.text), c.value) << c.text;
}

// LeadingDigits gives 0 when the text does not start with a digit (a space counts) or when the
// value passes 4294967295. SplitCommaList drops empty pieces: "1,,2,3,4,5,6" yields six pieces
// with "2" second, ",,," yields none, and a trailing comma adds nothing.
TEST(PropertyText, FeatureWordsAreLeadingDigitsOrZero) {
    EXPECT_EQ(LeadingDigits("131072"), 131072U);
    EXPECT_EQ(LeadingDigits("5x"), 5U);
    EXPECT_EQ(LeadingDigits("x5"), 0U);
    EXPECT_EQ(LeadingDigits(" 5"), 0U);
    EXPECT_EQ(LeadingDigits("4294967295"), 4294967295U);
    EXPECT_EQ(LeadingDigits("4294967296"), 0U);
    EXPECT_EQ(LeadingDigits("99999999999999999999"), 0U);

    EXPECT_EQ(SplitCommaList("131072,0,0,0,5,0,9").size(), 7U);
    const auto pieces = SplitCommaList("1,,2,3,4,5,6");
    ASSERT_EQ(pieces.size(), 6U);
    EXPECT_EQ(pieces[1], "2");
    EXPECT_TRUE(SplitCommaList(",,,").empty());
    EXPECT_EQ(SplitCommaList("7,").size(), 1U);
}

TEST(PropertyText, TextStaysInsideItsBuffer) {
    // An unterminated answer ends at the buffer's end, not at the next NUL in memory.
    std::array<char, 8> memory = {'1', '2', '3', '4', '5', '6', '7', '\0'};
    EXPECT_EQ(TextIn(std::span<const char>(memory.data(), 3)), "123");
    EXPECT_EQ(TextIn(std::span<const char>(memory.data(), 0)), "");
    memory[2] = '\0';
    EXPECT_EQ(TextIn(memory), "12");

    // WriteText needs room for the terminator: four bytes hold "123" but not "1234", and an empty
    // span cannot even hold "".
    std::array<char, 4> out{'x', 'x', 'x', 'x'};
    EXPECT_TRUE(WriteText(out, "123"));
    EXPECT_EQ(std::string(out.data()), "123");
    EXPECT_FALSE(WriteText(out, "1234"));  // no room for the terminator
    // A failed write leaves an empty string rather than the old bytes.
    EXPECT_EQ(out[0], '\0');
    EXPECT_FALSE(WriteText(std::span<char>(), ""));

    std::array<char, 3> small{};
    // Three bytes are refused for an integer even though "1" plus its terminator would fit. Four
    // bytes are enough for a float and an integer round trip.
    EXPECT_FALSE(WriteInteger(small, 1));
    EXPECT_FALSE(ReadFloat(small));
    std::array<char, 4> four{};
    ASSERT_TRUE(WriteFloat(four, 0.75F));
    EXPECT_EQ(ReadFloat(four), 0.75F);
    ASSERT_TRUE(WriteInteger(four, -7));
    EXPECT_EQ(ReadInteger(four), -7);
}

// FormatCentiDb prints hundredths with trailing zeros dropped (300 gives "3", -1250 gives "-12.5")
// and keeps the sign when the whole part is zero (-5 gives "-0.05"). FormatFloatExact prints
// enough digits to read the same float back.
TEST(PropertyText, DecibelsInHundredths) {
    EXPECT_EQ(FormatCentiDb(-1250), "-12.5");
    EXPECT_EQ(FormatCentiDb(300), "3");
    EXPECT_EQ(FormatCentiDb(-5), "-0.05");
    EXPECT_EQ(FormatCentiDb(1234), "12.34");
    EXPECT_EQ(FormatCentiDb(0), "0");
    EXPECT_EQ(FormatFloatExact(0.53F), "0.529999971");
    EXPECT_EQ(FormatFloatExact(0.75F), "0.75");
}

}  // namespace
