// The skin as a whole: every control the window routes has a place in a
// layout, so that the user can reach it (a route kept for a window not built
// yet is named here, and leaves the list once its layout has it), and every
// picture a layout names is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "routing/route_table.h"

namespace {

namespace fs = std::filesystem;

// Hands `take` every layout of the skin (not the language files), parsed.
template <class Take>
void ForEachLayout(Take take) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(QUILLON_SKIN_DIR)) {
        const fs::path& path = entry.path();
        if (!entry.is_regular_file() || path.extension() != ".xml" ||
            path.filename().string().rfind("lan_", 0) == 0)
            continue;
        pugi::xml_document doc;
        if (doc.load_file(path.c_str()))
            take(path, doc);
    }
}

// The names of every control in the skin's layouts.
std::set<std::string> LayoutNames() {
    std::set<std::string> names;
    ForEachLayout([&names](const fs::path&, const pugi::xml_document& doc) {
        for (pugi::xpath_node found : doc.select_nodes("//*[@name]"))
            names.insert(found.node().attribute("name").value());
    });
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

// The file a picture attribute names: "file='x.svg' dest='..'" or "x.svg".
std::string PictureFile(std::string_view value) {
    const std::string_view key = "file='";
    if (const size_t at = value.find(key); at != std::string_view::npos) {
        const size_t from = at + key.size();
        const size_t end = value.find('\'', from);
        return std::string(value.substr(from, end == std::string_view::npos ? end : end - from));
    }
    return std::string(value);
}

// The pictures a layout names: its picture attributes, and those inside the
// values of its styles.
std::vector<std::string> NamedPictures(const pugi::xml_document& doc) {
    std::vector<std::string> pictures;
    for (pugi::xpath_node found : doc.select_nodes("//*")) {
        for (pugi::xml_attribute a : found.node().attributes()) {
            const std::string name = a.name();
            const std::string value = a.value();
            if (name.size() >= 5 && name.compare(name.size() - 5, 5, "image") == 0 &&
                !value.empty()) {
                pictures.push_back(PictureFile(value));
            } else if (name == "value" && std::string(found.node().name()) == "Style") {
                const std::string key = "image=\"";
                for (size_t at = value.find(key); at != std::string::npos;
                     at = value.find(key, at)) {
                    at += key.size();
                    const size_t end = value.find('"', at);
                    if (end == std::string::npos)
                        break;
                    if (end > at)
                        pictures.push_back(PictureFile(value.substr(at, end - at)));
                    at = end + 1;
                }
            }
        }
    }
    return pictures;
}

TEST(SkinPictures, EveryPictureALayoutNamesIsThere) {
    size_t checked = 0;
    ForEachLayout([&checked](const fs::path& path, const pugi::xml_document& doc) {
        for (std::string picture : NamedPictures(doc)) {
            for (char& c : picture)
                c = c == '\\' ? '/' : c;
            EXPECT_TRUE(fs::is_regular_file(fs::path(QUILLON_SKIN_DIR) / picture))
                << fs::relative(path, QUILLON_SKIN_DIR).string() << " names " << picture;
            ++checked;
        }
    });
    EXPECT_GT(checked, 50u);
}

}  // namespace
