/*
 * Drives the macro editor panel: a name list mirrors the MacroStore index, with each row's text
 * the name and its user data the id, and a step list holds one row per step. A step row keeps its
 * event as compact JSON in its user data, and its delay edit holds the delay; SaveSelectedMacro
 * merges the two and writes them through the store. Store calls come first, and the lists change
 * only when those calls succeed, so the rows keep to the index order, which is the macro number.
 * Reordering a step rebuilds its row. Scrolling after a change first forces a layout through
 * LaidOutStepList, and the scroll timer repeats it later for the selected row.
 */
#include "macros/panel/macro_control.h"

#include <json/writer.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>

#include "macros/macro_steps.h"
#include "platform/json_document.h"
#include "platform/trace.h"
#include "ui/builder.h"
#include "ui/controls.h"
#include "ui/list.h"
#include "ui/paint_manager.h"

namespace macros {

namespace {

// Layout names.
constexpr std::string_view kNameList = "macro_name_list";
constexpr std::string_view kStepList = "macro_action_list";
constexpr std::string_view kNameEdit = "macro_edit_macroname";
// These are switched on and off together, children included, by SetMacroControlsEnabled.
constexpr std::array<std::string_view, 5> kMacroControls = {
    "macro_action_layout", "mouse_move_layout", "macro_btn_export", "macro_btn_name_sub",
    "macro_btn_name_edit"};
constexpr std::string_view kNameTab = "macro_name_tab";
// Disabled while recording, by SetEditingEnabled.
constexpr std::array<std::string_view, 2> kEditTabs = {"macro_tab_macroaction_edit",
                                                       "macro_tab_macrodelay_edit"};
constexpr std::string_view kStartButton = "macro_btn_starredio";
constexpr std::string_view kStopButton = "macro_btn_stopredio";
constexpr std::string_view kFixedDelayCheck = "macro_check_time";
constexpr std::string_view kFixedDelayEdit = "macro_fixed_time_edit";
// Indexed by the move variant, so the order must stay Left, Right, Up, Down, as in MoveDirection.
constexpr std::array<std::string_view, 4> kMoveEdits = {"mouse_x_left_edit", "mouse_x_right_edit",
                                                        "mouse_y_up_edit", "mouse_y_down_edit"};

constexpr int kNameRowHeight = 30;
constexpr std::string_view kNameRowStyle = "macro_name_row_style";
constexpr int kDelayEditHeight = 25;
// The delay edit takes at most six characters; SetNumberRange and LeadingNumber bound the value.
constexpr int kDelayEditChars = 6;
// Single moves keep this many rows below the moved one in view.
constexpr int kRowsKeptAboveWhenUp = 5;
constexpr int kRowsKeptBelowWhenDown = 7;

// A decimal number as an edit holds it: the leading digits; none give 0, and
// more than `limit` is `limit`.
uint32_t LeadingNumber(std::string_view text, uint32_t limit) {
    // For example, "250ms" stops at three digits and gives 250; "abc" has no digits, so from_chars
    // fails with invalid_argument, leaves value at 0 and 0 comes back; twenty nines overflow the
    // uint64_t and give `limit`.
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + digits, value);
    (void)end;
    if (ec == std::errc::result_out_of_range || value > limit)
        return limit;
    return static_cast<uint32_t>(value);
}

// Compact JSON, with no indentation, is what a step row stores as its user data and what
// EventFromText reads back.
std::string EventText(const MacroEvent& event) {
    // Built once: a long macro writes a text for each of its thousands of rows.
    static const Json::StreamWriterBuilder kBuilder = [] {
        Json::StreamWriterBuilder builder;
        builder["indentation"] = "";
        return builder;
    }();
    return Json::writeString(kBuilder, event.ToJson());
}

// An empty user data, text that fails to parse, or JSON that is not an object all yield nothing;
// callers then stop or skip the row.
std::optional<MacroEvent> EventFromText(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    platform::JsonDocument doc = platform::ParseJson(text);
    if (doc.state != platform::JsonState::Parsed || !doc.value.isObject())
        return std::nullopt;
    return MacroEvent::FromJson(doc.value);
}

}  // namespace

