/*
 * Turns a click on a UI object into a fixed sequence: log, the button's action, the analytics
 * event, then the branch for its ad kind. SetOnClick copies the page name and the callbacks into
 * the listener, so they outlive the call that bound them. The hook that follows a rewarded video
 * sits in the app context and is shared by all buttons bound here.
 */
#include "shell/ExtendGObject.h"

#include <memory>

#include "defs/App.h"
#include "defs/platform/AdService.h"
#include "defs/platform/AnalyticsHub.h"
#include "platform/ui/GObject.h"
#include "util/LogUtil.h"

namespace kb {
namespace {
// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct AfterRewardSeam {
    ExtendGObject::Action hook;
};
} // namespace
ExtendGObject::Action& AfterRewardSlot() {
    return Kestro::app().Get<AfterRewardSeam>().hook;
}
} // namespace

void ExtendGObject::SetAfterRewardHook(Action hook) {
    AfterRewardSlot() = std::move(hook);
}

int ExtendGObject::SetOnClick(ui::GObject* obj, const std::string& page, Action onClick, AD_TYPE adType,
                              Action onAdSuccess, Action onAdFaild, bool removeAfterClick) {
    if (!obj)
        return 0;
    // The listener must know its own handle to remove itself, but On returns it only after the
    // lambda is built. The shared int is filled in afterwards and read at the click.
    auto handle = std::make_shared<int>(0);
    ui::ObjRef ref(obj);
    *handle = obj->On(ui::EventType::Click, [=](ui::EventContext&) {
        ui::GObject* self = ref.get();
        // The name is taken before onClick runs, because that action may remove the object and the
        // analytics event still needs it.
        std::string name = self ? self->name() : std::string();
        Kestro::LogUtil::Log("Call Click obj:" + name);
        if (onClick)
            onClick();
        Kestro::app().analyticsHub.Get().SendEventBtnClick(page, name);
        auto& ads = Kestro::app().adService.Get();
        switch (adType) {
        case AD_TYPE::Reward:
            ads.showVideo(
                page,
                [onAdSuccess] {
                    if (onAdSuccess)
                        onAdSuccess();
                    // Looked up when the video ends, so a hook installed after the button was
                    // bound still runs.
                    if (AfterRewardSlot())
                        AfterRewardSlot()();
                },
                [page, onAdFaild] {
                    Kestro::app().analyticsHub.Get().SendEventAdFailed(static_cast<int>(AD_TYPE::Reward),
                                                                       page, kNoAdLoaded);
                    if (onAdFaild)
                        onAdFaild();
                },
                kNoVideoTip);
            break;
        case AD_TYPE::Interstitial:
            // A failure is reported with its reason and then continues with onAdSuccess, so the
            // player moves on either way.
            ads.showInterstitial(page, onAdSuccess, [page, onAdSuccess](const std::string& reason) {
                Kestro::app().analyticsHub.Get().SendEventAdFailed(static_cast<int>(AD_TYPE::Interstitial),
                                                                   page, reason);
                if (onAdSuccess)
                    onAdSuccess();
            });
            break;
        case AD_TYPE::none:
            if (onAdSuccess)
                onAdSuccess();
            break;
        }
        if (removeAfterClick)
            if (ui::GObject* o = ref.get())
                o->Off(*handle);
    });
    return *handle;
}

} // namespace kb
