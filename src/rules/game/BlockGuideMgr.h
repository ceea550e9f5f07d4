#pragma once
// The tutorial's steps (one GuideInfo per `guides` row, in file order) and which of them the player
// has finished. The list itself is memory; the game's steps (GuideMgrSteps) keep it in the save, so a
// restart during the tutorial goes on at the step it was in. Main thread only.
#include <functional>
#include <memory>
#include <vector>

#include "defs/App.h"
#include "rules/game/GuideInfo.h"

namespace kb {

class BlockGuideMgr {
    friend class Kestro::App; // made on first use by the app context

public:
    // Where a finished step is reported, as (isShow = false, guide id). By default the game analytics;
    // tests put their own recorder here. Kept when the context forgets the manager.
    using GuideEventSender = std::function<void(bool isShow, int guideId)>;
    static void SetGuideEventSender(GuideEventSender sender);

    std::vector<std::shared_ptr<GuideInfo>> GuideInfos;
    std::vector<int> GuideFinishList;

    // Rebuilds GuideInfos from the configuration (fresh boards; the finished list stays).
    void Init();
    // The first step, in file order, that is not finished; nullptr when every step is.
    std::shared_ptr<GuideInfo> GetNextGuideInfo() const;
    // Marks the step finished and reports it, once per id.
    void FinishGuide(int guideID);
    bool HasFinishGuide(int guideID) const;

private:
    BlockGuideMgr() { Init(); }
};

} // namespace kb