// The search covers this control's children through the manager, so it finds nothing until a
// manager is set. The const_cast is there because the manager's lookup takes a non-const root.
ui::CControlUI* CMacroControlUI::Sub(std::string_view name) const {
    return m_manager != nullptr
               ? m_manager->FindSubControlByName(const_cast<CMacroControlUI*>(this), name)
               : nullptr;
}

ui::CListUI* CMacroControlUI::NameList() const {
    // The dynamic_cast yields null when the named control is missing or is not a list, and callers
    // check for that.
    return dynamic_cast<ui::CListUI*>(Sub(kNameList));
}

ui::CListUI* CMacroControlUI::StepList() const {
    return dynamic_cast<ui::CListUI*>(Sub(kStepList));
}

void CMacroControlUI::DoEvent(ui::TEventUI& event) {
    // Killing the timer first makes it fire only once; by then the rows have their places, so the
    // selected row can be scrolled into view.
    if (event.Type == ui::UiEvent::Timer && event.wParam == kScrollTimerId) {
        KillTimer(kScrollTimerId);
        if (ui::CListUI* list = LaidOutStepList(); list != nullptr && list->GetCurSel() >= 0)
            list->EnsureVisible(list->GetCurSel());
        return;
    }
    ui::CHorizontalLayoutUI::DoEvent(event);
}

// ---- The store

void CMacroControlUI::SetMacroFolder(const std::filesystem::path& folder) {
    // A new store replaces any old one, but the name list is not reloaded here; LoadMacroList does
    // that.
    m_store.emplace(folder);
}

void CMacroControlUI::LoadMacroList() {
    if (!m_store.has_value())
        return;
    ui::CListUI* list = NameList();
    // m_names is rebuilt even when the name list control is missing, so it still follows the
    // index.
    m_names.clear();
    if (list != nullptr)
        list->RemoveAll();
    for (const MacroInfo& macro : m_store->List()) {
        m_names.push_back(macro.name);
        if (list == nullptr)
            continue;
        // The id goes into the row's user data, and ShowSelectedMacro later builds the MacroInfo
        // it asks the store for from that.
        list->Add(MakeNameRow(macro.name, macro.id));
    }
    SetMacroControlsEnabled(GetSelectedMacroIndex() >= 0);
}

std::unique_ptr<ui::CControlUI> CMacroControlUI::MakeNameRow(const std::string& name,
                                                             const std::string& id) const {
    auto row = std::make_unique<ui::CListLabelElementUI>();
    // Styles are the manager's: the row knows it before it joins the list.
    row->SetManager(m_manager, nullptr, false);
    row->SetAttribute("style", kNameRowStyle);
    row->SetFixedHeight(kNameRowHeight);
    row->SetText(name);
    row->SetUserData(id);
    return row;
}

int CMacroControlUI::GetSelectedMacroIndex() const {
    const ui::CListUI* list = NameList();
    // This is -1 for an empty list. GetCurSel may also give -1 when nothing is chosen, and callers
    // treat any negative value as no macro.
    if (list == nullptr || list->GetCount() == 0)
        return -1;
    return list->GetCurSel();
}

std::string CMacroControlUI::AddMacro() {
    ui::CListUI* list = NameList();
    // The row count stands in for the store's count, to skip a disk read when the list is full;
    // Add checks the limit again against the index itself.
    if (!m_store.has_value() || list == nullptr ||
        static_cast<size_t>(list->GetCount()) >= kMaxMacros)
        return {};
    const std::optional<MacroInfo> added = m_store->Add();
    if (!added.has_value())
        return {};
    list->Add(MakeNameRow(added->name, added->id));
    // The new macro is selected and shown at once, which enables the step tools and shows its
    // empty step list.
    list->SelectItem(list->GetCount() - 1);
    ShowSelectedMacro();
    return added->name;
}

