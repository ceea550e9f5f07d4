/*
 * Gathers a phrase for each gap found in the decoded tables and joins them, so one call reports
 * several gaps together instead of stopping at the first.
 */
#include "startup/ConfigCheck.h"

#include <vector>

#include "rules/config/GameConfig.h"

namespace kb {

std::string ConfigCheck::WhyUnplayable(const kestro::GameConfigAll& config) {
    std::vector<std::string> missing;
    int normalShapes = 0;
    for (const auto& row : config.blockinfos())
        if (!row.onlyhell())
            ++normalShapes;
    // Hell and the tutorial offer every shape; Normal leaves out the Hell-only ones.
    if (config.blockinfos_size() == 0)
        missing.emplace_back("no shapes for any mode");
    else if (normalShapes == 0)
        missing.emplace_back("no shapes for Normal");
    // Each flag latches across rows, so one row with a Normal rate and another with a Hell rate
    // satisfy both checks.
    bool normalBands = false, hellBands = false;
    for (const auto& row : config.blockcreaterates()) {
        normalBands = normalBands || row.normalrates_size() > 0;
        hellBands = hellBands || row.hellrates_size() > 0;
    }
    if (!normalBands)
        missing.emplace_back("no score bands for Normal");
    if (!hellBands)
        missing.emplace_back("no score bands for Hell");
    if (config.levelexps_size() == 0)
        missing.emplace_back("no levels");
    std::string out;
    // The separator depends on what is already written: two gaps give "no score bands for Hell, no
    // levels", one gap has no comma.
    for (const auto& m : missing)
        out += (out.empty() ? "" : ", ") + m;
    return out;
}

} // namespace kb
