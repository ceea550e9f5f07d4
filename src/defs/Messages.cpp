/*
 * Fills the shared payload objects and sends them on the bus. Each Send first copies its arguments
 * into the object's own fields and then passes that same object, so the fields must be complete
 * before the bus call. A nested Send of the same class overwrites what the outer one stored.
 */
#include "defs/Messages.h"

#include <string>

#include "defs/App.h"
#include "defs/ScreenSize.h"

namespace kb {
void MsgWindowsChange::Send(bool isOpen, WindowId id, std::string_view customPage) {
    windowId = id;
    // Tips, loading tips and the input mask come and go too often to be pages of their own.
    if (id != WindowId::TIPS && id != WindowId::LOADING_TIP && id != WindowId::InputMask &&
        Kestro::app().pageEventHook) {
        // An empty customPage falls back to the id's name. The hook runs before the bus send, so
        // the page is reported before listeners react.
        std::string page(customPage.empty() ? ToString(id) : customPage);
        Kestro::app().pageEventHook(isOpen, page);
    }
    if (isOpen)
        Kestro::Message::Send<MsgType::OPEN_UI>(*this);
    else
        Kestro::Message::Send<MsgType::CLOSE_UI>(*this);
}

void MsgExpChange::Send(int from, int target, int oldLevel, std::map<std::string, RewardInfo> rewards) {
    fromExp = from;
    targetExp = target;
    OldLevel = oldLevel;
    expRewards = std::move(rewards);
    Kestro::Message::Send<MsgType::ExpUpdate>(*this);
}

void MsgFlyReward::Send(int type, float value, std::function<void()> onFlyFinish) {
    ScreenSize screen = ScreenInfo::Get();
    // The centre is half of each side: 1080 by 1920 gives (540, 960, 0).
    Send(type, value, Kestro::Vector3(screen.width * 0.5f, screen.height * 0.5f, 0), std::move(onFlyFinish));
}

void MsgFlyReward::Send(int type, float value, Kestro::Vector3 pos, std::function<void()> onFlyFinish) {
    rwType = type;
    rwValue = value;
    fromPos = pos;
    OnFlyFinish = std::move(onFlyFinish);
    Kestro::Message::Send<MsgType::FLY_REWARD>(*this);
}

void MsgFlyPuzzleTarget::Send(Kestro::Vector3 pos) {
    fromPos = pos;
    Kestro::Message::Send<MsgType::FlyPuzzleTarget>(*this);
}

} // namespace kb
