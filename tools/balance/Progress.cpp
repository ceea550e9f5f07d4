/*
 * Replays a player's progress from points: AddPoints feeds experience to AddExp, which pays stars
 * and raises the level, and then OpenBoxes spends the stars. FixCurExp sets the experience bounds
 * of the current level and must run whenever the level changes.
 */
#include "Progress.h"

#include <algorithm>
#include <cmath>

#include "rules/config/GameConfig.h"

namespace kb::balance {

ProgressTables ProgressTables::FromConfig() {
    const auto& cfg = GameConfig::getConfig();
    ProgressTables t;
    for (const auto& row : cfg.levelexps())
        t.levels.push_back({row.exp(), {row.rwstars().begin(), row.rwstars().end()}});
    for (const auto& row : cfg.starboxs())
        t.boxes.push_back({row.starneed(), row.rwval()});
    t.rwBit = cfg.constants().starboxrwbit();
    return t;
}

// The tables are held by reference and must outlive this object.
Progress::Progress(const ProgressTables& t) : t_(t) {
    FixCurExp();
}

const ProgressTables::Level* Progress::LevelRow() const {
    if (t_.levels.empty())
        return nullptr;
    const size_t at = static_cast<size_t>(std::clamp(level_ - 1, 0, static_cast<int>(t_.levels.size()) - 1));
    return &t_.levels[at];
}

void Progress::FixCurExp() {
    const auto* c = LevelRow();
    if (!c)
        return;
    const int n = static_cast<int>(t_.levels.size());
    int64_t total = 0;
    for (int i = 0; i < std::min(level_, n); ++i)
        total += t_.levels[static_cast<size_t>(i)].exp;
    // Levels past the table repeat its last row. With rows of 100 and 200, level 4 ends at 300 + 2
    // * 200 = 700 and starts at 500.
    if (level_ >= n)
        total += static_cast<int64_t>(c->exp) * (level_ - n);
    maxExp_ = total;
    minExp_ = total - c->exp;
    paid_.assign(c->rwStars.size(), false);
}

void Progress::AddPoints(int points) {
    if (points <= 0)
        return;
    if (points > maxExp_ - minExp_) {
        while (points > 0) {
            // AddExp raises one level at most, so a piece ends at the level's end. The lower bound
            // of 1 keeps the loop moving when the tables hold no levels.
            const int step = static_cast<int>(std::clamp<int64_t>(maxExp_ - exp_, 1, points));
            AddExp(step);
            points -= step;
        }
    } else {
        AddExp(points);
    }
    OpenBoxes();
}

void Progress::AddExp(int val) {
    exp_ += val;
    const auto* c = LevelRow();
    if (!c)
        return;
    const int n = static_cast<int>(c->rwStars.size());
    const int step = n > 0 ? c->exp / n : 0;
    for (int i = 0; i < n; ++i) {
        // The last reward waits for the level's end because the division drops a remainder: 100
        // experience with three rewards pays at 33, 66 and 100.
        const int64_t threshold = i == n - 1 ? maxExp_ : minExp_ + static_cast<int64_t>(step) * (i + 1);
        if (!paid_[static_cast<size_t>(i)] && exp_ >= threshold) {
            stars_ += c->rwStars[static_cast<size_t>(i)];
            starsEarned_ += c->rwStars[static_cast<size_t>(i)];
            paid_[static_cast<size_t>(i)] = true;
        }
    }
    // Comes after the payments, since FixCurExp moves the bounds and clears paid_ for the new
    // level.
    if (exp_ >= maxExp_) {
        ++level_;
        FixCurExp();
    }
}

void Progress::OpenBoxes() {
    while (static_cast<size_t>(boxes_) < t_.boxes.size() &&
           stars_ >= t_.boxes[static_cast<size_t>(boxes_)].starNeed) {
        const auto& box = t_.boxes[static_cast<size_t>(boxes_)];
        stars_ -= box.starNeed;
        if (t_.enableMagnet) {
            // Each share is cut to whole items by itself: rwVal 5 at rwBit 0.5 gives 2 and 2.
            rotate_ += static_cast<int64_t>(std::trunc(static_cast<float>(box.rwVal) * t_.rwBit));
            magnets_ += static_cast<int64_t>(std::trunc((1 - t_.rwBit) * static_cast<float>(box.rwVal)));
        } else {
            rotate_ += box.rwVal;
        }
        ++boxes_;
    }
}

} // namespace kb::balance
