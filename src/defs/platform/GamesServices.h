#pragma once
// The games-services leaderboard as the home and settings windows reach it: OpenRankUI reports the
// given score and shows the leaderboard. The leaderboard layer installs the real opener; until then
// the request is logged and nothing is shown.
#include <functional>
#include <utility>

#include "util/LogUtil.h"

namespace kb::platform {

class GamesServices {
public:
    using RankOpener = std::function<void(int curScore)>;
    // An empty opener goes back to the default.
    static void SetRankOpener(RankOpener opener) { Opener() = std::move(opener); }
    static void OpenRankUI(int curScore) {
        if (Opener())
            Opener()(curScore);
        else
            Kestro::LogUtil::LogFormat("GamesServices.OpenRankUI {0}: no leaderboard installed", curScore);
    }

private:
    static RankOpener& Opener() {
        static RankOpener opener;
        return opener;
    }
};

} // namespace kb::platform
