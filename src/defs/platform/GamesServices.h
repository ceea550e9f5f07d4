#pragma once
// The games-services leaderboard as the home and settings windows reach it: OpenRankUI reports the
// given score and shows the leaderboard. The leaderboard layer installs the real opener; until then
// the request is logged and nothing is shown.
#include <functional>
#include <utility>

#include "defs/App.h"
#include "util/LogUtil.h"

namespace kb::platform {

class GamesServices {
public:
    using RankOpener = std::function<void(int curScore)>;
    // The context's rankOpener, or a log line while none is installed.
    static void OpenRankUI(int curScore) {
        if (auto& opener = Kestro::app().rankOpener)
            opener(curScore);
        else
            Kestro::LogUtil::LogFormat("GamesServices.OpenRankUI {0}: no leaderboard installed", curScore);
    }
};

} // namespace kb::platform
