/*
 * Fills a centred modal window with the best score of each period. OnInit walks the HighScoreType
 * values, finds the row whose name is the period's name and writes the score that ScoreMgr holds
 * at that moment.
 */
#include "screens/player/ScoreWindow.h"

#include <string>

#include "defs/App.h"
#include "rules/game/ScoreMgr.h"
#include "util/LogUtil.h"

namespace kb {

ScoreWindow::ScoreWindow() {
    modal = true;
    fitType = FitType::Center;
    fadeWhenShow = true;
    fadeWhenHide = true;
}

ui::GComponent* ScoreWindow::Row(HighScoreType type) const {
    if (!uiPanel)
        return nullptr;
    ui::GObject* o = uiPanel->GetChild(ToString(type));
    return o ? o->As<ui::GComponent>() : nullptr;
}

void ScoreWindow::OnInit() {
    BaseWindow::OnInit();
    if (!uiPanel)
        return;
    // The loop counts through the enum, so the periods must stay consecutive, with DailyHighScore
    // first and LifeHighScore last.
    for (int t = static_cast<int>(HighScoreType::DailyHighScore);
         t <= static_cast<int>(HighScoreType::LifeHighScore); ++t) {
        const auto type = static_cast<HighScoreType>(t);
        ui::GComponent* row = Row(type);
        if (!row) {
            Kestro::LogUtil::LogErrorFormat("@ScoreWindow row {0} missing", ToString(type));
            // A missing row is logged and skipped; the other periods are still filled.
            continue;
        }
        // The period's name is its text key.
        SetText(row->GetChild("txtType"), std::string(ToString(type)));
        SetText(row->GetChild("txtScore"),
                std::to_string(Kestro::app().Get<ScoreMgr>().GetScore(type).score));
    }
}

} // namespace kb