bool CMacroControlUI::IsFull() const {
    const ui::CListUI* list = NameList();
    return list != nullptr && static_cast<size_t>(list->GetCount()) >= kMaxMacros;
}

std::string CMacroControlUI::ImportMacro(const std::filesystem::path& source) {
    ui::CListUI* list = NameList();
    if (!m_store.has_value() || list == nullptr || source.empty() || IsFull())
        return {};
    // The store makes every check and writes the files; the panel only adds a row for a macro that
    // made it into the index.
    const std::optional<MacroInfo> added = m_store->Import(source);
    if (!added.has_value())
        return {};
    list->Add(MakeNameRow(added->name, added->id));
    list->SelectItem(list->GetCount() - 1);
    ShowSelectedMacro();
    return added->name;
}

platform::Status CMacroControlUI::ExportMacro(const std::filesystem::path& target) const {
    const int index = GetSelectedMacroIndex();
    if (!m_store.has_value() || index < 0 || target.empty())
        return platform::Error{"no macro is chosen"};
    return m_store->Export(static_cast<size_t>(index), target);
}

RenameResult CMacroControlUI::RenameMacro() {
    const int index = GetSelectedMacroIndex();
    if (!m_store.has_value() || index < 0)
        return RenameResult::NoMacro;
    ui::CControlUI* edit = Sub(kNameEdit);
    const std::string name = edit != nullptr ? edit->GetText() : std::string();
    // Blank and taken names are judged by the store against the index, not against the rows shown.
    const RenameResult result = m_store->Rename(static_cast<size_t>(index), name);
    if (result == RenameResult::Renamed) {
        // The row and the edit change only after the index was written, so the panel never shows a
        // name that is not on disk.
        if (ui::CControlUI* row = NameList()->GetItemAt(index))
            row->SetText(name);
        SetNameEdit(name);
    }
    return result;
}

int CMacroControlUI::DeleteMacro() {
    const int index = GetSelectedMacroIndex();
    ui::CListUI* list = NameList();
    if (!m_store.has_value() || index < 0 || list == nullptr)
        return -1;
    // Nothing in the panel changes unless the store removed the macro from its index.
    if (!m_store->Delete(static_cast<size_t>(index)))
        return -1;
    list->RemoveAt(index);
    DeleteAllActions();
    if (list->GetCount() > 0) {
        list->SelectItem(0);
        ShowSelectedMacro();
    } else {
        SetMacroControlsEnabled(false);
        SetNameEdit("");
    }
    // The deleted place comes back so that the caller can move key assignments, as
    // RenumberMacroKeys does; -1 means nothing was deleted.
    return index;
}

void CMacroControlUI::ShowSelectedMacro() {
    const int index = GetSelectedMacroIndex();
    if (index < 0) {
        SetNameEdit(" ");
        DeleteAllActions();
        SetMacroControlsEnabled(false);
        return;
    }
    const ui::CControlUI* row = NameList()->GetItemAt(index);
    // A row without an id leaves the panel as it was.
    if (row == nullptr || row->GetUserData().empty())
        return;
    SetMacroControlsEnabled(true);
    std::vector<MacroEvent> events;
    if (m_store.has_value()) {
        // The row knows the id; the store finds its file (a missing one is empty).
        events = m_store->EventsOf(MacroInfo{row->GetText(), row->GetUserData()});
    }
    ShowSteps(events);
    SetNameEdit(row->GetText());
}

