/*
 * Runs the modal colour picker. PickColour creates the window, sets its DPI, colour and
 * multi-colour choice, then waits in ShowModal while Notify sends control events, by sender name,
 * to the On handlers. Those handlers keep m_colour, the preview button, the palette and the three
 * channel fields in step, and OnOk takes its answer from the preview. OnWindowInit finds the
 * controls and loads the working option file, falling back to the shipped copy. Each preset or
 * collected-slot change rereads the working file, rewrites only its own part of "coloroptioninfo"
 * and writes the file back.
 */
#include "lighting/colour_picker.h"

#include <charconv>
#include <cstdio>

#include "lighting/light_modes.h"
#include "platform/file_io.h"
#include "platform/json_document.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "profiles/json_file.h"
#include "profiles/profile_paths.h"
#include "routing/window_messages.h"
#include "ui/controls.h"
#include "ui/event.h"

namespace lighting {

namespace {

// Layout names.
constexpr std::string_view kPalette = "Pallet";
constexpr std::string_view kShowButton = "color_show_btn";
// Index i here matches m_channels[i] and the red, green, blue order used by ShowChannels and
// OnChannelEdited.
constexpr std::array<std::string_view, 3> kChannelEdits = {"color_edit_r", "color_edit_g",
                                                           "color_edit_b"};
constexpr std::string_view kMultiOption = "7color";
constexpr std::string_view kMultiLayout = "7color_layout";
// Swatch options are named prefix plus index 0 to 19, such as "color_option_7" or
// "collect_color_option_7"; Notify splits the name back with SplitNumbered.
constexpr std::string_view kPresetPrefix = "color_option_";
constexpr std::string_view kCollectedPrefix = "collect_color_option_";
constexpr std::string_view kOkButton = "okbtn";
constexpr std::string_view kCloseButton = "closebtn";
constexpr std::string_view kLaterButton = "laterbtn";
constexpr std::string_view kMinButton = "minbtn";
constexpr std::string_view kMaxButton = "maxbtn";
constexpr std::string_view kRestoreButton = "restorebtn";
// Not sent by the library's options, which say "selectchanged"; kept for
// check boxes that do.
constexpr std::string_view kCheckClick = "checkclick";
// The preview's look while the multi-colour choice is on.
constexpr std::string_view kMultiColourImage = "common/base1.png";

// Keys of the colour option file.
constexpr const char* kInfoKey = "coloroptioninfo";
// Under kInfoKey the file holds the presets array and its chosen index, and the collected-slots
// array of objects with "color" and "UserData" and its chosen index.
constexpr const char* kPresetsKey = "palletDialogcoloroption";
constexpr const char* kPresetSelectKey = "palletDialogcoloroption_selectitem";
constexpr const char* kCollectedKey = "palletDialogcollectcoloroption";
constexpr const char* kCollectedSelectKey = "palletDialogcollectcoloroption_selectitem";
constexpr const char* kColourKey = "color";
constexpr const char* kUserDataKey = "UserData";
// UserData "1" marks a collected slot that holds a colour; any other value leaves it shown as
// empty.
constexpr std::string_view kFilledSlot = "1";

// Background given to each loaded collected slot before its stored colour is applied, so an
// unfilled slot shows this colour.
constexpr uint32_t kEmptySlotColour = 0xFFFFFFFFu;
constexpr int kMaxChannel = 255;

// A name made of a prefix (up to and including its last "_") and a decimal number.
struct NumberedName {
    std::string_view prefix;
    int number = -1;
};

// Splits at the last underscore, so "collect_color_option_12" gives prefix "collect_color_option_"
// and 12. Gives nothing when there is no underscore, when the name ends in one, or when the tail
// is not entirely a non-negative decimal: "okbtn" and "color_edit_r" give nothing, and so does
// "x_-3".
std::optional<NumberedName> SplitNumbered(std::string_view name) {
    const size_t cut = name.rfind('_');
    if (cut == std::string_view::npos || cut + 1 == name.size())
        return std::nullopt;
    const std::string_view digits = name.substr(cut + 1);
    int number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc() || end != digits.data() + digits.size() || number < 0)
        return std::nullopt;
    return NumberedName{name.substr(0, cut + 1), number};
}

// Guards every index into m_presets and m_collected, which both hold kColourSwatchCount entries.
bool IsSwatchIndex(int n) {
    return n >= 0 && n < kColourSwatchCount;
}

// The member `key` of `parent` as an object (or array), replacing whatever
// else a hand-edited file put there.
Json::Value& ObjectMember(Json::Value& parent, const char* key) {
    Json::Value& member = parent[key];
    if (!member.isObject())
        member = Json::Value(Json::objectValue);
    return member;
}

Json::Value& ArrayMember(Json::Value& parent, const char* key) {
    Json::Value& member = parent[key];
    if (!member.isArray())
        member = Json::Value(Json::arrayValue);
    return member;
}

// Indexing past the end first grows the array with nulls, so writing element 5 of an empty array
// leaves elements 0 to 4 null until they are written.
Json::Value& ObjectElement(Json::Value& array, int index) {
    Json::Value& element = array[static_cast<Json::ArrayIndex>(index)];
    if (!element.isObject())
        element = Json::Value(Json::objectValue);
    return element;
}

// The member `key` of an object read from the file, or null when the value
// is no object or lacks it. Never throws, whatever the file held.
const Json::Value& Member(const Json::Value& object, const char* key) {
    // One shared null is returned by reference, so lookups can chain through missing keys without
    // copying anything.
    static const Json::Value kNull;
    if (!object.isObject())
        return kNull;
    // find is used rather than operator[] because it never adds a member to the object it
    // searches.
    const Json::Value* found = object.find(key, key + std::char_traits<char>::length(key));
    return found != nullptr ? *found : kNull;
}

// Only a value the library reports as an int counts; a string such as "4" gives nothing.
std::optional<int> IntMember(const Json::Value& object, const char* key) {
    const Json::Value& v = Member(object, key);
    if (!v.isInt())
        return std::nullopt;
    return v.asInt();
}

std::optional<std::string> StringMember(const Json::Value& object, const char* key) {
    const Json::Value& v = Member(object, key);
    if (!v.isString())
        return std::nullopt;
    return v.asString();
}

}  // namespace

