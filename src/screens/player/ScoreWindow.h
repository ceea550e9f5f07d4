#pragma once
// The high score window (HIGH_SCORE): the best score of the day, week, month, year and of all time,
// read once when the window opens.
#include "defs/GameTypes.h"
#include "platform/ui/GComponent.h"
#include "shell/BaseWindow.h"

namespace kb {

class ScoreWindow : public BaseWindow<ui::GComponent> {
public:
    ScoreWindow();
    // The rows, one per period, named like the period ("DailyHighScore" ...).
    ui::GComponent* Row(HighScoreType type) const;

protected:
    void OnInit() override;
};

} // namespace kb