platform::Status CMacroControlUI::SaveSelectedMacro() {
    const int index = GetSelectedMacroIndex();
    // The row's id is checked, but it is the index place, not the id, that tells SaveEvents which
    // macro to write.
    if (!m_store.has_value() || index < 0 || NameList()->GetItemAt(index)->GetUserData().empty())
        return platform::Error{"no macro is chosen"};
    std::vector<MacroEvent> events;
    ui::CListUI* list = StepList();
    const int count = list != nullptr ? list->GetCount() : 0;
    events.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto* row = dynamic_cast<ui::CContainerUI*>(list->GetItemAt(i));
        if (row == nullptr)
            break;
        ui::CControlUI* delay = m_manager->FindSubControlByName(row, kStepDelayName);
        std::string text = delay != nullptr ? delay->GetText() : std::string();
        // An empty delay edit is saved as 0 and shows 0 from then on.
        if (text.empty()) {
            text = "0";
            if (delay != nullptr)
                delay->SetText(text);
        }
        std::optional<MacroEvent> event = EventFromText(row->GetUserData());
        // The loop stops at the first row that is not a container or whose user data does not
        // parse; only the steps before it are saved.
        if (!event.has_value())
            break;
        event->delayMs = static_cast<uint16_t>(LeadingNumber(text, kMaxDelayMs));
        // The row's JSON is refreshed with the delay from the edit, so a row rebuilt from it
        // later, as MoveStep does, shows the same delay.
        row->SetUserData(EventText(*event));
        events.push_back(std::move(*event));
    }
    return m_store->SaveEvents(static_cast<size_t>(index), events);
}

void CMacroControlUI::SetMacroControlsEnabled(bool on) {
    // A control draws itself by its own state, not its layout's: the step
    // tools inside a layout are switched with it, so that nothing looks
    // usable before a macro is chosen.
    const auto enable = [on](auto& self, ui::CControlUI* c) -> void {
        c->SetEnabled(on);
        if (auto* box = dynamic_cast<ui::CContainerUI*>(c)) {
            for (int i = 0; i < box->GetCount(); ++i)
                self(self, box->GetItemAt(i));
        }
    };
    for (std::string_view name : kMacroControls) {
        if (ui::CControlUI* c = Sub(name))
            enable(enable, c);
    }
}

void CMacroControlUI::SetNameEdit(std::string_view text) {
    if (ui::CControlUI* edit = Sub(kNameEdit))
        edit->SetText(text);
}

// ---- Steps

std::unique_ptr<ui::CListContainerElementUI> CMacroControlUI::BuildStepRow(
    const MacroEvent& event) const {
    // The children are added in this order, name, action and delay, and that order is how they
    // appear in the row.
    auto row = std::make_unique<ui::CListContainerElementUI>();
    row->SetName(kStepRowName);
    row->SetFixedHeight(kStepRowHeight);
    auto* name = row->AddNew<ui::CLabelUI>();
    auto* action = row->AddNew<ui::CLabelUI>();
    auto* delay = row->AddNew<ui::CEditUI>();
    // Styles are the manager's: the row knows it before it joins the list.
    row->SetManager(m_manager, nullptr, false);
    const StepLabels labels = LabelsFor(event);
    if (!labels.nameStyle.empty())
        name->SetAttribute("style", labels.nameStyle);
    if (!labels.nameTextId.empty()) {
        name->SetResourceText(true);
        name->SetText(labels.nameTextId);
    }
    // The press and release styles carry their own text.
    action->SetAttribute("style", labels.actionStyle);
    if (!labels.actionText.empty())
        action->SetText(labels.actionText);
    // SaveSelectedMacro and StepAt find the delay edit by this name, so it must stay the same.
    delay->SetName(kStepDelayName);
    delay->SetAttribute("style", kLabelTextStyle);
    delay->SetFixedHeight(kDelayEditHeight);
    delay->SetMaxChar(kDelayEditChars);
    delay->SetNumberOnly(true);
    delay->SetNumberRange(0, kMaxDelayMs);
    // The event's own delay seeds the edit; from then on the edit is what counts when steps are
    // read back.
    delay->SetText(std::to_string(event.delayMs));
    row->SetUserData(EventText(event));
    return row;
}

void CMacroControlUI::InsertStep(int index, const MacroEvent& event) {
    if (ui::CListUI* list = StepList())
        list->AddAt(BuildStepRow(event), index);
}

int CMacroControlUI::StepCount() const {
    const ui::CListUI* list = StepList();
    return list != nullptr ? list->GetCount() : 0;
}

int CMacroControlUI::SelectedStep() const {
    const ui::CListUI* list = StepList();
    return list != nullptr ? list->GetCurSel() : -1;
}

