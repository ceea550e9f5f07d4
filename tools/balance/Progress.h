#pragma once
// A player's progression as the profile keeps it, as plain data: points become experience (handed
// over in pieces no longer than a level, as the game screen does), levels pay their stars at evenly
// spaced points, and the player opens every star box as soon as the stars suffice. The tables are the
// configuration's levelExps, starBoxs and StarBoxRwBit.
#include <cstdint>
#include <vector>

namespace kb::balance {

struct ProgressTables {
    struct Level {
        int exp = 0;
        std::vector<int> rwStars;
    };
    struct Box {
        int starNeed = 0;
        int rwVal = 0;
    };
    std::vector<Level> levels;
    std::vector<Box> boxes;
    float rwBit = 0;
    bool enableMagnet = true;

    // The tables of the loaded configuration.
    static ProgressTables FromConfig();
};

class Progress {
public:
    explicit Progress(const ProgressTables& t);
    // The points of one placement, as the endless game screen turns them into experience.
    void AddPoints(int points);

    int Level() const { return level_; }
    int64_t Exp() const { return exp_; }
    int64_t MinExp() const { return minExp_; }
    int64_t MaxExp() const { return maxExp_; }
    int64_t StarsEarned() const { return starsEarned_; }
    int Stars() const { return stars_; }
    int BoxesOpened() const { return boxes_; }
    int64_t RotateItems() const { return rotate_; }
    int64_t Magnets() const { return magnets_; }

private:
    void AddExp(int val);
    void FixCurExp();
    void OpenBoxes();
    const ProgressTables::Level* LevelRow() const;

    const ProgressTables& t_;
    int level_ = 1;
    int64_t exp_ = 0, minExp_ = 0, maxExp_ = 0;
    std::vector<bool> paid_; // level rewards of the current level already paid
    int stars_ = 0;
    int64_t starsEarned_ = 0;
    int boxes_ = 0;
    int64_t rotate_ = 0, magnets_ = 0;
};

} // namespace kb::balance
