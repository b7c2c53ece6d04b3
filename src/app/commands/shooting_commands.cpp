/*
 * Routes the shooting editor's notifications and button clicks to the shooting panel of the
 * current page, which is found by control name; on a page without that panel both handlers return
 * at once. Focus loss saves the bullet, and the gun and bullet options select by the routed
 * number. Import and export go through a file dialog; on failure the error is traced and the user
 * is shown a message. Sending reads the guns on the calling thread, runs the transfer on the
 * device's request queue, and reports through TellSent from the completion callback; the two
 * callbacks share the result.
 */
#include "app/commands/shooting_commands.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "devices/norvalis_usb_device.h"
#include "platform/trace.h"
#include "shooting/shoot_control.h"
#include "shooting/shoot_download.h"
#include "ui/controls.h"
#include "ui/event.h"
#include "ui/file_dialog.h"

namespace commands {

namespace {

using routing::RouteTarget;

// The shooting editor of the page shown; null where it has none.
shooting::CShootControlUI* ShootPanelOf(devices::CNorvalisUSBDevice* device) {
    // A control with that name but of another class also gives null.
    return device != nullptr
               ? dynamic_cast<shooting::CShootControlUI*>(device->Find(shooting::kShootControlName))
               : nullptr;
}

ui::FileDialogRequest ShootDialog(bool save) {
    ui::FileDialogRequest request;
    request.save = save;
    request.filters = {std::string(kShootFilter)};
    request.defaultExtension = "shoot";
    return request;
}

// An option of a group reports being cleared too; only the one chosen counts.
bool Cleared(const routing::Routed& routed) {
    // A notification with no option as its sender counts as not cleared, so buttons and other
    // controls pass this check.
    auto* option =
        routed.notify != nullptr ? dynamic_cast<ui::COptionUI*>(routed.notify->pSender) : nullptr;
    return option != nullptr && !option->IsSelected();
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal
    // instead of throwing.
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

void ShootingCommands::Bind(routing::Router& router) {
    router.Bind(RouteTarget::ShootingEditor, [this](const routing::Routed& r) { OnEditor(r); });
    router.Bind(RouteTarget::ShootingCommand, [this](const routing::Routed& r) { OnButton(r); });
}

void ShootingCommands::Tell(std::string_view key) {
    m_window.ShowMessage(key, true, routing::MessageKind::Notice);
}

void ShootingCommands::OnEditor(const routing::Routed& routed) {
    shooting::CShootControlUI* panel = ShootPanelOf(m_window.CurrentDevice());
    if (panel == nullptr)
        return;
    const std::string_view sender = routed.sender;
    // Focus leaving any editor control saves the bullet, whatever the sender is.
    if (routed.type == ui::notify::kKillFocus) {
        if (platform::Status saved = panel->SaveBullet(); !saved) {
            platform::Trace("shooting: " + saved.error().message);
            Tell(shooting::kSaveFailedText);
        }
    } else if (sender == "bullet_x_check") {
        panel->UpdateXDirectionText();
    } else if (sender == "bullet_y_check") {
        panel->UpdateYDirectionText();
    } else if (Cleared(routed) || routed.number < 0) {
        // Reached for a cleared option or a negative number such as -1, so the gun and bullet
        // branches below get only a chosen, non-negative index; the two direction checks above run
        // either way.
        return;
    } else if (StartsWith(sender, "shoot_gun_op_")) {
        // Choosing a gun also shows its bullet.
        panel->SelectGun(routed.number);
        panel->ShowBullet();
    } else if (StartsWith(sender, "bullet_op_")) {
        panel->SelectBullet(routed.number);
    }
}

void ShootingCommands::OnButton(const routing::Routed& routed) {
    devices::CNorvalisUSBDevice* mouse = m_window.CurrentDevice();
    shooting::CShootControlUI* panel = ShootPanelOf(mouse);
    if (panel == nullptr)
        return;
    const std::string_view sender = routed.sender;
    if (sender == "bullet_selected_prev") {
        panel->SelectPrevBullet();
    } else if (sender == "bullet_selected_next") {
        panel->SelectNextBullet();
    } else if (sender == "shootdate_reset_btn") {
        // Only the gun currently chosen is reset.
        if (platform::Status reset = panel->ResetGun(panel->CurrentGun()); !reset) {
            platform::Trace("shooting: " + reset.error().message);
            Tell(shooting::kResetFailedText);
        }
    } else if (sender == "shootdate_import_btn") {
        const std::optional<std::string> path = m_window.AskFile(ShootDialog(false));
        if (!path || path->empty())
            return;
        if (platform::Status imported = panel->ImportGun(*path); !imported) {
            platform::Trace("shooting: " + imported.error().message);
            Tell(shooting::kImportRefusedText);
        }
    } else if (sender == "shootdate_export_btn") {
        const std::optional<std::string> path = m_window.AskFile(ShootDialog(true));
        if (!path || path->empty())
            return;
        if (platform::Status exported = panel->ExportGun(*path); !exported) {
            platform::Trace("shooting: " + exported.error().message);
            Tell(shooting::kExportFailedText);
        }
    } else if (sender == "shootdate_save_btn") {
        // mouse is not null here, because ShootPanelOf found a panel on it.
        Send(mouse->Model(), *panel);
    }
}

void ShootingCommands::Send(devices::DeviceModel& mouse, shooting::CShootControlUI& panel) {
    // The guns are read here; the mouse takes them on its command queue.
    auto guns = std::make_shared<std::array<Json::Value, shooting::kGunCount>>(
        shooting::ReadGuns(panel.ShootFolder()));
    // The guns and the result are held by shared_ptr so the work and completion lambdas, which can
    // run after Send returns, keep them alive.
    auto sent = std::make_shared<shooting::ShootSendResult>();
    // Without the mouse, BuildShootImage still checks whether the guns fit. True is reported as
    // NotConnected, which is only traced; false is reported as TooLarge, which the user is told
    // about.
    if (!mouse.Attached()) {
        // Nothing goes to a mouse that is not there; too many events is still said.
        sent->outcome = shooting::BuildShootImage(*guns) ? shooting::ShootSend::NotConnected
                                                         : shooting::ShootSend::TooLarge;
        TellSent(*sent);
        return;
    }
    // The completion ignores its int argument and reports from the shared result that the work
    // lambda wrote.
    mouse.Request(
        {devices::RequestKind::Shooting}, devices::Shown::AsWork,
        [guns, sent](transport::CDeviceProtocol& protocol) {
            // The info block is a zeroed buffer passed to SendShootData and not read afterwards.
            std::array<uint8_t, transport::kDeviceInfoBlockSize> info{};
            *sent = shooting::SendShootData(protocol, *guns, info);
            // A failed send gives the request the result's own code, not a fixed one.
            return sent->outcome == shooting::ShootSend::Sent ? transport::rc::kSuccess
                                                              : sent->code;
        },
        [this, sent](int) { TellSent(*sent); });
}

void ShootingCommands::TellSent(const shooting::ShootSendResult& sent) {
    // OutOfReach and Failed show the same message, and only the traced code tells them apart.
    switch (sent.outcome) {
        case shooting::ShootSend::Sent:
            break;
        case shooting::ShootSend::NotConnected:
            // The page of a mouse that is not there: the guns stay on the disk.
            platform::Trace("shooting: no mouse to send the guns to");
            break;
        case shooting::ShootSend::TooLarge:
            Tell(shooting::kTooLargeText);
            break;
        case shooting::ShootSend::OutOfReach:
        case shooting::ShootSend::Failed:
            platform::TraceF("shooting: the guns were not sent (%d)", sent.code);
            Tell(shooting::kSendFailedText);
            break;
    }
}

}  // namespace commands
