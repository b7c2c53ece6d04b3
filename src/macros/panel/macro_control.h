#pragma once

// The macro editor of the keyboard's and the mouse's pages: the device's
// macros by name on one side, the steps of the chosen macro on the other,
// one row per step (its name, whether it presses or releases, and its delay
// in an edit). The panel raises no notifications of its own: the main window
// routes the buttons to the operations below and saves after each edit.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "macros/macro_event.h"
#include "macros/macro_store.h"
#include "ui/builder.h"
#include "ui/container.h"

namespace ui {
class CListUI;
class CListContainerElementUI;
}  // namespace ui

namespace macros {

inline constexpr std::string_view kMacroControlClass = "MacroControl";
// Names of a step row and its delay edit (the main window routes by them).
inline constexpr std::string_view kStepRowName = "macro_action";
inline constexpr std::string_view kStepDelayName = "macro_delay";
// The panel's timer that brings a newly recorded step into view.
inline constexpr uintptr_t kScrollTimerId = 4101;
inline constexpr uint32_t kScrollTimerMs = 50;
inline constexpr uint16_t kDefaultFixedDelayMs = 50;
inline constexpr int kStepRowHeight = 30;

class CMacroControlUI : public ui::CHorizontalLayoutUI {
public:
    std::string_view GetClass() const override { return kMacroControlClass; }
    void DoEvent(ui::TEventUI& event) override;

    // The store.
    void SetMacroFolder(const std::filesystem::path& folder);
    // The name list from "macro.config"; nothing is chosen.
    void LoadMacroList();
    // The names as loaded (later changes are the caller's to follow).
    std::vector<std::string> GetMacroNames() const { return m_names; }
    int GetSelectedMacroIndex() const;
    // A new macro "macro_<n>", chosen and shown; empty when the store is full.
    std::string AddMacro();
    // Renames the chosen macro to the text of the name edit.
    RenameResult RenameMacro();
    // Removes the chosen macro and its file, then shows the first one; its
    // former index, or -1.
    int DeleteMacro();
    // A macro file from elsewhere becomes a new macro, chosen and shown; its
    // name, or empty when the store is full or the file holds no macro.
    std::string ImportMacro(const std::filesystem::path& source);
    // Writes the chosen macro's file to `target`.
    platform::Status ExportMacro(const std::filesystem::path& target) const;
    bool IsFull() const;
    // Shows the chosen macro's steps and name (a single space without one).
    void ShowSelectedMacro();
    // Writes the shown steps, with the delays as their edits hold them (an
    // empty edit becomes "0"), into the chosen macro's event file.
    platform::Status SaveSelectedMacro();

    // Steps.
    int StepCount() const;
    int SelectedStep() const;
    // The step of a row: its event with the delay its edit shows.
    std::optional<MacroEvent> StepAt(int index) const;
    // Shows these steps in place of the list's (as loading a file does).
    void ShowSteps(std::span<const MacroEvent> events);
    void MoveActionUp();
    void MoveActionDown();
    void MoveActionToTop();
    void MoveActionToBottom();
    void DeleteAction();
    void DeleteAllActions();
    // A mouse step after the chosen step, with the fixed delay: a button by
    // its Windows message (X buttons: variant 0 forward, 1 back), or a move
    // (0x0200; variant 0 left, 1 right, 2 up, 3 down) over the distance of
    // its edit.
    void InsertMouseStep(uint32_t message, int variant);

    // Recording.
    void SetEditingEnabled(bool on);
    bool IsFixedDelayChecked() const;
    void ReadFixedDelay();
    uint16_t FixedDelay() const { return m_fixedDelay; }

private:
    ui::CControlUI* Sub(std::string_view name) const;
    ui::CListUI* NameList() const;
    ui::CListUI* StepList() const;
    ui::CListUI* LaidOutStepList() const;
    std::unique_ptr<ui::CListContainerElementUI> BuildStepRow(const MacroEvent& event) const;
    // One row of the macro list, in the skin's style for it.
    std::unique_ptr<ui::CControlUI> MakeNameRow(const std::string& name,
                                                const std::string& id) const;
    void InsertStep(int index, const MacroEvent& event);
    // Takes row `from` out and builds it again at `to`, chosen.
    void MoveStep(int from, int to);
    void SetMacroControlsEnabled(bool on);
    void SetNameEdit(std::string_view text);

    std::optional<MacroStore> m_store;
    std::vector<std::string> m_names;
    uint16_t m_fixedDelay = kDefaultFixedDelayMs;
};

// The panel's class for layouts ("CMacroControlUI", tag "MacroControl").
std::span<const ui::ControlClass> MacroControlClasses();

}  // namespace macros
