#pragma once
// What the home screen asks of the puzzle mode: whether it is unlocked, the time left for today's
// offers, the number of new playable puzzles (its red dot), the check made each time the home screen is
// shown, and the puzzle list. The puzzle manager installs itself; until then the mode answers as a
// locked one: no offers, "--:--:--", and the list request is logged.
#include <memory>
#include <string>
#include <utility>

#include "defs/platform/ServiceSlot.h"
#include "util/LogUtil.h"

namespace kb::platform {

class IPuzzleEntry {
public:
    virtual ~IPuzzleEntry() = default;
    virtual bool IsUnlock() = 0;
    virtual std::string GetLeftTime() = 0;
    virtual int GetNewPuzzleCnt() = 0;
    // May open the puzzle reward window, restart an unfinished puzzle or open the daily push.
    virtual bool CheckOpenUI() = 0;
    // The puzzle list, or the lock tip while the mode is locked.
    virtual void OpenPuzzleDialog() = 0;
};

class LockedPuzzleEntry : public IPuzzleEntry {
public:
    bool IsUnlock() override { return false; }
    std::string GetLeftTime() override { return "--:--:--"; }
    int GetNewPuzzleCnt() override { return 0; }
    bool CheckOpenUI() override { return false; }
    void OpenPuzzleDialog() override {
        Kestro::LogUtil::Log("PuzzleEntry.OpenPuzzleDialog: no puzzle mode installed");
    }
};

using PuzzleEntry = ServiceSlot<IPuzzleEntry, LockedPuzzleEntry>;

} // namespace kb::platform
