// Feeds arbitrary bytes to the skin's readers: as a layout through the
// builder (with a callback that builds nested layouts, as the main window's
// does), as the resource index and as a language file. A layout may include
// itself and the files the earlier inputs left. Nothing may crash or grow
// without bound.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "ui/builder.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace fs = std::filesystem;
using namespace ui;

namespace {

struct Skin {
    Skin() {
        const fs::path base =
            fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        folder = base / ("quillon-skin-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        CPaintManagerUI::SetResourcePath(folder.string() + "/");
    }
    ~Skin() {
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    fs::path folder;
};

const Skin& Folder() {
    static const Skin skin;
    return skin;
}

// Builds the layout of a control the builder does not know, as the main window
// builds its panels: "PanelUI" from panel.xml, which the input may be.
struct Callback : IDialogBuilderCallback {
    CPaintManagerUI* pm = nullptr;
    std::unique_ptr<CControlUI> CreateControl(std::string_view tag) override {
        if (!EqualsNoCase(tag, "PanelUI")) {
            return nullptr;
        }
        CDialogBuilder nested;
        return nested.CreateOrNull("panel.xml", this, pm);
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Skin& skin = Folder();
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::ofstream(skin.folder / "panel.xml", std::ios::binary) << text;

    {
        CPaintManagerUI pm;
        Callback callback;
        callback.pm = &pm;
        CDialogBuilder builder;
        // From the file (includes and panels find it again), and as text.
        auto built = builder.Create("panel.xml", &callback, &pm);
        if (built) {
            pm.AttachDialog(std::move(*built));
            pm.LayoutIfNeeded();
        }
        CPaintManagerUI other;
        CDialogBuilder second;
        (void)second.Create("<Window>" + text + "</Window>", &callback, &other);
    }

    CResourceManager* resources = CResourceManager::GetInstance();
    (void)resources->LoadResourceText(text, "res.xml");
    (void)resources->LoadLanguageText(text, "lan.xml");
    resources->Release();
    return 0;
}
