#pragma once
// The reward window (RewardGet): shows a list of owed rewards under a box (a picture, or an animation of
// the animation package such as the star box "comStarBox") and pays them when "receive" is tapped (or
// the window is closed otherwise), each reward then flying from the screen centre to whatever counter
// the open screen shows. Paying goes through the profile's owed rewards, so it happens once.
#include <functional>
#include <string>
#include <vector>

#include "defs/GameTypes.h"
#include "defs/WinTool.h"
#include "screens/player/PlayerUI.h"
#include "shell/BaseWindow.h"

namespace kb {

class RewardWindow : public BaseWindow<UIRewardFrame> {
public:
    // Values: (source, rewards as std::vector<RewardInfo>, packUrl, onFinish, owed id as int64_t). The
    // rewards are owed (UserDataMgr::EarnReward) before the window opens; an open without an owed id
    // earns them as the window is made.
    explicit RewardWindow(const WinArgs& values);

    // source: the analytics source of the payment (the opening window's id name for the star box,
    // "shop" for the shop); packUrl: a "ui://" picture, empty, or the name of an animation of the
    // animation package; onFinish runs after the rewards were paid. Earns the rewards, then opens.
    static void Show(const std::string& source, const std::string& packUrl, std::function<void()> onFinish,
                     std::vector<RewardInfo> rewardInfos);
    // Opens the window of a reward already owed. False (nothing opened) when it is no longer owed or
    // the window cannot be made now.
    static bool ShowOwed(int64_t owedId, std::function<void()> onFinish);
    // The back key on a reward window receives its rewards, as "receive" does: true when one was open.
    static bool ReceiveTopmost();

    std::string _source;
    std::vector<RewardInfo> _rewardInfos;
    std::string _packType;
    std::function<void()> _onFinish;

    int64_t owedId() const { return owedId_; }
    bool claimed() const { return claimed_; }
    ui::GComponent* packAnim() const;

protected:
    void OnInit() override;
    // Closed by anything but "receive" (a screen switch): what it shows is paid all the same.
    void OnHide() override;

private:
    void Present();
    void PlayShow();
    void Claim();
    void Pay();
    static std::vector<ui::ObjRef>& OpenWindows();
    bool claimed_ = false;
    int64_t owedId_ = 0;
    ui::ObjRef packAnim_;
};

} // namespace kb
