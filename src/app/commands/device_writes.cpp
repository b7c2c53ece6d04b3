/*
 * Helpers the key and macro commands share: a localised text with one number filled in, and a
 * macro write that reports through the window.
 */
#include "app/commands/device_writes.h"

#include "devices/capabilities.h"
#include "ui/resource_manager.h"

namespace commands {

std::string TextWithNumber(std::string_view id, int number) {
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    std::string text = resources != nullptr ? resources->GetText(id) : std::string(id);
    // Only the first "%d" is replaced: a text "Over by %d" with number 12 gives "Over by 12".
    // Without a resource manager the id itself is the text.
    if (const size_t at = text.find("%d"); at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}

int WriteMacrosTellingUser(routing::IWindowContext& window, devices::IMacroImage& macros) {
    const int result = macros.WriteMacros(macros.GetMacroList(), [&window](int code) {
        if (code != transport::rc::kSuccess)
            window.ShowMessage("message_text_7", true, routing::MessageKind::Notice);
    });
    // Any nonzero result counts as an overflow, and that value is what the message shows.
    if (MacrosOverflowed(result))
        window.ShowMessage(TextWithNumber("message_text_16", result), false,
                           routing::MessageKind::Notice);
    return result;
}

}  // namespace commands