// Returns nothing for an index with no row or for a row whose JSON does not parse.
std::optional<MacroEvent> CMacroControlUI::StepAt(int index) const {
    const ui::CListUI* list = StepList();
    ui::CControlUI* row = list != nullptr ? list->GetItemAt(index) : nullptr;
    if (row == nullptr)
        return std::nullopt;
    std::optional<MacroEvent> event = EventFromText(row->GetUserData());
    if (event.has_value()) {
        // The delay edit overrides the delay stored in the JSON, because users change the edit,
        // not the row's user data.
        if (ui::CControlUI* delay = m_manager->FindSubControlByName(row, kStepDelayName))
            event->delayMs = static_cast<uint16_t>(LeadingNumber(delay->GetText(), kMaxDelayMs));
    }
    return event;
}

void CMacroControlUI::ShowSteps(std::span<const MacroEvent> events) {
    ui::CListUI* list = StepList();
    if (list == nullptr)
        return;
    // The old rows are dropped first, so the list shows exactly `events`, in their order.
    list->RemoveAll();
    for (const MacroEvent& event : events)
        list->Add(BuildStepRow(event));
}

ui::CListUI* CMacroControlUI::LaidOutStepList() const {
    // Scrolling goes by the rows' places, which a change of rows has moved.
    if (m_manager != nullptr)
        m_manager->LayoutIfNeeded();
    return StepList();
}

void CMacroControlUI::MoveStep(int from, int to) {
    ui::CListUI* list = StepList();
    // The caller has already checked that `from` is in range, and StepList is assumed to exist
    // here.
    ui::CControlUI* row = list->GetItemAt(from);
    // The row is built again from its event, as a loaded one is.
    const std::optional<MacroEvent> event = EventFromText(row->GetUserData());
    if (!event.has_value())
        return;
    // The selection is cleared before the row is removed, and set again on the new row.
    list->SelectItem(-1);
    // `to` is a place after the removal. With from 2 and to 3, the row lands behind the row that
    // used to be at 3; with to n-1 it becomes the last row.
    list->Remove(row);
    list->AddAt(BuildStepRow(*event), to);
    list->SelectItem(to);
}

void CMacroControlUI::MoveActionUp() {
    const int s = SelectedStep();
    const int n = StepCount();
    if (s <= 0 || s >= n)
        return;
    // With s 3 of 20 rows, the step moves to 2 and row 8 is scrolled into view; once s+5 reaches
    // n, the list scrolls to the end.
    MoveStep(s, s - 1);
    ui::CListUI* list = LaidOutStepList();
    if (s + kRowsKeptAboveWhenUp < n)
        list->EnsureVisible(s + kRowsKeptAboveWhenUp);
    else
        list->EndDown();
}

void CMacroControlUI::MoveActionDown() {
    const int s = SelectedStep();
    const int n = StepCount();
    // Row n-1 cannot go lower. With s 3 of 20 rows, the step moves to 4 and row 10 is kept in
    // view.
    if (s < 0 || s >= n - 1)
        return;
    MoveStep(s, s + 1);
    ui::CListUI* list = LaidOutStepList();
    if (s + kRowsKeptBelowWhenDown < n)
        list->EnsureVisible(s + kRowsKeptBelowWhenDown);
    else
        list->EndDown();
}

void CMacroControlUI::MoveActionToTop() {
    const int s = SelectedStep();
    // A step already at the top, or no selection at all, leaves the list as it is.
    if (s <= 0 || s >= StepCount())
        return;
    MoveStep(s, 0);
    LaidOutStepList()->HomeUp();
}

void CMacroControlUI::MoveActionToBottom() {
    const int s = SelectedStep();
    const int n = StepCount();
    if (s < 0 || s >= n - 1)
        return;
    // After the removal, n-1 is the end, so the row becomes the last one.
    MoveStep(s, n - 1);
    LaidOutStepList()->EndDown();
}

