#pragma once
// The shop's entries from the "shops" table, grouped by shop type in order of first appearance, and the
// shop's actions: open the shop window, watch a rewarded video for an entry, grant an entry's rewards.
// No window code: windows are opened by id through WinTool. Main thread only.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "defs/App.h"
#include "defs/GameTypes.h"
#include "proto/game_config.pb.h"

namespace kb {

enum class ShopType : int { Rotate = 0, Magnet = 1 };

// "Rotate" / "Magnet".
std::string_view ToString(ShopType t);
// A shop type by name; anything else is Rotate.
ShopType ParseShopType(const std::string& text);

struct ShopInfo {
    ShopType shopType = ShopType::Rotate;
    kestro::GameConfigShop shopCfg;
    std::vector<RewardInfo> RewardInfos;
};

class ShopMgr {
public:
    static constexpr const char* kSource = "shop";
    static constexpr const char* kNoVideoTip = "no_video_hints";
    using Groups = std::vector<std::pair<ShopType, std::vector<ShopInfo>>>;

    // Builds the entries from the loaded configuration (once the tables are in).
    void Init();
    void Init(const kestro::GameConfigAll& config);
    const Groups& ShopInfos() const { return shopInfos_; }
    const ShopInfo* Find(int id) const;

    // Opens the shop through the window switch; isInGame: closing it returns to the game.
    // False when the shop cannot be shown (the current window stays open).
    bool OpenShopMain(bool isInGame);
    // A rewarded video for the entry; on success its rewards are owed at once (ClaimReward), and paid
    // through the reward window; then the after-video hook runs (the advertising-identifier prompt).
    // onFinish(success) is optional.
    void StartPay(const ShopInfo& info, const std::string& source, std::function<void(bool)> onFinish);
    // Owes the entry's rewards (UserDataMgr::EarnReward), then pays them: showUI, when the player taps
    // receive in the reward window; else at once.
    void ClaimReward(const ShopInfo& info, bool showUI);

    using Hook = std::function<void()>;
    void SetAfterVideoHook(Hook hook) { afterVideo_ = std::move(hook); }

private:
    friend class Kestro::App; // the context makes it
    ShopMgr() = default;
    Groups shopInfos_;
    Hook afterVideo_;
};

} // namespace kb
