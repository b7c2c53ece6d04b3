#include "app/quillon_main.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include "app/control_registry.h"
#include "app/language_settings.h"
#include "app/main_wnd.h"
#include "app/private_font.h"
#include "app/shutdown_signals.h"
#include "app/sleep_watcher.h"
#include "platform/file_io.h"
#include "platform/message_bus.h"
#include "platform/paths.h"
#include "platform/single_instance.h"
#include "platform/trace.h"
#include "routing/window_messages.h"
#include "ui/menu.h"
#include "ui/paint_manager.h"
#include "ui/resource_manager.h"

namespace app {

namespace {

// The style the main window is created with: a visible pop-up with caption,
// system menu and minimise box, clipping its children and siblings.
constexpr uint32_t kMainWindowStyle = 0x96CA0000u;
constexpr int kMainWindowWidth = 800;
constexpr int kMainWindowHeight = 572;

// The four fonts, loaded in order and removed newest first.
class PrivateFonts {
public:
    PrivateFonts(const std::filesystem::path& folder, IFontRegistry* registry) {
        for (auto& font : m_fonts)
            font = std::make_unique<CPrivateFont>(folder, registry);
    }
    ~PrivateFonts() { Unload(); }
    void Load() {
        for (size_t i = 0; i < m_fonts.size(); ++i)
            m_fonts[i]->Load(kPrivateFontFiles[i]);
    }
    void Unload() {
        for (size_t i = m_fonts.size(); i-- > 0;)
            m_fonts[i]->Unload();
    }

private:
    std::array<std::unique_ptr<CPrivateFont>, std::size(kPrivateFontFiles)> m_fonts;
};

void TellUser(const std::string& what) {
    std::fprintf(stderr, "Quillon: %s\n", what.c_str());
}

// Where the program's own files were looked for, for a message that says
// what to fix.
std::string WhereLooked() {
    if (const char* forced = std::getenv("QUILLON_PROGRAM_DIR"); forced != nullptr && *forced)
        return std::string("the folder QUILLON_PROGRAM_DIR names, ") + forced;
    std::string where;
    for (const std::filesystem::path& folder : platform::SearchedProgramFiles().tried)
        where += (where.empty() ? "" : ", ") + folder.string();
    return where;
}

// Everything after the single-instance check, so that each early return
// still tears down what was set up before it.
int RunFirstInstance(const StartupOptions& options, IUiBackend& backend,
                     const platform::MessageBus* bus) {
    const std::filesystem::path program = platform::ProgramFolder();
    ui::CPaintManagerUI::SetInstancePath(program.string() + "/");
    ui::CPaintManagerUI::SetResourcePath((program / "skin").string() + "/");
    platform::Trace("startup: skin");
    ui::CResourceManager* resources = ui::CResourceManager::GetInstance();
    if (platform::Status index = resources->LoadResource("res.xml"); !index) {
        TellUser("cannot start: the skin is missing or broken (" + index.error().message +
                 "). Looked for " + platform::kProgramFilesMarker + " in " + WhereLooked() +
                 ". Install Quillon again, or run it from its build folder.");
        resources->Release();
        return kExitCannotStart;
    }

    platform::Trace("startup: controls");
    RegisterControlClasses();

    platform::Trace("startup: messages");
    routing::RegisterGuidMessages();

    platform::MessageLoop loop;
    ui::CPaintManagerUI::SetMessageLoop(&loop);
    ui::SetWindowHostFactory(&backend.Hosts());
    backend.Install();

    LanguageSettings language(program / "DefaultData" / "Language.config",
                              platform::SettingsStore());
    MainWndEnvironment env;
    env.desktop = &backend.Desktop();
    env.bus = bus;
    env.language = &language;
    env.startInTray = options.startInTray;
    int exitCode = 0;

    {
        platform::Trace("startup: main window");
        auto window = std::make_unique<CMainWnd>(env);
        // Built hidden: the first activation shows it once, already fitted to
        // its monitor, instead of mapping it, hiding it and showing it again.
        if (window->Create(nullptr, routing::kProductWord, kMainWindowStyle & ~ui::kStyleVisible, 0,
                           0, 0, kMainWindowWidth, kMainWindowHeight)) {
            window->CenterWindow();
            ShutdownSignals signals(loop, window->GetHWND());
            SleepWatcher sleep(loop, window->GetHWND());
            if (options.onWindowCreated)
                options.onWindowCreated(*window);
            platform::Trace("startup: message loop");
            backend.Run(loop);
            platform::Trace("teardown: message loop ended");
        } else {
            TellUser("cannot start: the main window cannot be built from the skin in " +
                     (program / "skin").string() + ": " + window->GetBuildError());
            exitCode = kExitCannotStart;
        }
        if (window->IsWindow())
            window->Close(0);
        window.reset();
        platform::Trace("teardown: main window");
    }

    backend.Uninstall();
    ui::SetWindowHostFactory(nullptr);
    ui::CPaintManagerUI::SetMessageLoop(nullptr);
    resources->Release();
    platform::Trace("teardown: resources");
    return exitCode;
}

}  // namespace

int QuillonMain(const StartupOptions& options) {
    // Before any thread starts, so a stop signal reaches only our watcher.
    ShutdownSignals::Blocked blockedSignals;
    std::unique_ptr<IUiBackend> chosen;
    IUiBackend* backend = options.backend;
    if (backend == nullptr) {
        chosen = ChooseUiBackend();
        backend = chosen.get();
    }

    platform::Trace("startup: fonts");
    PrivateFonts fonts(platform::ProgramFolder(), backend->Fonts());
    fonts.Load();

    if (!routing::RegisterActivationMessage()) {
        fonts.Unload();
        platform::Trace("teardown: fonts");
        return 0;
    }

    platform::Trace("startup: single instance");
    auto endEarly = [&fonts](int code) {
        fonts.Unload();
        platform::Trace("teardown: fonts");
        return code;
    };
    // The lock and the bus live in the runtime folder. Without it the program
    // could not know of another copy, and two copies would drive the same
    // devices: it does not run.
    const platform::Result<std::filesystem::path> runtime = platform::RuntimeFolder();
    if (!runtime) {
        const std::string folder = platform::RuntimeFolderLocation().string();
        TellUser(runtime.error().message + ".\nQuillon keeps its single-instance lock and its " +
                 "message bus in " + folder + ", which must be a folder of your own that " +
                 "nobody else can write to (a copy started with sudo may have left it behind). " +
                 "Remove it, for example with: sudo rm -r '" + folder + "', and start again.");
        return endEarly(kExitCannotStart);
    }

    std::optional<platform::MessageBus> bus;
    if (auto found = platform::MessageBus::ForCurrentUser()) {
        bus = std::move(*found);
    } else {
        platform::Trace("no message bus: " + found.error().message);
        TellUser("the message bus cannot be used (" + found.error().message +
                 "); a second start will not bring this window to the front.");
    }

    platform::Result<std::optional<platform::SingleInstanceLock>> lock =
        platform::SingleInstanceLock::Acquire(*runtime);
    if (!lock) {
        TellUser(lock.error().message +
                 ".\nOnly a lock held by another running copy means that Quillon already runs. "
                 "Remove what is in its place and start again.");
        return endEarly(kExitCannotStart);
    }
    if (!*lock) {
        // Another copy runs: it comes to the front, this one ends.
        platform::Trace("another instance runs; asking it to show its window");
        if (bus)
            bus->Broadcast(routing::Messages().activation.load(), 0, 1);
        return endEarly(0);
    }

    // Saves cut short by a crash leave their temporary files; the only copy
    // that runs clears those of writers that are gone.
    platform::RemoveStaleTempFiles(platform::DataFolder());
    platform::RemoveStaleTempFiles(platform::ConfigFolder());

    const int exitCode = RunFirstInstance(options, *backend, bus ? &*bus : nullptr);

    lock->reset();
    platform::Trace("teardown: single instance");
    fonts.Unload();
    platform::Trace("teardown: fonts");
    return exitCode;
}

}  // namespace app
