#pragma once
// The payload classes of the bus, each with its one shared instance (inst(), owned by the app context).
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "defs/GameTypes.h"
#include "defs/MsgBase.h"
#include "defs/WindowId.h"
#include "util/Vector3.h"

namespace kb {

// A window has opened (OPEN_UI) or closed (CLOSE_UI).
class MsgWindowsChange : public MsgBase<MsgWindowsChange> {
public:
    // A page view for analytics, (isOpen, page name): the context's pageEventHook.
    using PageEventHook = std::function<void(bool isOpen, const std::string& page)>;

    WindowId windowId = WindowId::NONE;

    // Stores windowId, reports the page (customPage, or the id's name when empty) unless the window is
    // TIPS, LOADING_TIP or InputMask, then sends OPEN_UI or CLOSE_UI.
    void Send(bool isOpen, WindowId windowId, std::string_view customPage = {});

private:
    friend class MsgBase<MsgWindowsChange>;
    friend class Kestro::App;
    MsgWindowsChange() = default;
};

// Experience was gained (ExpUpdate).
class MsgExpChange : public MsgBase<MsgExpChange> {
public:
    int fromExp = 0;                              // experience before the gain
    int targetExp = 0;                            // experience after it
    int OldLevel = 0;                             // level before the gain
    std::map<std::string, RewardInfo> expRewards; // the rewards the gain handed out

    void Send(int fromExp, int targetExp, int OldLevel, std::map<std::string, RewardInfo> expRewards);

private:
    friend class MsgBase<MsgExpChange>;
    friend class Kestro::App;
    MsgExpChange() = default;
};

// A reward should fly to its counter (FLY_REWARD).
class MsgFlyReward : public MsgBase<MsgFlyReward> {
public:
    int rwType = 0;          // an ItemType value
    float rwValue = 0;       // amount
    Kestro::Vector3 fromPos; // screen position the reward flies from
    std::function<void()> OnFlyFinish;

    // From the screen centre.
    void Send(int rwType, float rwValue, std::function<void()> OnFlyFinish);
    void Send(int rwType, float rwValue, Kestro::Vector3 fromPos, std::function<void()> OnFlyFinish);

private:
    friend class MsgBase<MsgFlyReward>;
    friend class Kestro::App;
    MsgFlyReward() = default;
};

// A puzzle target cell was cleared (FlyPuzzleTarget).
class MsgFlyPuzzleTarget : public MsgBase<MsgFlyPuzzleTarget> {
public:
    Kestro::Vector3 fromPos; // screen position of the cleared target

    void Send(Kestro::Vector3 fromPos);

private:
    friend class MsgBase<MsgFlyPuzzleTarget>;
    friend class Kestro::App;
    MsgFlyPuzzleTarget() = default;
};

} // namespace kb
