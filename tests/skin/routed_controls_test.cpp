// Every control the window routes has a place in a layout of the skin, so
// that the user can reach it; a route kept for a Part not built yet is named
// here with that Part's control, and leaves the list once its layout has it.
#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "routing/route_table.h"

namespace {

namespace fs = std::filesystem;

// The names of every control in the skin's layouts (not the language files).
std::set<std::string> LayoutNames() {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(QUILLON_SKIN_DIR)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".xml" ||
            path.filename().string().rfind("lan_", 0) == 0)
            continue;
        pugi::xml_document doc;
        if (!doc.load_file(path.c_str()))
            continue;
        for (pugi::xpath_node found : doc.select_nodes("//*[@name]"))
            names.insert(found.node().attribute("name").value());
    }
    return names;
}

bool Placed(const std::set<std::string>& names, const routing::NotifyRoute& route) {
    if (route.match != routing::SenderMatch::Numbered)
        return names.count(std::string(route.sender)) == 1;
    const std::string prefix(route.sender);
    for (auto it = names.lower_bound(prefix); it != names.end() && it->rfind(prefix, 0) == 0;
         ++it) {
        const std::string rest = it->substr(prefix.size());
        if (!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos)
            return true;
    }
    return false;
}

TEST(RoutedControls, EveryRoutedControlHasAPlaceInALayout) {
    const std::set<std::string> names = LayoutNames();
    ASSERT_GT(names.size(), 100u);
    // Routes whose controls come with a window still to be built (the
    // settings window's device buttons, the music window's button), and the
    // macro editor's step rows, which the panel makes as it shows a macro.
    const std::set<std::string> waiting = {"windowdeviceset_", "music_setting_btn", "macro_action",
                                           "macro_delay"};
    for (const auto& table : {routing::NotifyRoutes(), routing::ClickRoutes()}) {
        for (const routing::NotifyRoute& route : table) {
            if (route.sender.empty() || waiting.count(std::string(route.sender)))
                continue;
            EXPECT_TRUE(Placed(names, route))
                << route.type << " " << route.sender << " → " << routing::TargetName(route.target);
        }
    }
}

}  // namespace
