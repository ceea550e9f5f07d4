/*
 * Registers itself as the LogUtil sink for its own lifetime, stores each line it is handed
 * together with its level, and lets a test read the lines back by index, by level count or by
 * substring.
 */
#pragma once
// Collects every line LogUtil writes while it is alive, and keeps the platform log quiet meanwhile.
#include <string>
#include <vector>

#include "util/LogUtil.h"

namespace kbtest {

class LogCapture {
public:
    struct Line {
        Kestro::LogUtil::Level level;
        std::string text;
    };
    LogCapture() {
        Kestro::LogUtil::SetSink(&LogCapture::Take, this);
        Kestro::LogUtil::SetQuiet(true);
    }
    // Sets no sink instead of putting back an earlier one, so two captures must not overlap.
    ~LogCapture() {
        Kestro::LogUtil::SetSink(nullptr, nullptr);
        Kestro::LogUtil::SetQuiet(false);
    }
    // The sink holds this object's address; a copy would receive nothing, and its destructor would
    // end the capture early.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    size_t Count(Kestro::LogUtil::Level level) const {
        size_t n = 0;
        for (const auto& l : lines_)
            n += l.level == level;
        return n;
    }
    bool Contains(const std::string& needle) const {
        for (const auto& l : lines_)
            if (l.text.find(needle) != std::string::npos)
                return true;
        return false;
    }
    void Clear() { lines_.clear(); }

private:
    static void Take(Kestro::LogUtil::Level level, const std::string& text, void* user) {
        static_cast<LogCapture*>(user)->lines_.push_back({level, text});
    }
    std::vector<Line> lines_;
};

} // namespace kbtest
