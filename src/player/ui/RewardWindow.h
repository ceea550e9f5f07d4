#pragma once
// The reward window (RewardGet): shows a list of rewards under a box (a picture, or an animation of
// the animation package such as the star box "comStarBox") and grants them when "receive" is tapped,
// each reward then flying from the screen centre to whatever counter the open screen shows.
#include <functional>
#include <string>
#include <vector>

#include "defs/GameTypes.h"
#include "defs/WinTool.h"
#include "player/ui/PlayerUI.h"
#include "shell/BaseWindow.h"

namespace kb {

class RewardWindow : public BaseWindow<UIRewardFrame> {
public:
    // Values: (source, rewards as std::vector<RewardInfo>, packUrl, onFinish).
    explicit RewardWindow(const WinValues& values);

    // source: the analytics source of the claim (the opening window's id name for the star box, "shop"
    // for the shop); packUrl: a "ui://" picture, empty, or the name of an animation of the animation
    // package; onFinish runs after the rewards were granted.
    static void Show(const std::string& source, const std::string& packUrl, std::function<void()> onFinish,
                     std::vector<RewardInfo> rewardInfos);

    std::string _source;
    std::vector<RewardInfo> _rewardInfos;
    std::string _packType;
    std::function<void()> _onFinish;

    bool claimed() const { return claimed_; }
    ui::GComponent* packAnim() const;

protected:
    void OnInit() override;

private:
    void Present();
    void PlayShow();
    void Claim();
    bool claimed_ = false;
    ui::ObjRef packAnim_;
};

} // namespace kb
