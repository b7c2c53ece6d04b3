// The source tree's layers, checked over its #include lines: a folder may
// include only the folders below it, and only ui/qt may include Qt. A device
// kind's folder is its own: the rest of the program reaches a kind through
// the device model and its capabilities, never through the kind's classes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/temp_env.h"

namespace {

namespace fs = std::filesystem;

// Every folder of src/ and what it may include besides itself. The Parts sit
// above the devices and below the shell; they may use each other.
const std::map<std::string, std::set<std::string>>& Layers() {
    static const std::set<std::string> kBelowParts = {
        "routing", "devices",  "keys",     "macros",         "macros/panel", "shooting",
        "windows", "controls", "profiles", "profiles/panel", "transport",    "catalog",
        "ui",      "platform", "audio",    "audio/panels"};
    static const std::set<std::string> kParts = {"app/devicemanager", "app/hook", "app/commands",
                                                 "lighting"};
    static const std::map<std::string, std::set<std::string>> layers = [] {
        std::map<std::string, std::set<std::string>> m = {
            {"catalog", {}},
            {"platform", {}},
            {"ui", {"platform"}},
            {"ui/qt", {"ui", "platform"}},
            {"transport", {"catalog", "platform"}},
            // The headset chip's configuration library: the headset device
            // uses it, so it sits below the devices.
            {"audio", {"platform"}},
            // The headset's audio panels and their handlers: a device page
            // hosts them, so they sit below the devices.
            {"audio/panels", {"audio", "profiles", "catalog", "ui", "platform"}},
            {"sim", {"transport", "catalog", "platform"}},
            {"controls", {"ui", "platform"}},
            {"profiles", {"catalog", "platform"}},
            // The macro files and the macro image: data, like the profiles.
            {"macros", {"profiles", "catalog", "platform"}},
            // The macro editor panel a device page hosts.
            {"macros/panel", {"macros", "profiles", "catalog", "ui", "platform"}},
            // The shooting editor a mouse page hosts, with the image it sends.
            {"shooting", {"macros", "profiles", "transport", "catalog", "ui", "platform"}},
            // The key assignment panel and its code vocabulary: a device page
            // hosts the panel, so it sits below the devices.
            {"keys", {"controls", "profiles", "catalog", "ui", "platform"}},
            // The profile panel a device page hosts.
            {"profiles/panel", {"profiles", "catalog", "ui", "platform"}},
            {"devices",
             {"controls", "profiles", "profiles/panel", "macros", "macros/panel", "keys",
              "shooting", "transport", "catalog", "audio", "audio/panels", "ui", "platform"}},
            {"routing", {"controls", "ui", "platform"}},
            // The message box and the about window: windows of the UI library.
            {"windows", {"ui", "platform"}},
        };
        // Each kind's folder sits on the device base; the mousepad speaks the
        // headset's lighting record, so its model is the headset's.
        std::set<std::string> onDevices = m.at("devices");
        onDevices.insert("devices");
        for (const char* kind : {"devices/keyboard", "devices/mouse", "devices/headset"})
            m[kind] = onDevices;
        onDevices.insert("devices/headset");
        m["devices/mousepad"] = onDevices;
        std::set<std::string> partsAndBelow = kBelowParts;
        partsAndBelow.insert(kParts.begin(), kParts.end());
        for (const std::string& part : kParts)
            m[part] = partsAndBelow;
        m["app"] = partsAndBelow;
        return m;
    }();
    return layers;
}

// The layer a path below src/ belongs to: the longest folder of the table
// that holds it.
std::string LayerOf(const std::string& relative) {
    std::string best;
    for (const auto& [layer, allowed] : Layers()) {
        if (relative.rfind(layer + "/", 0) == 0 && layer.size() > best.size())
            best = layer;
    }
    return best;
}

// What an #include line names: the text between its quotes or angle brackets
// and which of the two it used; nothing for any other line.
struct Include {
    std::string name;
    bool quoted = false;
};
std::optional<Include> IncludeOf(const std::string& line) {
    size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || (line[at] != '"' && line[at] != '<'))
        return std::nullopt;
    const char close = line[at] == '"' ? '"' : '>';
    const size_t end = line.find(close, at + 1);
    if (end == std::string::npos)
        return std::nullopt;
    return Include{line.substr(at + 1, end - at - 1), close == '"'};
}

