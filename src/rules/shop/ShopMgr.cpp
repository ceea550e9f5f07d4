/*
 * Turns the configured shop rows into groups of entries, looks an entry up by id, and carries a
 * purchase from a watched video to its rewards. Init fills the groups; until then a lookup finds
 * nothing. StartPay shows the video and, on success, hands a copy of the entry to ClaimReward,
 * which records the rewards as owed and then either pays them or leaves that to the reward window.
 */
#include "rules/shop/ShopMgr.h"

#include <algorithm>

#include "defs/App.h"
#include "defs/WinTool.h"
#include "defs/WindowArgs.h"
#include "defs/WindowId.h"
#include "defs/platform/AdService.h"
#include "rules/config/GameConfig.h"
#include "rules/player/UserDataMgr.h"
#include "util/LogUtil.h"

namespace kb {

std::string_view ToString(ShopType t) {
    return t == ShopType::Magnet ? "Magnet" : "Rotate";
}

// The match is exact and case-sensitive: "magnet" is logged and listed under Rotate, while
// "Rotate" itself gives no warning.
ShopType ParseShopType(const std::string& text) {
    if (text == "Magnet")
        return ShopType::Magnet;
    if (text != "Rotate")
        Kestro::LogUtil::LogWarningFormat("shops: type '{0}' is no shop type, listed under Rotate", text);
    return ShopType::Rotate;
}

void ShopMgr::Init() {
    if (!GameConfig::HasConfig()) {
        Kestro::LogUtil::LogWarning("ShopMgr: no configuration, the shop is empty");
        shopInfos_.clear();
        return;
    }
    Init(GameConfig::getConfig());
}

void ShopMgr::Init(const kestro::GameConfigAll& config) {
    shopInfos_.clear();
    for (const auto& row : config.shops()) {
        ShopInfo info;
        info.shopType = ParseShopType(row.shoptype());
        info.shopCfg = row;
        for (const auto& rw : row.rewards())
            info.RewardInfos.push_back(RewardInfo::New(rw.type(), rw.value()));
        // A linear search keeps the order: rows of types Magnet, Rotate, Magnet give two groups,
        // Magnet with two entries first, then Rotate.
        auto group = std::find_if(shopInfos_.begin(), shopInfos_.end(),
                                  [&](const auto& g) { return g.first == info.shopType; });
        if (group == shopInfos_.end())
            group = shopInfos_.insert(shopInfos_.end(), {info.shopType, {}});
        group->second.push_back(std::move(info));
    }
}

// The pointer leads into shopInfos_, so the next Init makes it dangle; copy the entry to keep it
// longer.
const ShopInfo* ShopMgr::Find(int id) const {
    for (const auto& [type, list] : shopInfos_)
        for (const auto& info : list)
            if (info.shopCfg.id() == id)
                return &info;
    return nullptr;
}

bool ShopMgr::OpenShopMain(bool isInGame) {
    Kestro::LogUtil::LogFormat("ShopMgr: opening ShopMain{0}", isInGame ? " from a game" : "");
    return WinTool::SwitchWindow("Shop", WindowId::ShopMain, ShopMainArgs{isInGame});
}

void ShopMgr::StartPay(const ShopInfo& info, const std::string& source, std::function<void(bool)> onFinish) {
    // The callbacks may run after the caller's reference has ended, so they capture this copy.
    ShopInfo entry = info;
    Kestro::app().adService.Get().showVideo(
        source,
        [this, entry, onFinish] {
            // The video is watched: its rewards are owed from this moment (ClaimReward).
            ClaimReward(entry, true);
            if (onFinish)
                onFinish(true);
            if (afterVideo_)
                afterVideo_();
        },
        [onFinish] {
            if (onFinish)
                onFinish(false);
        },
        kNoVideoTip);
}

void ShopMgr::ClaimReward(const ShopInfo& info, bool showUI) {
    auto& user = Kestro::app().Get<UserDataMgr>();
    const int64_t id = user.EarnReward(kSource, info.shopCfg.iconurl(), info.RewardInfos);
    if (showUI)
        // Paid when the player taps receive; a window that cannot open leaves the rewards owed, and the
        // next start shows them.
        WinTool::OpenWindow(
            RewardGetArgs{std::string(kSource), info.RewardInfos, info.shopCfg.iconurl(), {}, id});
    else
        user.PayOwed(id);
}

} // namespace kb