void CMacroControlUI::DeleteAction() {
    ui::CListUI* list = StepList();
    const int s = SelectedStep();
    if (list == nullptr || s < 0)
        return;
    // The list itself decides what is selected after the row goes.
    list->RemoveAt(s);
}

void CMacroControlUI::DeleteAllActions() {
    if (ui::CListUI* list = StepList())
        list->RemoveAll();
}

void CMacroControlUI::InsertMouseStep(uint32_t message, int variant) {
    ui::CListUI* list = StepList();
    if (list == nullptr)
        return;
    // Button steps need no distance, so the move edits are read only for a move, and only when the
    // variant has an edit.
    int distance = 0;
    if (message == kMsgMouseMoveStep && variant >= 0 &&
        variant < static_cast<int>(kMoveEdits.size())) {
        if (ui::CControlUI* edit = Sub(kMoveEdits[static_cast<size_t>(variant)]))
            distance = static_cast<int>(LeadingNumber(edit->GetText(), UINT32_MAX));
    }
    // Every inserted mouse step gets the fixed delay last taken by ReadFixedDelay.
    const std::optional<MacroEvent> step = MouseStep(message, variant, distance, m_fixedDelay);
    if (!step.has_value())
        return;
    // No selection counts as row 0. With four rows and nothing selected, the step goes in at 1,
    // behind the first row.
    const int s = std::max(SelectedStep(), 0);
    list->SelectItem(-1);
    // Into an empty list the step is the first row, and the one chosen.
    const int at = list->GetCount() == 0 ? 0 : s + 1;
    InsertStep(at, *step);
    list->SelectItem(at, true);
    // The layout is forced first, so the scroll works from the rows' new places.
    LaidOutStepList()->LineDown();
}

// ---- Recording

void CMacroControlUI::SetEditingEnabled(bool on) {
    // Mouse input to the name tab and step list is cut off, but they stay enabled, so they keep
    // their normal look.
    if (auto* tab = dynamic_cast<ui::CContainerUI*>(Sub(kNameTab))) {
        tab->SetMouseEnabled(on);
        tab->SetMouseChildEnabled(on);
    }
    for (std::string_view name : kEditTabs) {
        if (ui::CControlUI* c = Sub(name))
            c->SetEnabled(on);
    }
    if (ui::CListUI* list = StepList()) {
        list->SetMouseEnabled(on);
        list->SetMouseChildEnabled(on);
    }
    // The start button shows while editing is on, and the stop button while it is off, that is
    // while recording.
    if (ui::CControlUI* start = Sub(kStartButton))
        start->SetVisible(on);
    if (ui::CControlUI* stop = Sub(kStopButton))
        stop->SetVisible(!on);
}

bool CMacroControlUI::IsFixedDelayChecked() const {
    const auto* check = dynamic_cast<const ui::COptionUI*>(Sub(kFixedDelayCheck));
    // A missing control, or one that is not an option, reads as unchecked.
    return check != nullptr && check->IsSelected();
}

void CMacroControlUI::ReadFixedDelay() {
    ui::CControlUI* edit = Sub(kFixedDelayEdit);
    if (edit == nullptr)
        return;
    const std::string text = edit->GetText();
    const uint32_t value = LeadingNumber(text, UINT32_MAX);
    // An unchanged value leaves the edit alone, so its text is not rewritten on every read.
    if (value == m_fixedDelay)
        return;
    // The value is clamped to kMaxDelayMs, and the edit is made to show the value actually kept.
    const auto kept = static_cast<uint16_t>(std::min<uint32_t>(value, kMaxDelayMs));
    edit->SetText(std::to_string(kept));
    m_fixedDelay = kept;
}

namespace {

// Gives the builder the class name and a factory, so that a layout naming CMacroControlUI creates
// this panel.
constexpr std::array<ui::ControlClass, 1> kClasses = {{
    {"CMacroControlUI", kMacroControlClass, &ui::CreateControlOf<CMacroControlUI>},
}};

}  // namespace

std::span<const ui::ControlClass> MacroControlClasses() {
    return kClasses;
}

}  // namespace macros
