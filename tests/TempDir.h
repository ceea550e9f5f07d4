#pragma once
// A fresh folder per test, removed afterwards.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>

namespace kbtest {

class TempDir {
public:
    TempDir() {
        static std::atomic<int> n{0};
        path_ = std::filesystem::temp_directory_path() /
                ("kb-test-" + std::to_string(::getpid()) + "-" + std::to_string(n++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    // The folder goes, and so do the files a test put beside it under its name ("<folder>.script",
    // "<folder>-tip.script", "<folder>.services.json").
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        const std::string name = path_.filename().string();
        for (const auto& e : std::filesystem::directory_iterator(path_.parent_path(), ec)) {
            const std::string other = e.path().filename().string();
            if (other.size() > name.size() && other.compare(0, name.size(), name) == 0 &&
                (other[name.size()] == '.' || other[name.size()] == '-'))
                std::filesystem::remove_all(e.path(), ec);
        }
    }
    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

} // namespace kbtest
