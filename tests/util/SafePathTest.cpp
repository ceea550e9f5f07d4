/*
 * Checks that SafePath joins a name to its folder only if the result stays below that folder, and
 * logs one line for each name it refuses. The cases run against a real folder tree, because links
 * count as well as the spelling.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "LogCapture.h"
#include "TempDir.h"
#include "util/SafePath.h"

namespace {

namespace fs = std::filesystem;
using Kestro::SafePath;

TEST(SafePath, OnlyNamesThatStayInsideTheirFolderAreJoined) {
    kbtest::TempDir dir;
    const std::string root = (dir.path() / "data").string();
    fs::create_directories(dir.path() / "data" / "Android");
    fs::create_directories(dir.path() / "elsewhere");
    // A link inside the folder that leads out of it.
    fs::create_directory_symlink(dir.path() / "elsewhere", dir.path() / "data" / "out");
    struct Case {
        std::string name;
        bool inside;
    };
    // The target and its parent folders need not exist, as a/b/c/new.bin shows. "Android/.." is
    // refused because it comes back to the folder itself, and a backslash counts as a separator
    // like a slash.
    const std::vector<Case> cases = {
        {"Android/alpha", true},
        {"Android/alpha.manifest", true},
        {"a/b/c/new.bin", true},
        {"..data", true}, // a name that only starts with two dots
        {"", false},
        {".", false},
        {"..", false},
        {"../x", false},
        {"../../x", false},
        {"Android/../../x", false},
        {"Android/..", false},
        {"a\\..\\..\\x", false},
        {"/etc/passwd", false},
        {"\\x", false},
        {"C:/x", false},
        {std::string("a\0b", 3), false},
        {"out/x", false},
    };
    kbtest::LogCapture log;
    for (const auto& c : cases) {
        auto path = SafePath::Inside(root, c.name, "test file");
        EXPECT_EQ(path.has_value(), c.inside) << "'" << c.name << "'";
        if (path) {
            // An accepted name is joined as given, without being rewritten.
            EXPECT_EQ(*path, (fs::path(root) / c.name).string());
        }
    }
    size_t refused = 0;
    for (const auto& c : cases)
        refused += !c.inside;
    // Accepted names log nothing, so the number of lines equals the number of refusals.
    EXPECT_EQ(log.lines().size(), refused) << "one line per refusal";
    EXPECT_TRUE(log.Contains("test file '../../x' refused"));
    EXPECT_TRUE(log.Contains("test file 'a?b' refused")) << "control bytes are not logged as they are";
}

} // namespace
