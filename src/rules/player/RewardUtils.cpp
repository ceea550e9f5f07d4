/*
 * Turns configured rewards into RewardInfo lists, either one entry per configuration row or from a
 * count split between magnets and rotate items. The text form cuts its input at colons and sends
 * each count through the same split. The short overloads fetch the magnet switch and the share
 * from the player's profile and the configuration, then call the full ones.
 */
#include "rules/player/RewardUtils.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "defs/App.h"
#include "rules/config/GameConfig.h"
#include "rules/player/UserDataMgr.h"
#include "util/LogUtil.h"

namespace kb {

RewardInfo RewardFromConfig(const kestro::GameConfigReward& row) {
    return RewardInfo::New(row.type(), row.value());
}

std::vector<RewardInfo> RewardsFromConfig(const std::vector<const kestro::GameConfigReward*>& rows) {
    std::vector<RewardInfo> out;
    out.reserve(rows.size());
    for (const auto* row : rows)
        if (row)
            out.push_back(RewardFromConfig(*row));
    return out;
}

std::vector<RewardInfo> splitReward(int count, bool enableMagnet, float rwBit) {
    std::vector<RewardInfo> out;
    int rotate = count;
    if (count >= 3 && enableMagnet) {
        // Truncated toward zero; the product is clamped so a wild share cannot overflow the int.
        const double share = std::trunc(static_cast<double>(count) * rwBit);
        const int r = static_cast<int>(
            std::clamp(share, static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
        // With count 5 and a share of 0.4, r is 2, which gives 3 magnets and 2 rotate items. Each
        // part is at least 1, so the total can exceed the count: 3 at a share of 0.2 has r = 0 and
        // gives 3 magnets and 1 rotate item.
        out.push_back(RewardInfo::New(ItemType::Magnet, std::max(1, count - r)));
        rotate = std::max(1, r);
    }
    out.push_back(RewardInfo::New(ItemType::BlockRotate, rotate));
    return out;
}

std::vector<RewardInfo> splitReward(int count) {
    return splitReward(count, Kestro::app().Get<UserDataMgr>().Prefs().EnableMagnet,
                       GameConfig::getConfig().constants().starboxrwbit());
}

std::vector<std::vector<RewardInfo>> rwStr2List(std::string_view text, bool enableMagnet, float rwBit) {
    std::vector<std::vector<RewardInfo>> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(':', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view part = text.substr(start, end - start);
        int32_t count = 0;
        auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), count);
        // The parse has to end exactly at the part's end, or "4x" would pass as 4. An empty text
        // makes one pass with an empty part, which is logged, and the list stays empty.
        if (part.empty() || ec != std::errc() || ptr != part.data() + part.size())
            Kestro::LogUtil::LogErrorFormat("rwStr2List: reward count \"{0}\" of \"{1}\" is not a number",
                                            part, text);
        else
            out.push_back(splitReward(count, enableMagnet, rwBit));
        start = end + 1;
    }
    return out;
}

std::vector<std::vector<RewardInfo>> rwStr2List(std::string_view text) {
    return rwStr2List(text, Kestro::app().Get<UserDataMgr>().Prefs().EnableMagnet,
                      GameConfig::getConfig().constants().starboxrwbit());
}

} // namespace kb
