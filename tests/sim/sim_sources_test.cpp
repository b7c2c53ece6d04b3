// The simulators are the device's side of the protocol, written on their own:
// of the host's transport code they use only the virtual endpoint they are
// served on. Sharing a command list, an offset or the check word with the
// host would let a wrong byte on the host's side pass every test.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The name between the quotes of an #include "..." line; nothing otherwise.
std::optional<std::string> QuotedInclude(const std::string& line) {
    std::size_t at = line.find_first_not_of(" \t");
    if (at == std::string::npos || line[at] != '#')
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 1);
    if (at == std::string::npos || line.compare(at, 7, "include") != 0)
        return std::nullopt;
    at = line.find_first_not_of(" \t", at + 7);
    if (at == std::string::npos || line[at] != '"')
        return std::nullopt;
    const std::size_t end = line.find('"', at + 1);
    if (end == std::string::npos)
        return std::nullopt;
    return line.substr(at + 1, end - at - 1);
}

TEST(SimSources, UseNoTransportCodeButTheVirtualEndpoint) {
    const fs::path sim = fs::path(QUILLON_SOURCE_DIR) / "sim";
    ASSERT_TRUE(fs::is_directory(sim)) << sim;
    const std::string transport = "transport/";
    std::vector<std::string> found;
    std::size_t files = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sim)) {
        const std::string ext = entry.path().extension().string();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) {
            continue;
        }
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const std::optional<std::string> name = QuotedInclude(line);
            if (name && name->compare(0, transport.size(), transport) == 0 &&
                *name != "transport/virtual_hid.h") {
                found.push_back(entry.path().filename().string() + ":" + std::to_string(number) +
                                ": " + line);
            }
        }
    }
    EXPECT_GT(files, 0u);
    EXPECT_TRUE(found.empty()) << ::testing::PrintToString(found);
}

TEST(SimSources, AnIncludeIsReadAsTheCompilerReadsIt) {
    EXPECT_EQ(QuotedInclude("#include \"transport/command_frame.h\""), "transport/command_frame.h");
    EXPECT_EQ(QuotedInclude("  #  include  \"transport/x.h\"  // why"), "transport/x.h");
    EXPECT_EQ(QuotedInclude("#include <transport/x.h>"), std::nullopt);
    EXPECT_EQ(QuotedInclude("// #include \"transport/x.h\""), std::nullopt);
}

}  // namespace
