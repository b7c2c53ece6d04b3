// The macro editor's step vocabulary: the recordable keys, the names and
// looks of a step's labels, and the mouse steps the editor inserts.

#include "macros/macro_steps.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace macros {
namespace {

std::string ReadAll(const std::filesystem::path& path) {
    // A file that fails to open leaves the stream empty, so a missing language file reads as ""
    // and fails the check below.
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A text id as a language file spells it.
std::string XmlEscaped(std::string_view id) {
    // Only < and & are escaped because ids are matched inside id="..." in the raw file text; for
    // example, "a&b" is searched for as "a&amp;b".
    std::string out;
    for (char c : id) {
        if (c == '<')
            out += "&lt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

const MacroKey* KeyNamed(std::string_view textId) {
    // This is a linear search by text id. It returns nullptr when no key has the id, and the
    // callers assert against that.
    for (const MacroKey& key : MacroKeyList()) {
        if (key.textId == textId)
            return &key;
    }
    return nullptr;
}

TEST(MacroKeyList, ModifiersFirstThenKeysByTheirHidUsage) {
    const auto keys = MacroKeyList();
    ASSERT_EQ(keys.size(), 114u);
    // Eight modifiers, one bit each.
    unsigned bits = 0;
    // b & (b − 1) clears the lowest set bit, so the result is 0 only for a single bit (or 0): 0x20
    // & 0x1F is 0, but 0x30 & 0x2F is 0x20. The OR reaching 0xFF then needs every one of the eight
    // bits.
    for (size_t i = 0; i < kModifierKeyCount; ++i) {
        EXPECT_EQ(keys[i].type, 9) << keys[i].textId;
        EXPECT_EQ(keys[i].button & (keys[i].button - 1), 0) << keys[i].textId;
        bits |= keys[i].button;
    }
    EXPECT_EQ(bits, 0xFFu);
    // Letters, digits and function keys sit at the usages the HID keyboard
    // page gives them.
    for (char c = 'A'; c <= 'Z'; ++c) {
        const MacroKey* key = KeyNamed(std::string("keyboard_key_") + c);
        ASSERT_NE(key, nullptr) << c;
        EXPECT_EQ(key->type, 10);
        EXPECT_EQ(key->button, 0x04 + (c - 'A')) << c;
    }
    // "0" comes after "9" here, so 1 is at 0x1E and 0 at 0x27.
    const std::string digits = "1234567890";
    for (size_t i = 0; i < digits.size(); ++i) {
        const MacroKey* key = KeyNamed(std::string("keyboard_key_") + digits[i]);
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->button, 0x1E + i) << digits[i];
    }
    // F1 is at 0x3A and F12 at 0x45.
    for (int f = 1; f <= 12; ++f) {
        const MacroKey* key = KeyNamed("keyboard_key_F" + std::to_string(f));
        ASSERT_NE(key, nullptr);
        EXPECT_EQ(key->button, 0x3A + f - 1) << f;
    }
    // Every key the hook can report is reached (no two share a scan code and
    // extended flag); only the last names steps from files alone.
    std::set<std::pair<int, bool>> reported;
    // Every key after the modifiers is type 10. A pair already in the set makes insert return
    // false in .second, and a key with no scan code is allowed only in the last place.
    for (size_t i = 0; i < keys.size(); ++i) {
        if (i >= kModifierKeyCount) {
            EXPECT_EQ(keys[i].type, 10) << keys[i].textId;
        }
        if (!keys[i].scan.has_value()) {
            EXPECT_EQ(i, keys.size() - 1) << keys[i].textId;
            continue;
        }
        EXPECT_TRUE(reported.insert({*keys[i].scan, keys[i].extended}).second) << keys[i].textId;
    }
}

TEST(MacroKeyList, EveryNameIsInBothLanguages) {
    std::vector<std::string_view> ids;
    for (const MacroKey& key : MacroKeyList())
        ids.push_back(key.textId);
    for (const MouseRow& row : MouseTable())
        ids.push_back(row.textId);
    // Both language files in the skin directory are read as plain text. Every key id and mouse row
    // id must appear there as an id attribute.
    for (const char* file : {"lan_en.xml", "lan_cn.xml"}) {
        const std::string text = ReadAll(std::filesystem::path(QUILLON_SKIN_DIR) / file);
        ASSERT_FALSE(text.empty()) << file;
        for (std::string_view id : ids) {
            EXPECT_NE(text.find("id=\"" + XmlEscaped(id) + "\""), std::string::npos)
                << file << " lacks " << id;
        }
    }
}

// Builds a step with no delay set; the mouse step test sets its own delay.
MacroEvent Step(const char* action, uint8_t type, uint8_t button) {
    MacroEvent e;
    e.action = action;
    e.type = type;
    e.button = button;
    return e;
}

TEST(StepLabels, EachKindOfStepIsNamedAndLooksItsPart) {
    struct Case {
        MacroEvent event;
        std::string_view nameStyle, nameText, actionStyle;
        std::string actionText;
    };
    // "press" counts as up. Button 0x04 names A under type 10 but left Alt under type 9. Mouse
    // button 0x03 has two bits and gets no name. Types 2 and 3 get the text style but neither a
    // name nor a distance, and type 7 gets no name style at all.
    const std::vector<Case> cases = {
        {Step("down", 10, 0x04), kLabelKeyboardStyle, "keyboard_key_A", kLabelDownStyle, ""},
        {Step("up", 10, 0x28), kLabelKeyboardStyle, "keyboard_key_Enter", kLabelUpStyle, ""},
        // Any other action counts as up.
        {Step("press", 10, 0x04), kLabelKeyboardStyle, "keyboard_key_A", kLabelUpStyle, ""},
        // The file-only key has a name too; an unknown usage has none.
        {Step("down", 10, 0x32), kLabelKeyboardStyle, "keyboard_key_K42", kLabelDownStyle, ""},
        {Step("down", 10, 0xEE), kLabelKeyboardStyle, "", kLabelDownStyle, ""},
        // A modifier bit is looked up among the modifiers only (0x04 is
        // left Alt, not the key A).
        {Step("up", 9, 0x20), kLabelKeyboardStyle, "keyboard_key_RShift", kLabelUpStyle, ""},
        {Step("down", 9, 0x04), kLabelKeyboardStyle, "keyboard_key_LAlt", kLabelDownStyle, ""},
        {Step("down", 1, 0x01), kLabelMouseStyle, "mouse_key_left", kLabelDownStyle, ""},
        {Step("up", 1, 0x08), kLabelMouseStyle, "mouse_key_back", kLabelUpStyle, ""},
        {Step("up", 1, 0x10), kLabelMouseStyle, "mouse_key_forward", kLabelUpStyle, ""},
        {Step("up", 1, 0x03), kLabelMouseStyle, "", kLabelUpStyle, ""},
        // Moves show their distance.
        {Step("down", 4, 12), kLabelMouseStyle, "mouse_move_to_left_text", kLabelTextStyle, "12"},
        {Step("up", 4, 0), kLabelMouseStyle, "mouse_move_to_right_text", kLabelTextStyle, "0"},
        {Step("down", 5, 10), kLabelMouseStyle, "mouse_move_to_up_text", kLabelTextStyle, "10"},
        {Step("up", 5, 255), kLabelMouseStyle, "mouse_move_to_down_text", kLabelTextStyle, "255"},
        {Step("down", 2, 3), kLabelMouseStyle, "", kLabelTextStyle, ""},
        {Step("up", 3, 3), kLabelMouseStyle, "", kLabelTextStyle, ""},
        {Step("down", 7, 1), "", "", kLabelDownStyle, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event.action + " type " + std::to_string(c.event.type) + " button " +
                     std::to_string(c.event.button));
        // LabelsFor gives text ids and style names, not translated text.
        const StepLabels labels = LabelsFor(c.event);
        EXPECT_EQ(labels.nameStyle, c.nameStyle);
        EXPECT_EQ(labels.nameTextId, c.nameText);
        EXPECT_EQ(labels.actionStyle, c.actionStyle);
        EXPECT_EQ(labels.actionText, c.actionText);
    }
}

TEST(MouseStep, ButtonsAndMovesBecomeTheirSteps) {
    struct Case {
        uint32_t message;
        int variant;
        int distance;
        std::optional<MacroEvent> step;
    };
    // For a move, variant 0 is a type 4 press, 1 a type 4 release, 2 a type 5 press and 3 a type 5
    // release, with distance 300 kept as 44. Variant 4 or -1 gives no step. For the side buttons,
    // variant 0 gives 0x10, 1 gives 0x08, and 2 gives nothing.
    const std::vector<Case> cases = {
        {0x0201, 0, 0, Step("down", 1, 0x01)}, {0x0202, 0, 0, Step("up", 1, 0x01)},
        {0x0204, 0, 0, Step("down", 1, 0x02)}, {0x0205, 0, 0, Step("up", 1, 0x02)},
        {0x0207, 0, 0, Step("down", 1, 0x04)}, {0x0208, 0, 0, Step("up", 1, 0x04)},
        {0x020B, 0, 0, Step("down", 1, 0x10)}, {0x020C, 0, 0, Step("up", 1, 0x10)},
        {0x020B, 1, 0, Step("down", 1, 0x08)}, {0x020C, 1, 0, Step("up", 1, 0x08)},
        {0x020B, 2, 0, std::nullopt},          {0x0200, 0, 7, Step("down", 4, 7)},
        {0x0200, 1, 7, Step("up", 4, 7)},      {0x0200, 2, 10, Step("down", 5, 10)},
        {0x0200, 3, 255, Step("up", 5, 255)},  {0x0200, 0, 300, Step("down", 4, 44)},
        {0x0200, 4, 1, std::nullopt},          {0x0200, -1, 1, std::nullopt},
        {0x020A, 0, 0, std::nullopt},          {0x0100, 0, 0, std::nullopt},
    };
    // Each case is copied so the expected step can take the delay 50 passed to MouseStep; cases
    // with no step stay nullopt.
    for (Case c : cases) {
        SCOPED_TRACE(std::to_string(c.message) + "/" + std::to_string(c.variant));
        if (c.step.has_value())
            c.step->delayMs = 50;
        EXPECT_EQ(MouseStep(c.message, c.variant, c.distance, 50), c.step);
    }
}

}  // namespace
}  // namespace macros
