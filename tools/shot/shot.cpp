/*
 * Renders a skin layout into a QImage without a display. PrepareSkin points the paint manager at
 * the skin folder, reloads res.xml and an optional language file, and clears the Qt image cache
 * only when the folder changes. Render checks the DPI, prepares the skin, and swaps in a local
 * message loop and the headless host factory until it returns. It then builds a ShotWindow whose
 * CreateControl records each unknown tag and returns a StandInUI, sizes the window, and applies
 * texts and focus, hover and press states before painting. RenderWindow only lays out and paints
 * an existing window at its current size.
 */
#include "shot.h"

#include <QPainter>
#include <algorithm>

#include "platform/message_loop.h"
#include "ui/container.h"
#include "ui/controls.h"
#include "ui/qt/qt_render.h"
#include "ui/resource_manager.h"
#include "ui/window.h"

namespace shot {

namespace {

// A control of the program that this tool does not have: laid out and painted
// as a container, its own attributes accepted and ignored.
class StandInUI : public ui::CContainerUI {
public:
    std::string_view GetClass() const override { return "StandIn"; }
    ui::AttrResult SetAttribute(std::string_view name, std::string_view value) override {
        const ui::AttrResult r = ui::CContainerUI::SetAttribute(name, value);
        // Only Unknown becomes Ok, so the program's own attributes don't stop the build; every
        // other result, errors included, passes through.
        return r == ui::AttrResult::Unknown ? ui::AttrResult::Ok : r;
    }
};

class ShotWindow : public ui::WindowImplBase {
public:
    explicit ShotWindow(std::string layout) : m_layout(std::move(layout)) {}
    std::string GetWindowClassName() const override { return "ShotWindow"; }
    std::string GetSkinFile() override { return m_layout; }
    std::unique_ptr<ui::CControlUI> CreateControl(std::string_view tag) override {
        // Every call records the tag, duplicates included; Render moves this list into
        // Shot.standIns.
        standIns.emplace_back(tag);
        return std::make_unique<StandInUI>();
    }
    std::vector<std::string> standIns;

private:
    std::string m_layout;
};

std::string LanguageFile(const std::string& language) {
    // A name with a dot is taken as a file name as is; "en" becomes "lan_en.xml".
    if (language.find('.') != std::string::npos)
        return language;
    return "lan_" + language + ".xml";
}

}  // namespace

platform::Status PrepareSkin(const std::string& skinDir, const std::string& language) {
    // Holds the folder from the last call, so repeated renders of one skin keep their cached
    // images.
    static std::string preparedDir;
    ui::CPaintManagerUI::SetResourcePath(skinDir);
    auto* res = ui::CResourceManager::GetInstance();
    // Clears the previous skin's resources before res.xml of this folder is loaded.
    res->Release();
    if (auto st = res->LoadResource("res.xml"); !st)
        return st;
    if (!language.empty()) {
        res->SetLanguage(language);
        if (auto st = res->LoadLanguage(LanguageFile(language)); !st)
            return st;
    }
    if (skinDir != preparedDir) {
        ui::qt::ImageCache::Instance().Clear();
        preparedDir = skinDir;
    }
    return {};
}

QImage RenderWindow(ui::WindowImplBase& window) {
    ui::CPaintManagerUI& pm = window.GetPaintManager();
    pm.LayoutIfNeeded();
    const ui::UiSize client = pm.GetClientSize();
    // std::max keeps the image at least 1 x 1 when the client area is empty.
    QImage image(std::max(1, client.cx), std::max(1, client.cy),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(0x11, 0x13, 0x18));
    QPainter painter(&image);
    ui::qt::QtRenderEngine engine;
    engine.Begin(painter, pm.GetScale());
    pm.Paint(engine, ui::UiRect{0, 0, client.cx, client.cy});
    engine.End();
    return image;
}

platform::Result<Shot> Render(const Options& options) {
    if (!ui::CPaintManagerUI::IsValidDPI(options.dpi))
        return platform::Error{"shot: DPI " + std::to_string(options.dpi) +
                               " is not one of 48, 72, 96, 120, 144, 168, 192"};
    if (auto st = PrepareSkin(options.skinDir, options.language); !st)
        return st.error();

    // Windows need a loop to register with; nothing runs on it here.
    platform::MessageLoop loop;
    platform::MessageLoop* previous = ui::CPaintManagerUI::GetMessageLoop();
    ui::CPaintManagerUI::SetMessageLoop(&loop);
    ui::IWindowHostFactory* previousFactory = &ui::GetWindowHostFactory();
    static ui::HeadlessHostFactory headless;
    ui::SetWindowHostFactory(&headless);
    // Its destructor runs on every return below, failed Create included, and puts back the
    // caller's loop and factory.
    struct Restore {
        platform::MessageLoop* loop;
        ui::IWindowHostFactory* factory;
        ~Restore() {
            ui::CPaintManagerUI::SetMessageLoop(loop);
            ui::SetWindowHostFactory(factory);
        }
    } restore{previous, previousFactory};

    // Declared before window, so the window is destroyed while the engine it points to still
    // exists.
    ui::qt::QtRenderEngine engine;
    ShotWindow window(options.layout);
    window.GetPaintManager().SetRenderEngine(&engine);
    if (!window.Create(nullptr, "shot", ui::kStylePopup, 0, 0, 0, 800, 572)) {
        const std::string why =
            window.GetBuildError().empty() ? "the window was not created" : window.GetBuildError();
        return platform::Error{"shot: " + options.layout + ": " + why};
    }
    ui::CPaintManagerUI& pm = window.GetPaintManager();
    const ui::UiSize init = pm.GetInitSize();
    ui::UiSize size = options.size;
    if (size.cx <= 0 || size.cy <= 0)
        size = init.cx > 0 && init.cy > 0 ? init : ui::UiSize{800, 572};
    window.ResizeClient(size.cx, size.cy);
    pm.SetDPI(options.dpi);
    // The 96-DPI size is set first, then resized through pm.Scale once the new DPI is in place.
    window.ResizeClient(pm.Scale(size.cx), pm.Scale(size.cy));
    for (const auto& [name, id] : options.texts) {
        if (ui::CControlUI* c = pm.FindControl(name)) {
            // Names not found are skipped silently; with resource text on, id is used as a
            // language-file text id.
            c->SetResourceText(true);
            c->SetText(id);
        }
    }
    // Positions read by centre are valid only after this layout.
    pm.LayoutIfNeeded();

    auto centre = [&](const std::string& name, ui::UiPoint& pt) {
        ui::CControlUI* c = pm.FindControl(name);
        if (c == nullptr)
            return false;
        const ui::UiRect rc = c->GetPos();
        // Integer midpoint: left 10 and right 21 give 15.
        pt = {(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
        return true;
    };
    ui::UiPoint pt;
    if (!options.focus.empty() && centre(options.focus, pt)) {
        // centre only proves the control exists; pt is not used for focus.
        if (ui::CControlUI* c = pm.FindControl(options.focus))
            pm.SetFocus(c);
    }
    if (!options.hover.empty() && centre(options.hover, pt))
        window.HandleMessage(ui::kMsgMouseMove, 0, ui::MakePointParam(pt));
    if (!options.press.empty() && centre(options.press, pt)) {
        // Moving first gives the control the hover state that a button-down at that point expects.
        window.HandleMessage(ui::kMsgMouseMove, 0, ui::MakePointParam(pt));
        window.HandleMessage(ui::kMsgLButtonDown, 1, ui::MakePointParam(pt));
    }

    const ui::UiSize client = pm.GetClientSize();
    Shot shot;
    shot.image =
        QImage(std::max(1, client.cx), std::max(1, client.cy), QImage::Format_ARGB32_Premultiplied);
    shot.image.fill(QColor(0x11, 0x13, 0x18));
    {
        QPainter painter(&shot.image);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        engine.Begin(painter, pm.GetScale());
        pm.Paint(engine, ui::UiRect{0, 0, client.cx, client.cy});
        engine.End();
    }
    if (!options.press.empty() && centre(options.press, pt))
        window.HandleMessage(ui::kMsgLButtonUp, 0, ui::MakePointParam({-1, -1}));
    // Moved out before Close so the list survives the window.
    shot.standIns = std::move(window.standIns);
    window.Close(0);
    return shot;
}

}  // namespace shot