// The first path is the user's working copy and the second is the shipped copy it is first made
// from.
ColourOptionFiles DefaultColourOptionFiles() {
    const std::string name(kColourOptionFileName);
    return {platform::DataFolder() / name, profiles::DefaultDataFolder() / name};
}

// Zero-padded to eight digits, so 0x1 gives "00000001". The buffer has room for the trailing nul,
// which is dropped.
std::string ColourToHex(uint32_t argb) {
    std::array<char, 9> text{};
    std::snprintf(text.data(), text.size(), "%08X", argb);
    return std::string(text.data(), 8);
}

// The whole text must parse in base 16. "FF0000" gives 0x00FF0000, with alpha 0, while "0xFF",
// "GG" and nine digits give nothing. The length cap keeps every accepted value within 32 bits.
std::optional<uint32_t> ColourFromHex(std::string_view text) {
    if (text.empty() || text.size() > 8)
        return std::nullopt;
    uint32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Examples: " 42abc" gives 42, "300" gives 255, "-5" gives 0, and both "" and "abc" give 0.
int ChannelFromText(std::string_view text) {
    // As a decimal field is read: leading blanks, a sign, the digits up to the
    // first other character; no digits read as 0.
    size_t at = text.find_first_not_of(" \t");
    if (at == std::string_view::npos)
        return 0;
    bool negative = false;
    if (text[at] == '-' || text[at] == '+') {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // Too many digits to hold: a positive number clamps to 255 and a negative one to 0.
    if (ec == std::errc::result_out_of_range)
        return negative ? 0 : kMaxChannel;
    // No digits after the blanks and the sign, as in "abc", gives 0. Any minus sign also gives 0,
    // so "-0" and "-5" both read as 0.
    if (ec != std::errc() || negative)
        return 0;
    (void)end;
    return value > kMaxChannel ? kMaxChannel : static_cast<int>(value);
}

// An invalid DPI is not refused: it falls back to 96 and leaves a trace.
int PickerDpi(int dpi) {
    if (ui::CPaintManagerUI::IsValidDPI(dpi))
        return dpi;
    platform::Trace("SET_WND DPI SET ERROR");
    return 96;
}

CColorSelectWnd::CColorSelectWnd(ColourOptionFiles files) : m_files(std::move(files)) {}

bool CColorSelectWnd::CreatePicker(ui::CWindowWnd* owner) {
    // The layout gives the real size.
    constexpr int kWidth = 800;
    constexpr int kHeight = 572;
    // Placed at 0,0; PickColour centres the window afterwards.
    return Create(owner, kColorSelectWndName, ui::kStylePopup | ui::kStyleVisible,
                  ui::kExStyleToolWindow, 0, 0, kWidth, kHeight);
}

// A control missing from the layout, or one of the wrong type after dynamic_cast, stays null, so
// the handlers check each pointer before using it.
void CColorSelectWnd::FindControls() {
    m_palette = dynamic_cast<ui::CColorPaletteUI*>(FindControl(kPalette));
    m_showButton = FindControl(kShowButton);
    for (size_t i = 0; i < kChannelEdits.size(); ++i)
        m_channels[i] = FindControl(kChannelEdits[i]);
    m_multiOption = dynamic_cast<ui::COptionUI*>(FindControl(kMultiOption));
    m_multiLayout = FindControl(kMultiLayout);
    for (int i = 0; i < kColourSwatchCount; ++i) {
        const std::string n = std::to_string(i);
        m_presets[i] = dynamic_cast<ui::COptionUI*>(FindControl(std::string(kPresetPrefix) + n));
        m_collected[i] =
            dynamic_cast<ui::COptionUI*>(FindControl(std::string(kCollectedPrefix) + n));
    }
}

// Dispatches first on the event type, then on the sender's name compared without case.
void CColorSelectWnd::Notify(ui::TNotifyUI& msg) {
    if (msg.sType == ui::notify::kWindowInit) {
        OnWindowInit();
        return;
    }
    if (msg.pSender == nullptr) {
        ui::WindowImplBase::Notify(msg);
        return;
    }
    const std::string& name = msg.pSender->GetName();
    // Computed once for every event; only swatch names such as "color_option_3" give a prefix and
    // an index used below.
    const std::optional<NumberedName> numbered = SplitNumbered(name);
    auto is = [&name](std::string_view n) { return ui::EqualsNoCase(name, n); };
    auto isEdit = [&name] {
        for (std::string_view e : kChannelEdits) {
            if (ui::EqualsNoCase(name, e))
                return true;
        }
        return false;
    };

    if (msg.sType == ui::notify::kClick) {
        if (is(kOkButton)) {
            OnOk();
        } else if (is(kCloseButton) || is(kLaterButton)) {
            Close(kPickerCancelled);
        } else if (is(kMinButton)) {
            SendMessage(ui::kMsgSysCommand, ui::kScMinimize);
        } else if (is(kMaxButton)) {
            SendMessage(ui::kMsgSysCommand, ui::kScMaximize);
        } else if (is(kRestoreButton)) {
            SendMessage(ui::kMsgSysCommand, ui::kScRestore);
        }
        return;
    }
    // An option only counts once it is selected, so a swatch being switched off does nothing.
    if (msg.sType == ui::notify::kSelectChanged) {
        auto* option = dynamic_cast<ui::COptionUI*>(msg.pSender);
        // The multi-colour option is handled whatever its new state, because OnMultiColourClicked
        // reads that state itself.
        if (is(kMultiOption)) {
            OnMultiColourClicked();
        } else if (option != nullptr && option->IsSelected() && numbered.has_value() &&
                   IsSwatchIndex(numbered->number)) {
            if (ui::EqualsNoCase(numbered->prefix, kPresetPrefix))
                OnPresetSelected(numbered->number);
            else if (ui::EqualsNoCase(numbered->prefix, kCollectedPrefix))
                OnCollectedSelected(numbered->number);
        }
        return;
    }
    if (msg.sType == kCheckClick) {
        if (is(kMultiOption))
            OnMultiColourClicked();
        return;
    }
    // Return in a field takes the value as leaving it does.
    if (msg.sType == ui::notify::kKillFocus || msg.sType == ui::notify::kReturn) {
        if (isEdit())
            OnChannelEdited();
        return;
    }
    if (msg.sType == ui::notify::kColorChanged) {
        if (is(kPalette))
            OnPaletteChanged();
        return;
    }
    // "itemselect" and the rest: nothing to do.
}

intptr_t CColorSelectWnd::HandleCustomMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam,
                                              bool& handled) {
    if (msg == ui::kMsgSysCommand) {
        switch (wParam) {
            case ui::kScClose:
                // Closed from the title bar or the window manager: the same as
                // "closebtn". The picker is a dialog of the program, never a
                // way to end it.
                handled = true;
                Close(kPickerCancelled);
                return 0;
            // Maximising and restoring are done here so the max and restore buttons are swapped
            // only after the show state has changed.
            case ui::kScMaximize:
                handled = true;
                SetShowState(ui::ShowState::Maximized);
                SwapZoomButtons();
                return 0;
            case ui::kScRestore:
                handled = true;
                SetShowState(ui::ShowState::Normal);
                SwapZoomButtons();
                return 0;
            default:
                break;
        }
    } else if (msg == ui::kMsgDpiChanged) {
        handled = true;
        // The new DPI is taken from the low 16 bits of wParam; lParam, when non-zero, points to
        // the rectangle the window is moved to.
        SetDpi(static_cast<int>(wParam & 0xFFFF));
        if (lParam != 0)
            MoveWindow(*reinterpret_cast<const ui::UiRect*>(lParam));
        // Marks the whole control tree for relayout at the new scale.
        if (ui::CControlUI* root = m_pm.GetRoot())
            root->NeedUpdate();
        return 0;
    } else if (msg == routing::kMsgSwitchLanguage) {
        handled = true;
        // A language switch re-lays out the whole tree and repaints the window.
        if (ui::CControlUI* root = m_pm.GetRoot())
            root->NeedUpdate();
        m_pm.Invalidate();
        return 0;
    }
    // Other messages, and system commands not handled above, go to the base class.
    return ui::WindowImplBase::HandleCustomMessage(msg, wParam, lParam, handled);
}

// Shows exactly one of "maxbtn" and "restorebtn", chosen from the state the host reports after the
// change.
void CColorSelectWnd::SwapZoomButtons() {
    const bool zoomed = Host().GetShowState() == ui::ShowState::Maximized;
    if (ui::CControlUI* max = FindControl(kMaxButton))
        max->SetVisible(!zoomed);
    if (ui::CControlUI* restore = FindControl(kRestoreButton))
        restore->SetVisible(zoomed);
}

void CColorSelectWnd::SetDpi(int dpi) {
    // PickerDpi comes first, so an invalid value becomes 96, and it changes nothing when the
    // window is already at 96.
    const int taken = PickerDpi(dpi);
    if (taken == m_pm.GetDPI())
        return;
    // This window alone: the windows behind it keep their scale.
    m_pm.SetDPI(taken);
}

// Clearing the background image lets the plain colour show even after the multi-colour image was
// set; OnWindowInit calls SetMultiColour afterwards, which may put the image back.
void CColorSelectWnd::SetPickerColour(uint32_t argb) {
    if (m_showButton != nullptr) {
        m_showButton->SetBkImage("");
        m_showButton->SetBkColor(argb);
        m_showButton->NeedParentUpdate();
    }
    SelectInPalette(argb);
    m_colour = argb;
    ShowChannels(argb);
}

// Disabling also switches the choice off, so IsMultiColour is false afterwards.
void CColorSelectWnd::EnableMultiColour(bool enable) {
    if (m_multiOption != nullptr)
        m_multiOption->SetEnabled(enable);
    if (m_multiLayout != nullptr)
        m_multiLayout->SetVisible(enable);
    if (!enable)
        SetMultiColour(false);
}

// Sets the flag, the option's check and the preview image together, whereas OnMultiColourClicked
// follows the state the user gave the option.
void CColorSelectWnd::SetMultiColour(bool on) {
    m_multiColour = on;
    if (m_multiOption != nullptr)
        m_multiOption->Selected(on, false);
    if (m_showButton != nullptr)
        m_showButton->SetBkImage(on ? kMultiColourImage : std::string_view());
}

void CColorSelectWnd::ShowChannels(uint32_t argb) {
    const std::array<uint8_t, 3> values = {RedOf(argb), GreenOf(argb), BlueOf(argb)};
    for (size_t i = 0; i < m_channels.size(); ++i) {
        if (m_channels[i] != nullptr)
            m_channels[i]->SetText(std::to_string(values[i]));
    }
}

void CColorSelectWnd::SelectInPalette(uint32_t argb) {
    if (m_palette != nullptr)
        m_palette->SetSelectColor(argb);
}

// Shared tail of the palette, preset and typed-value changes. If the chosen collected slot is
// currently selected, it takes m_colour, is marked filled, loses its border as loaded filled slots
// do, and all slots are saved. The preview then shows m_colour and multi-colour is turned off.
void CColorSelectWnd::ApplyCurrentColour() {
    // A collected slot chosen before the colour keeps the colour.
    if (IsSwatchIndex(m_collectedIndex)) {
        ui::COptionUI* slot = m_collected[m_collectedIndex];
        if (slot != nullptr && slot->IsSelected()) {
            slot->SetBkColor(m_colour);
            slot->SetSelectedBkColor(m_colour);
            slot->Selected(true, false);
            slot->SetUserData(kFilledSlot);
            slot->SetBorderSize(0);
            SaveCollected();
        }
    }
    if (m_showButton != nullptr)
        m_showButton->SetBkColor(m_colour);
    SetMultiColour(false);
}

void CColorSelectWnd::OnPaletteChanged() {
    if (m_palette == nullptr)
        return;
    // The palette already holds the colour, so it is not set back; only the fields are refreshed
    // after the shared tail.
    m_colour = m_palette->GetSelectColor();
    ApplyCurrentColour();
    ShowChannels(m_colour);
}

void CColorSelectWnd::OnPresetSelected(int n) {
    // The index is saved before the swatch is looked up, so the choice is recorded even when that
    // swatch is missing. A preset's colour is its layout background.
    m_presetIndex = n;
    SavePresets();
    if (m_presets[n] == nullptr)
        return;
    m_colour = m_presets[n]->GetBkColor();
    SelectInPalette(m_colour);
    ApplyCurrentColour();
    ShowChannels(m_colour);
}

// A filled slot changes the preview, palette and fields but not m_colour; OnOk reads the colour
// back from the preview. SaveCollected runs here to record the new index.
void CColorSelectWnd::OnCollectedSelected(int n) {
    m_collectedIndex = n;
    ui::COptionUI* slot = m_collected[n];
    // An empty slot only becomes the one the next colour goes to.
    if (slot == nullptr || slot->GetUserData() != kFilledSlot)
        return;
    SaveCollected();
    const uint32_t colour = slot->GetBkColor();
    if (m_showButton != nullptr)
        m_showButton->SetBkColor(colour);
    SetMultiColour(false);
    SelectInPalette(colour);
    ShowChannels(colour);
}

// Each field is read through ChannelFromText and rewritten only when that changes its text, so "
// 42" becomes "42". A missing field counts as 0. The three values then become m_colour and go
// through the shared tail.
void CColorSelectWnd::OnChannelEdited() {
    std::array<uint8_t, 3> values{};
    for (size_t i = 0; i < m_channels.size(); ++i) {
        ui::CControlUI* edit = m_channels[i];
        if (edit == nullptr)
            continue;
        const std::string text = edit->GetText();
        const int value = ChannelFromText(text);
        values[i] = static_cast<uint8_t>(value);
        // The field shows what was taken ("255" for 300, "0" for nothing).
        const std::string shown = std::to_string(value);
        if (shown != text)
            edit->SetText(shown);
    }
    m_colour = Argb(values[0], values[1], values[2]);
    SelectInPalette(m_colour);
    ApplyCurrentColour();
}

// Follows the state the user just gave the option, unlike SetMultiColour, which imposes a state.
void CColorSelectWnd::OnMultiColourClicked() {
    const bool on = m_multiOption != nullptr && m_multiOption->IsSelected();
    m_multiColour = on;
    if (m_showButton != nullptr)
        m_showButton->SetBkImage(on ? kMultiColourImage : std::string_view());
}

void CColorSelectWnd::OnOk() {
    // Without a palette the window closes with kPickerNoPalette and leaves m_colour as it was.
    if (m_palette == nullptr) {
        Close(kPickerNoPalette);
        return;
    }
    // What the preview shows is the answer, also after a collected slot was
    // chosen without touching the palette.
    if (m_showButton != nullptr)
        m_colour = m_showButton->GetBkColor();
    Close(kPickerPicked);
}

// ---- The colour option file

void CColorSelectWnd::OnWindowInit() {
    // Controls must be found before anything below uses them.
    FindControls();
    platform::JsonDocument working = platform::ReadJsonFile(m_files.working);
    Json::Value document;
    if (working.state == platform::JsonState::Parsed && working.value.isObject()) {
        document = std::move(working.value);
    } else {
        // A malformed working file, or one that parsed but holds no object, is renamed aside with
        // ".bad". Any other state of the file leads straight to the shipped copy.
        if (working.state == platform::JsonState::Malformed ||
            working.state == platform::JsonState::Parsed) {
            // What cannot be read is kept beside, not overwritten.
            const auto aside = platform::SetAside(m_files.working, ".bad");
            platform::Trace("picker: " + m_files.working.string() + " is not a colour option file" +
                            (aside ? ", kept as " + aside->string() : std::string()));
        }
        platform::JsonDocument defaults = platform::ReadJsonFile(m_files.defaults);
        if (defaults.state == platform::JsonState::Parsed && defaults.value.isObject()) {
            document = std::move(defaults.value);
            // The shipped options are copied into a new working file, so later saves start from
            // them.
            WriteWorking(document);
        } else {
            // With neither file usable, document stays null; Member then returns null and both
            // loaders leave the layout's swatches as they are.
            platform::Trace("picker: no default colour options in " + m_files.defaults.string());
        }
    }

    // The colour and the multi-colour flag are applied to the controls just found.
    SetPickerColour(m_colour);
    SetMultiColour(m_multiColour);
    const Json::Value& info = Member(document, kInfoKey);
    LoadPresets(info);
    LoadCollected(info);
}

void CColorSelectWnd::LoadPresets(const Json::Value& info) {
    // The swatches keep the layout's colours; the file only remembers them
    // and the choice.
    if (const std::optional<int> selected = IntMember(info, kPresetSelectKey);
        selected.has_value() && IsSwatchIndex(*selected)) {
        // Only an int from 0 to 19 replaces the default index of 4.
        m_presetIndex = *selected;
    }
}

// Reads up to twenty entries. An entry without a string colour, or with invalid hex, leaves its
// slot as the layout made it. A valid entry is first reset to the empty colour and is painted its
// stored colour only when its UserData is "1".
void CColorSelectWnd::LoadCollected(const Json::Value& info) {
    const Json::Value& slots = Member(info, kCollectedKey);
    if (slots.isArray()) {
        const int count = std::min<int>(kColourSwatchCount, static_cast<int>(slots.size()));
        for (int i = 0; i < count; ++i) {
            ui::COptionUI* slot = m_collected[i];
            const Json::Value& entry = slots[static_cast<Json::ArrayIndex>(i)];
            const std::optional<std::string> hex = StringMember(entry, kColourKey);
            if (slot == nullptr || !hex.has_value())
                continue;
            const std::optional<uint32_t> colour = ColourFromHex(*hex);
            if (!colour.has_value())
                continue;
            const std::string userData = StringMember(entry, kUserDataKey).value_or("");
            slot->SetBkColor(kEmptySlotColour);
            slot->SetSelectedBkColor(kEmptySlotColour);
            slot->SetUserData(userData);
            if (userData == kFilledSlot) {
                slot->SetBkColor(*colour);
                slot->SetSelectedBkColor(*colour);
                slot->SetBorderSize(0);
            }
        }
    }
    // If the file records any chosen index for the collected slots, whatever its value, no slot
    // starts selected and m_collectedIndex becomes -1. ApplyCurrentColour then fills nothing until
    // the user picks a slot.
    if (IntMember(info, kCollectedSelectKey).has_value()) {
        m_collectedIndex = -1;
        for (ui::COptionUI* slot : m_collected) {
            if (slot != nullptr)
                slot->Selected(false, false);
        }
    }
}

// The file is reread before each save, so keys the picker never touches are kept.
Json::Value CColorSelectWnd::ReadForUpdate() const {
    platform::JsonDocument doc = platform::ReadJsonFile(m_files.working);
    Json::Value document = doc.state == platform::JsonState::Parsed && doc.value.isObject()
                               ? std::move(doc.value)
                               : Json::Value(Json::objectValue);
    ObjectMember(document, kInfoKey);
    return document;
}

void CColorSelectWnd::WriteWorking(const Json::Value& document) {
    const profiles::CJsonFile json;
    // A failed write is only traced; the controls keep their state, and the next save tries again
    // with a fresh read.
    if (!json.Write(m_files.working, document))
        platform::Trace("picker: cannot write " + m_files.working.string());
}

// Writes each found preset's colour at its own index in the array, then the chosen index.
void CColorSelectWnd::SavePresets() {
    Json::Value document = ReadForUpdate();
    Json::Value& info = ObjectMember(document, kInfoKey);
    Json::Value& presets = ArrayMember(info, kPresetsKey);
    for (int i = 0; i < kColourSwatchCount; ++i) {
        if (m_presets[i] != nullptr)
            ObjectElement(presets, i)[kColourKey] = ColourToHex(m_presets[i]->GetBkColor());
    }
    info[kPresetSelectKey] = m_presetIndex;
    WriteWorking(document);
}

// Writes each found slot's current background and fill marker, so an empty slot stores its empty
// colour, then writes the chosen index.
void CColorSelectWnd::SaveCollected() {
    Json::Value document = ReadForUpdate();
    Json::Value& info = ObjectMember(document, kInfoKey);
    Json::Value& slots = ArrayMember(info, kCollectedKey);
    for (int i = 0; i < kColourSwatchCount; ++i) {
        if (m_collected[i] == nullptr)
            continue;
        Json::Value& entry = ObjectElement(slots, i);
        entry[kColourKey] = ColourToHex(m_collected[i]->GetBkColor());
        entry[kUserDataKey] = m_collected[i]->GetUserData();
    }
    info[kCollectedSelectKey] = m_collectedIndex;
    WriteWorking(document);
}

// Failed creation, and any modal result other than picked or no-palette, give back the colour
// passed in together with kPickerCancelled.
PickedColour PickColour(ui::CWindowWnd* owner, int dpi, uint32_t colour, bool multiColour,
                        ColourOptionFiles files) {
    CColorSelectWnd picker(std::move(files));
    if (!picker.CreatePicker(owner)) {
        platform::Trace("picker: the colour picker could not be created");
        return {kPickerCancelled, colour};
    }
    picker.SetDpi(dpi);
    picker.SetPickerColour(colour);
    picker.EnableMultiColour(multiColour);
    picker.CenterWindow();
    const int result = picker.ShowModal();
    if (result != kPickerPicked && result != kPickerNoPalette)
        return {kPickerCancelled, colour};
    return {result, picker.GetPickedColour()};
}

}  // namespace lighting
