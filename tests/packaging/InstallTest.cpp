// `cmake --install` of this build into a fresh prefix, then the installed program started through its
// link in bin/ from another folder: it must find its bundles in the installed tree and start cleanly.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "TempDir.h"
#include "integration/Shot.h"

namespace fs = std::filesystem;

namespace {

// std::system returns a wait status, not an exit code, so the code has to be extracted. A command
// that did not exit normally, for example one ended by a signal, gives -1.
int Shell(const std::string& cmd) {
    int rc = std::system(cmd.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Install, TheInstalledGameStartsFromItsPrefixWithItsDesktopEntryAndIcon) {
    kbtest::TempDir tmp;
    const fs::path prefix = tmp.path() / "prefix";
    // The installer's output goes to a log beside the prefix, which is printed only if the command
    // fails.
    ASSERT_EQ(Shell(std::string(KB_CMAKE_COMMAND) + " --install " + KB_BUILD_DIR + " --prefix " +
                    prefix.string() + " > " + (tmp.path() / "install.log").string() + " 2>&1"),
              0)
        << ReadAll(tmp.path() / "install.log");

    const fs::path link = prefix / "bin" / "kestro-blocks";
    ASSERT_TRUE(fs::is_symlink(link));
    // Both sides are resolved fully, so the check holds whether the link is relative or absolute.
    EXPECT_EQ(fs::canonical(link), fs::canonical(prefix / "lib" / "kestro-blocks" / "kestro-blocks"));
    EXPECT_TRUE(fs::exists(prefix / "lib" / "kestro-blocks" / "StreamingAssets" / "Android" / "appinit"));

    const std::string desktop = ReadAll(prefix / "share" / "applications" / "kestro-blocks.desktop");
    // The line breaks on both sides make this match a whole line, so extra arguments or a longer
    // key would fail.
    EXPECT_NE(desktop.find("\nExec=kestro-blocks\n"), std::string::npos) << desktop;
    EXPECT_NE(desktop.find("\nIcon=kestro-blocks\n"), std::string::npos) << desktop;
    EXPECT_EQ(
        Shell("desktop-file-validate " + (prefix / "share/applications/kestro-blocks.desktop").string()), 0);
    kbtest::Shot icon(
        (prefix / "share" / "icons" / "hicolor" / "256x256" / "apps" / "kestro-blocks.png").string());
    ASSERT_TRUE(icon.ok());
    EXPECT_EQ(icon.width(), 256);
    EXPECT_EQ(icon.height(), 256);

    // Started from / by its link, as a desktop launcher does: nothing of the build tree is reachable.
    const fs::path data = tmp.path() / "data", shot = tmp.path() / "shot.png", log = tmp.path() / "run.log";
    // The fresh data folder makes this a first start, so the bundles have to be copied from the
    // installed tree.
    ASSERT_EQ(Shell("cd / && " + link.string() + " --headless --frames 30 --data-dir " + data.string() +
                    " --screenshot " + shot.string() + " > " + log.string() + " 2>&1"),
              0)
        << ReadAll(log);
    const std::string out = ReadAll(log);
    EXPECT_EQ(out.find("[error]"), std::string::npos) << out;
    EXPECT_TRUE(fs::exists(data / "Android" / "appinit"))
        << "the bundles were not copied from the installed tree";
    kbtest::Shot picture(shot.string());
    ASSERT_TRUE(picture.ok());
    // A pixel counts as blue when blue exceeds red by more than 40 and green by more than 30: (40,
    // 100, 200) counts, a light grey does not. More than half of the picture must.
    EXPECT_GT(picture.ShareWhere([](kbtest::Rgb c) { return c.b > c.r + 40 && c.b > c.g + 30; }), 0.5)
        << "the installed game does not show the game's blue";
}

} // namespace
