/*
 * Shows owed rewards in a modal window and has UserDataMgr pay them by their owed id. Show records
 * the debt first and ShowOwed then opens a window for it, so the reward is on record before
 * anything is on screen. Payment goes through Claim (the button, the back key or a missing panel)
 * or through Pay (the window being hidden), and claimed_ lets just the first of them act. Open
 * windows are listed in the app context, where the back key looks for them.
 */
#include "screens/player/RewardWindow.h"

#include "defs/App.h"
#include "defs/Messages.h"
#include "defs/WindowArgs.h"
#include "platform/engine/Application.h"
#include "rules/player/UserDataMgr.h"
#include "screens/player/SkeletalAnimUtils.h"
#include "shell/CommonWindows.h"
#include "shell/ExtendGObject.h"
#include "shell/WindowManager.h"
#include "util/LogUtil.h"

namespace kb {

RewardWindow::RewardWindow(const WinArgs& values) {
    auto args = values.Get<RewardGetArgs>();
    _source = std::move(args.source);
    _rewardInfos = std::move(args.rewardInfos);
    _packType = std::move(args.packType);
    _onFinish = std::move(args.onFinish);
    owedId_ = args.owedId;
    // An id of 0 or less means the opener recorded no debt. It is recorded here, so that Claim and
    // Pay can work by id in this case too.
    if (owedId_ <= 0) {
        Kestro::LogUtil::LogWarning(
            "@RewardWindow opened with rewards that were not owed; they are owed now");
        owedId_ = Kestro::app().Get<UserDataMgr>().EarnReward(_source, _packType, _rewardInfos);
    }
    modal = true;
    fitType = FitType::FullScreen;
}

void RewardWindow::Show(const std::string& source, const std::string& packUrl, std::function<void()> onFinish,
                        std::vector<RewardInfo> rewardInfos) {
    // The debt is recorded before a window is tried, so a failed opening still has an id to pay
    // by.
    const int64_t id = Kestro::app().Get<UserDataMgr>().EarnReward(source, packUrl, rewardInfos);
    if (!ShowOwed(id, std::move(onFinish))) {
        Kestro::LogUtil::LogError("@RewardWindow cannot be shown; the rewards are paid at once");
        Kestro::app().Get<UserDataMgr>().PayOwed(id);
    }
}

bool RewardWindow::ShowOwed(int64_t owedId, std::function<void()> onFinish) {
    const OwedReward* owed = Kestro::app().Get<UserDataMgr>().FindOwed(owedId);
    if (!owed) {
        Kestro::LogUtil::LogFormat("@RewardWindow reward {0} is no longer owed; no window", owedId);
        return false;
    }
    // Asked before opening, so that false tells the caller that the debt is still unsettled.
    if (!Kestro::app().Get<WindowManager>().CanMake(WindowId::RewardGet))
        return false;
    WinTool::OpenWindow(RewardGetArgs{owed->source, owed->rewards, owed->pack, std::move(onFinish), owedId});
    return true;
}

namespace {
// The context's list: each run (each test) starts with none.
struct OpenRewardWindows {
    std::vector<ui::ObjRef> open;
};
} // namespace

std::vector<ui::ObjRef>& RewardWindow::OpenWindows() {
    return Kestro::app().Get<OpenRewardWindows>().open;
}

bool RewardWindow::ReceiveTopmost() {
    auto& open = OpenWindows();
    // Drops windows that are gone or already claimed; a claimed one still in the list would
    // otherwise be picked again by the next back key.
    std::erase_if(open, [](const ui::ObjRef& ref) {
        auto* win = dynamic_cast<RewardWindow*>(ref.get());
        return !win || win->claimed_;
    });
    // OnInit appends to the list, so walking it backwards reaches the window opened last first.
    for (auto it = open.rbegin(); it != open.rend(); ++it) {
        auto* win = dynamic_cast<RewardWindow*>(it->get());
        if (win->isShowing()) {
            Kestro::LogUtil::LogFormat("@RewardWindow back key: reward {0} is received", win->owedId_);
            win->Claim();
            return true;
        }
    }
    return false;
}

ui::GComponent* RewardWindow::packAnim() const {
    ui::GObject* o = packAnim_.get();
    return o ? o->As<ui::GComponent>() : nullptr;
}

void RewardWindow::OnInit() {
    BaseWindow::OnInit();
    OpenWindows().push_back(ui::ObjRef(this));
    if (!uiPanel) {
        // The stars are already spent: without a window to claim from, the rewards are granted anyway.
        Kestro::LogUtil::LogError(
            "@RewardWindow content is not a RewardFrame; the rewards are granted at once");
        CallFuncDelay(0, [this] { Claim(); });
        return;
    }
    if (uiPanel->rwList)
        uiPanel->rwList->SetInfo(_rewardInfos);
    // The list's width follows its rewards; it stays centred on the panel.
    if (uiPanel->rwList)
        uiPanel->rwList->SetX((uiPanel->width() - uiPanel->rwList->width()) / 2);
    if (uiPanel->packIcon)
        uiPanel->packIcon->SetURL({});
    ExtendGObject::SetOnClick(uiPanel->btnRecieve, page, [this] { Claim(); });
    if (uiPanel->init)
        uiPanel->init->Play();
    Present();
}

void RewardWindow::Present() {
    if (_packType.empty() || _packType.rfind("ui://", 0) == 0) {
        if (uiPanel->packIcon)
            uiPanel->packIcon->SetURL(_packType);
        PlayShow();
        return;
    }
    ui::ObjRef self(this);
    // Played once and not disposed at its end, so the box stays on the panel while the completion
    // callback brings the rewards in.
    ui::GComponent* anim = SkeletalAnimUtils::ShowAnim(
        _packType, {}, uiPanel, false, 1,
        [this, self] {
            if (self.get())
                PlayShow();
        },
        false);
    if (!anim)
        return; // logged; the callback has already brought the rewards in
    packAnim_ = ui::ObjRef(anim);
    if (ui::GLoader* icon = uiPanel->packIcon) {
        // The box's centre on the icon's centre, whatever the icon's pivot.
        const ui::Vec2 c = icon->LocalToGlobal({icon->width() / 2, icon->height() / 2});
        const ui::Vec2 local = uiPanel->GlobalToLocal(c);
        // A 200 by 200 box centred on (300, 400) is placed at (200, 300).
        anim->SetPosition(local.x - anim->width() / 2, local.y - anim->height() / 2);
    }
}

void RewardWindow::PlayShow() {
    // Without the transition the button is made visible directly, so the rewards can still be
    // received.
    if (uiPanel && uiPanel->show)
        uiPanel->show->Play();
    else if (uiPanel && uiPanel->btnRecieve)
        uiPanel->btnRecieve->SetVisible(true);
}

void RewardWindow::Claim() {
    // A second tap while the window closes must not pay twice.
    if (claimed_)
        return;
    // Set before Close, because closing reaches OnHide and Pay, which would otherwise treat this
    // as a window closed without "receive".
    claimed_ = true;
    // Taken out first: what runs below may close screens and with them this window.
    std::function<void()> onFinish = std::move(_onFinish);
    _onFinish = nullptr;
    // Local copies, because the members may be gone once Close has run.
    const std::vector<RewardInfo> rewards = _rewardInfos;
    const int64_t id = owedId_;
    Close();
    // Icons fly only when PayOwed reports a payment; onFinish follows in both cases.
    if (Kestro::app().Get<UserDataMgr>().PayOwed(id))
        for (const RewardInfo& rw : rewards)
            MsgFlyReward::inst().Send(rw.type, static_cast<float>(rw.val), [] {});
    if (onFinish)
        onFinish();
}

void RewardWindow::Pay() {
    if (claimed_)
        return;
    claimed_ = true;
    // At quit the rewards stay owed: the next start shows them again.
    if (engine::Application::isQuitRequested())
        return;
    Kestro::LogUtil::LogFormat("@RewardWindow closed without \"receive\"; reward {0} is paid", owedId_);
    // On this path no icons are sent flying, and onFinish is dropped without being run.
    Kestro::app().Get<UserDataMgr>().PayOwed(owedId_);
    _onFinish = nullptr;
}

void RewardWindow::OnHide() {
    Pay();
    BaseWindow::OnHide();
}

} // namespace kb