// One line per include that breaks the layers.
std::vector<std::string> Violations(const fs::path& src) {
    // The one file that plugs the Qt backend into the program.
    const std::set<std::string> qtBridges = {"app/desktop_backend_qt.cpp"};
    // The one file that makes each kind's light renderer (the keyboard's
    // lives with the lighting Part, the mouse's with the mouse).
    const std::set<std::string> kindBridges = {"app/devicemanager/light_renderers.cpp"};
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const std::string file = fs::relative(entry.path(), src).generic_string();
        const std::string layer = LayerOf(file);
        if (layer.empty()) {
            found.push_back(file + ": in no layer");
            continue;
        }
        std::ifstream in(entry.path());
        std::string line;
        int number = 0;
        while (std::getline(in, line)) {
            ++number;
            const std::string where = file + ":" + std::to_string(number) + ": ";
            const std::optional<Include> include = IncludeOf(line);
            if (!include)
                continue;
            // <QWidget>, <QtCore/QString>.
            const std::string& name = include->name;
            const bool isQt =
                !include->quoted && name.size() > 1 && name[0] == 'Q' &&
                (std::isupper(static_cast<unsigned char>(name[1])) != 0 || name[1] == 't');
            if (isQt && layer != "ui/qt" && !qtBridges.count(file))
                found.push_back(where + "Qt outside ui/qt");
            if (!include->quoted)
                continue;
            const std::string& included = include->name;
            if (included.find('/') == std::string::npos)
                continue;  // a header beside the file
            const std::string target = LayerOf(included);
            if (target.empty()) {
                found.push_back(where + included + " is in no layer");
                continue;
            }
            if (target == layer)
                continue;
            if (qtBridges.count(file) && target == "ui/qt")
                continue;
            if (kindBridges.count(file) && target.rfind("devices/", 0) == 0)
                continue;
            if (!Layers().at(layer).count(target))
                found.push_back(where + layer + " includes " + included);
        }
    }
    return found;
}

TEST(IncludeLayers, TheSourceTreeKeepsItsLayers) {
    const std::vector<std::string> found = Violations(QUILLON_SOURCE_DIR);
    for (const std::string& v : found)
        ADD_FAILURE() << v;
}

TEST(IncludeLayers, AnUpwardIncludeIsFound) {
    testsupport::TempDir tree;
    auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((tree.Path() / file).parent_path());
        std::ofstream(tree.Path() / file) << text;
    };
    write("platform/a.h", "#pragma once\n");
    write("devices/d.h", "#include \"platform/a.h\"\n#include \"devices/other.h\"\n");
    write("devices/d.cpp", "#include <vector>\n#include \"app/devicemanager/x.h\"\n");
    write("devices/mouse/m.cpp", "#include \"devices/d.h\"\n#include \"devices/keyboard/k.h\"\n");
    write("devices/mousepad/p.cpp", "#include \"devices/headset/h.h\"\n");
    write("transport/t.cpp", "#include \"devices/d.h\"\n");
    write("controls/c.cpp", "#include <QWidget>\n#include <QtCore/QString>\n#include <queue>\n");
    write("app/main.cpp", "#include \"lighting/l.h\"\n#include \"ui/qt/host.h\"\n");
    write("lighting/l.cpp",
          "#include \"app/devicemanager/x.h\"\n#include \"app/main_wnd.h\"\n"
          "#include \"devices/mouse/m.h\"\n");
    write("stray/s.cpp", "\n");
    const std::vector<std::string> expected = {
        "app/main.cpp:2: app includes ui/qt/host.h",
        "controls/c.cpp:1: Qt outside ui/qt",
        "controls/c.cpp:2: Qt outside ui/qt",
        "devices/d.cpp:2: devices includes app/devicemanager/x.h",
        "devices/mouse/m.cpp:2: devices/mouse includes devices/keyboard/k.h",
        "lighting/l.cpp:2: lighting includes app/main_wnd.h",
        "lighting/l.cpp:3: lighting includes devices/mouse/m.h",
        "stray/s.cpp: in no layer",
        "transport/t.cpp:1: transport includes devices/d.h",
    };
    std::vector<std::string> found = Violations(tree.Path());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
}

}  // namespace
