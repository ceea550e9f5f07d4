// Every shipped picture is stored once: no two packages carry the same picture (as SVG source or as the
// PNG the build makes of it), and a package showing another's picture names it by address.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes as stored, so contents can be compared exactly. A file that cannot
// be opened reads as an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> ShippedPackages(const fs::path& ui) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(ui))
        if (e.is_directory() && fs::is_directory(e.path() / "art"))
            out.push_back(e.path().filename().string());
    // Directory order is unspecified. Sorting makes the order of files within a group, and so the
    // failure text, the same on each run.
    std::sort(out.begin(), out.end());
    return out;
}

// "Package/file" of every file with the extension, grouped by content; groups that span packages.
std::vector<std::string> SharedAcrossPackages(const fs::path& root, const std::vector<std::string>& packages,
                                              const std::string& sub, const std::string& ext,
                                              const fs::path& authoredArt) {
    // The key is the whole content, not a hash, so two files share a group exactly when their
    // bytes are equal.
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> byContent;
    for (const std::string& pkg : packages) {
        fs::path dir = root / pkg / sub;
        // A package without this folder adds nothing, where the iterator would otherwise throw.
        if (!fs::is_directory(dir))
            continue;
        for (auto& e : fs::directory_iterator(dir)) {
            if (e.path().extension() != ext)
                continue;
            // Only what the package ships now (a build folder may keep pictures of deleted art).
            if (!fs::exists(authoredArt / pkg / "art" / (e.path().stem().string() + ".svg")))
                continue;
            byContent[ReadAll(e.path())].emplace_back(pkg, e.path().filename().string());
        }
    }
    std::vector<std::string> shared;
    for (auto& [content, files] : byContent) {
        bool twoPackages = false;
        // Comparing with the first entry is enough to find a second package. A/x and A/y alone do
        // not count, while A/x and B/x do.
        for (auto& f : files)
            twoPackages |= f.first != files.front().first;
        if (!twoPackages)
            continue;
        std::string names;
        for (auto& f : files)
            names += " " + f.first + "/" + f.second;
        shared.push_back(names);
    }
    return shared;
}

TEST(ShippedPictures, NoTwoPackagesShipTheSamePicture) {
    const char* src = std::getenv("KB_SOURCE_DIR");
    const char* build = std::getenv("KB_BUILD_DIR");
    ASSERT_TRUE(src && build);
    const fs::path authored = fs::path(src) / "assets" / "ui";
    const auto packages = ShippedPackages(authored);
    // Guards against a wrong source folder: with few or no packages found, the comparisons below
    // could pass without having compared much.
    ASSERT_GE(packages.size(), 7u);
    EXPECT_EQ(SharedAcrossPackages(authored, packages, "art", ".svg", authored), std::vector<std::string>{})
        << "keep one copy (in the package loaded first, Common if in doubt) and name it by ui:// address";
    EXPECT_EQ(SharedAcrossPackages(fs::path(build) / "ui", packages, "art", ".png", authored),
              std::vector<std::string>{})
        << "pictures that differ only in their SVG ids are still the same picture";
}

TEST(ShippedPictures, APictureShownFromAnotherPackageNamesOneThatExists) {
    const char* src = std::getenv("KB_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    const fs::path authored = fs::path(src) / "assets" / "ui";
    int refs = 0;
    for (const std::string& pkg : ShippedPackages(authored))
        for (auto& e : fs::directory_iterator(authored / pkg / "art")) {
            if (e.path().extension() != ".ref")
                continue;
            ++refs;
            std::string url = ReadAll(e.path());
            // Drops the line end an editor leaves. If the file is all blanks, the search gives
            // npos, adding 1 wraps to 0 and the whole string is erased, so the prefix check fails.
            url.erase(url.find_last_not_of(" \r\n") + 1);
            ASSERT_EQ(url.rfind("ui://", 0), 0u) << e.path();
            std::string rest = url.substr(5);
            std::string other = rest.substr(0, rest.find('/')), item = rest.substr(rest.find('/') + 1);
            EXPECT_NE(other, pkg) << e.path();
            EXPECT_TRUE(fs::exists(authored / other / "art" / (item + ".svg"))) << e.path() << " -> " << url;
            EXPECT_FALSE(fs::exists(authored / pkg / "art" / (e.path().stem().string() + ".svg")))
                << "a picture is either stored here or named from elsewhere: " << e.path();
        }
    // Without at least one reference, the loop would have checked nothing and the test would still
    // pass.
    EXPECT_GE(refs, 1);
}

} // namespace
