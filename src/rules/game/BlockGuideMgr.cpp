/*
 * Keeps the tutorial's steps and the ids of those finished. There is no position counter: the next
 * step is found by scanning for the first id not in the finished list, so finishing a step is what
 * moves the tutorial on.
 */
#include "rules/game/BlockGuideMgr.h"

#include <algorithm>

#include "defs/App.h"
#include "rules/analytics/GameAnalyticsManager.h"
#include "rules/config/GameConfig.h"
#include "util/LogUtil.h"

namespace kb {
namespace {

// Kept in the app context: each context (each test) starts with it empty.
namespace {
struct SenderSeam {
    BlockGuideMgr::GuideEventSender sender;
};
} // namespace
BlockGuideMgr::GuideEventSender& SenderSlot() {
    return Kestro::app().Get<SenderSeam>().sender;
}

} // namespace

void BlockGuideMgr::SetGuideEventSender(GuideEventSender sender) {
    SenderSlot() = std::move(sender);
}

void BlockGuideMgr::Init() {
    // Drops only this list's share of each step; a GuideInfo still held by a running step's board
    // or shapes lives on.
    GuideInfos.clear();
    const auto& rows = GameConfig::getConfig().guides();
    GuideInfos.reserve(static_cast<size_t>(rows.size()));
    for (const auto& row : rows)
        GuideInfos.push_back(std::make_shared<GuideInfo>(row));
    if (GuideInfos.empty())
        Kestro::LogUtil::LogWarning("BlockGuideMgr: the configuration has no tutorial steps");
}

std::shared_ptr<GuideInfo> BlockGuideMgr::GetNextGuideInfo() const {
    for (const auto& info : GuideInfos)
        if (!HasFinishGuide(info->id()))
            return info;
    return nullptr;
}

void BlockGuideMgr::FinishGuide(int guideID) {
    // The same step can be finished twice, at its goal and again when the next one is shown; only
    // the first call records and reports it.
    if (HasFinishGuide(guideID))
        return;
    GuideFinishList.push_back(guideID);
    if (auto& send = SenderSlot())
        send(false, guideID);
    else
        Kestro::app().Get<GameAnalyticsManager>().SendEventGuide(false, guideID);
}

bool BlockGuideMgr::HasFinishGuide(int guideID) const {
    return std::find(GuideFinishList.begin(), GuideFinishList.end(), guideID) != GuideFinishList.end();
}

} // namespace kb
