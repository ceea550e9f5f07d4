/*
 * Keeps the player's scores on this machine and shows them in a leaderboard window. A reported
 * score is not written at once: the best for its board waits in held_ with the callbacks still
 * owed an answer, until Flush hands it to the writer's thread. The writer's answer comes back on
 * the main thread, where it refreshes an open window and runs those callbacks. Pages read through
 * store_, a separate connection to the same file, so a run appears only once it is written.
 * Without a sign-in, scores are refused and pages stay empty. No lock guards held_, so it belongs
 * to the main thread.
 */
#include "platform/services/games/LocalGamesServices.h"

#include <filesystem>

#include <fmt/format.h>

#include "defs/Messages.h"
#include "defs/MsgType.h"
#include "defs/WindowId.h"
#include "defs/platform/KeySettings.h"
#include "platform/services/review/StandInUi.h"
#include "util/AppEvents.h"
#include "util/Clock.h"
#include "util/DateTime.h"
#include "util/LogUtil.h"
#include "util/Loom.h"

namespace kb::services {

using namespace standin;
using Kestro::LogUtil;
using Period = LeaderboardStore::Period;

namespace {
// The index here is the number in a tab's name, "tab0" to "tab4", by which Fill finds the tab to
// colour.
constexpr Period kPages[] = {Period::Day, Period::Week, Period::Month, Period::Year, Period::AllTime};
constexpr float kPanelW = 960, kPanelH = 1500, kRowH = 100, kRowsTop = 330;
// Both the limit asked of the store and the height of the list: 10 rows of 100 run from 330 to
// 1330 inside the 1500 panel.
constexpr int kRows = 10;
// Turns a local stamp into a day number by the same division as the store's day column, so both
// agree on which day a run belongs to.
constexpr int64_t kDayMillis = 86400000;
} // namespace

// The object must be owned by a shared_ptr: queued work finds it through weak_from_this, and
// without an owner that is empty and a sign-in fails. The listeners and hooks hold a raw this
// instead, so the destructor has to remove them.
LocalGamesServices::LocalGamesServices(const std::string& dataFolder)
    : store_((std::filesystem::path(dataFolder) / LeaderboardStore::kFileName).string()),
      writer_((std::filesystem::path(dataFolder) / LeaderboardStore::kFileName).string()),
      openListener_(Kestro::Message::Listener<MsgType::OPEN_UI>(this, &LocalGamesServices::OnWindowOpened)),
      restartListener_(Kestro::Message::Listener<MsgType::GAME_RESTART>(this, &LocalGamesServices::Flush)) {
    // A game is over when its game-over screen or home opens, or it starts again.
    Kestro::Message::Add(openListener_);
    Kestro::Message::Add(restartListener_);
    appHooks_.push_back(Kestro::AppEvents::AddPause([this](bool paused) {
        if (paused)
            Flush();
    }));
    appHooks_.push_back(Kestro::AppEvents::AddQuit([this] { Flush(); }));
}

// Hooks go first, so no event reaches a half-destroyed object. The held bests bypass Flush and are
// written with an empty callback, so the callers waiting on them are not answered.
LocalGamesServices::~LocalGamesServices() {
    Kestro::Message::Remove(openListener_);
    Kestro::Message::Remove(restartListener_);
    for (int h : appHooks_)
        Kestro::AppEvents::Remove(h);
    DisposeWindow(window_);
    // The held bests are written before the writer stops (its destructor waits for them); their
    // answers are dropped with the main thread's queue.
    for (auto& [board, held] : held_)
        writer_.Write(std::move(held.score), {});
    held_.clear();
}

void LocalGamesServices::OnWindowOpened(const MsgWindowsChange& msg) {
    if (msg.windowId == WindowId::GAME_FAILED || msg.windowId == WindowId::HOME)
        Flush();
}

// The score waiting to be written for the board, not the stored best; 0 when nothing waits.
long long LocalGamesServices::held(const std::string& board) const {
    auto it = held_.find(board);
    return it == held_.end() ? 0 : it->second.score.score;
}

// Writes the held best of every board and leaves held_ empty; with nothing held it does nothing.
// The swap comes first, so a score reported while the writes are under way starts a new entry.
void LocalGamesServices::Flush() {
    std::map<std::string, Held> held;
    held.swap(held_);
    std::weak_ptr<LocalGamesServices> weak = weak_from_this();
    for (auto& entry : held) {
        Held& h = entry.second;
        writer_.Write(std::move(h.score), [weak, board = entry.first, dones = std::move(h.dones)](bool ok) {
            auto self = weak.lock();
            // An open leaderboard shows a score once it is written.
            if (ok && self && self->window_.get() && self->shownBoard_ == board)
                self->Fill(false);
            // Outside the check on self: callers get their answer even if the service is gone by
            // then. One write may answer several reports.
            for (const auto& done : dones)
                if (done)
                    done(ok);
        });
    }
}

const char* LocalGamesServices::PeriodName(Period page) {
    switch (page) {
    case Period::Day:
        return "Today";
    case Period::Week:
        return "Week";
    case Period::Month:
        return "Month";
    case Period::Year:
        return "Year";
    case Period::AllTime:
        break;
    }
    return "All time";
}

std::string LocalGamesServices::PeriodTitle(Period page) {
    switch (page) {
    case Period::Day:
        return Text("LB_RANK_TODAY", PeriodName(page));
    case Period::Week:
        return Text("LB_RANK_WEEK", PeriodName(page));
    case Period::Month:
        return Text("LB_RANK_MONTH", PeriodName(page));
    case Period::Year:
        return Text("LB_RANK_YEAR", PeriodName(page));
    case Period::AllTime:
        break;
    }
    return Text("LB_RANK_ALL", PeriodName(page));
}

// The answer comes from the main thread's queue, never from inside this call. If the service is
// gone by then, done still runs, with false.
void LocalGamesServices::Authenticate(Done done) {
    std::weak_ptr<LocalGamesServices> weak = weak_from_this();
    Kestro::Loom::QueueOnMainThread([weak, done] {
        auto self = weak.lock();
        const bool ok = self && self->activated_ && !platform::KeySetting<bool>("GamesSignInFails", false);
        if (self) {
            self->signedIn_ = ok;
            self->Fill(false); // a leaderboard opened before the answer shows the player's runs now
        }
        if (ok)
            LogUtil::Log("games services: signed in locally");
        else
            LogUtil::LogWarning("games services: sign-in failed");
        if (done)
            done(ok);
    });
}

// Holds the score as its board's best or answers at once. With 500 held today, a report of 450
// leaves 500 in place but adds its callback, a report of 700 replaces it, and a second 500 is
// answered true immediately. Without a sign-in the answer is false.
void LocalGamesServices::ReportScore(long long score, const std::string& leaderboardId, Done done) {
    std::weak_ptr<LocalGamesServices> weak = weak_from_this();
    Kestro::Loom::QueueOnMainThread([weak, score, leaderboardId, done]() mutable {
        auto self = weak.lock();
        bool ok = false;
        if (self && self->signedIn_ && score <= 0) {
            ok = true; // a player without a best has no run to keep
        } else if (self && self->signedIn_ && self->Known(leaderboardId, score)) {
            ok = true; // the best sent again (each opening of the board sends it) is not a new run of today
        } else if (self && self->signedIn_) {
            LeaderboardWriter::Score run{leaderboardId, score, Kestro::Clock::UtcMillis(),
                                         Kestro::Clock::LocalMillis()};
            auto it = self->held_.find(leaderboardId);
            // A held best of another day is that day's run: it goes first.
            if (it != self->held_.end() &&
                it->second.score.localMillis / kDayMillis != run.localMillis / kDayMillis) {
                // Days split at local midnight: stamps 86399999 and 86400000 give days 0 and 1.
                // Flush empties the whole map, other boards included, so the iterator must be
                // reset before it is used again.
                self->Flush();
                it = self->held_.end();
            }
            if (it == self->held_.end())
                it = self->held_.emplace(leaderboardId, Held{run, {}}).first;
            else if (score >= it->second.score.score)
                it->second.score = run;
            // The callback now waits for the write, which also answers for a lower score. The
            // return below keeps it from being answered twice.
            it->second.dones.push_back(std::move(done));
            // The leaderboard on screen shows it at once.
            if (self->window_.get())
                self->Flush();
            return;
        }
        if (done)
            done(ok);
    });
}

// Whether the score equals the current best. A held best is compared alone, since the store does
// not have it yet; the store's all-time best counts only when nothing is held.
bool LocalGamesServices::Known(const std::string& leaderboardId, long long score) {
    if (auto it = held_.find(leaderboardId); it != held_.end())
        return it->second.score.score == score;
    auto best = store_.Best(leaderboardId, Period::AllTime, Kestro::Clock::LocalMillis(), 1);
    return !best.empty() && best.front().score == score;
}

void LocalGamesServices::ShowLeaderboardUI(const std::string& leaderboardId) {
    DisposeWindow(window_);
    if (!ui::GRoot::inst()) {
        LogUtil::LogWarning("games services: no screen to show the leaderboard on");
        return;
    }
    // Set before the flush, because the write's answer refreshes the window only when its board
    // matches this one.
    shownBoard_ = leaderboardId;
    Flush(); // the page refreshes once the held best is written
    ui::Window* win = NewScreenWindow("Leaderboard");
    ui::GComponent* pane = win->contentPane();
    // Centred, but never higher than 90: a pane 1920 high gives 210, while one 1600 high would
    // give 50 and gets 90.
    const float x = (pane->width() - kPanelW) / 2, y = std::max(90.0f, (pane->height() - kPanelH) / 2);
    ui::GComponent* panel =
        AddPanel(pane, x, y, kPanelW, kPanelH, Text("LB_RANK_TITLE", "Leaderboard"), kPurple, kPurpleLip);
    std::weak_ptr<LocalGamesServices> weak = weak_from_this();
    AddCloseButton(panel, "closeBtn", kPanelW - 130, -40, 140, [weak] {
        if (auto self = weak.lock())
            self->CloseWindow();
    });
    // The five period tabs.
    const float tabW = 168, tabGap = 8, tabsLeft = (kPanelW - 5 * tabW - 4 * tabGap) / 2;
    // Five tabs of 168 and four gaps of 8 take 872 of 960, so the first starts at 44 and the last
    // ends at 916, the same margin on both sides.
    for (size_t i = 0; i < std::size(kPages); ++i) {
        Period p = kPages[i];
        auto* tab = AddButton(panel, std::string("tab") + std::to_string(i), PeriodTitle(p),
                              tabsLeft + static_cast<float>(i) * (tabW + tabGap), 104, tabW, 124, kBlue,
                              kBlueLip, kWhite, [weak, p] {
                                  if (auto self = weak.lock())
                                      self->ShowPage(p);
                              });
        // One size for every tab title, the longest fitting.
        if (auto* title = dynamic_cast<ui::GTextField*>(tab->GetChildAt(3)))
            title->SetFontSize(36);
    }
    AddLabel(panel, Text("LB_RANK_DAILY_BEST", "Your best run of each day"), 60, 244, kPanelW - 120, 70, 38,
             kMuted)
        ->SetName("subtitle");
    auto* rows = new ui::GComponent();
    rows->SetName("rows");
    rows->SetPosition(50, kRowsTop);
    rows->SetSize(kPanelW - 100, kRowH * kRows);
    panel->AddChild(rows);
    ShowScreen(window_, win, [weak] {
        if (auto self = weak.lock())
            self->CloseWindow();
    });
    // Comes last, since Fill looks up the tabs and rows by name and does nothing while window_
    // holds no window.
    ShowPage(Period::AllTime);
}

void LocalGamesServices::ShowPage(Period page) {
    page_ = page;
    Fill(true);
}

void LocalGamesServices::CloseWindow() {
    DisposeWindow(window_);
}

// Rebuilds the list for the current page from the store. It may be called at any time, as it
// returns at once when no window is open.
void LocalGamesServices::Fill(bool log) {
    auto* win = dynamic_cast<ui::Window*>(window_.get());
    if (!win)
        return;
    auto* panel = win->contentPane()->GetChild("panel")->As<ui::GComponent>();
    auto* rows = panel->GetChild("rows")->As<ui::GComponent>();
    for (size_t i = 0; i < std::size(kPages); ++i) {
        if (auto* tab = panel->GetChild(std::string("tab") + std::to_string(i))->As<ui::GComponent>()) {
            const bool on = kPages[i] == page_;
            tab->GetChildAt(0)->SetColor(on ? kGoldLip : kBlueLip);
            tab->GetChildAt(1)->SetColor(on ? kGold : kBlue);
            tab->GetChildAt(3)->SetColor(on ? kInk : kWhite);
        }
    }
    rows->RemoveChildren();
    const int64_t now = Kestro::Clock::LocalMillis();
    std::vector<LeaderboardStore::Run> runs;
    // The run that gets the gold row on whichever page includes it. Equal scores give one gold
    // row, as the store puts the earlier run first and only its id is kept.
    int64_t bestId = -1;
    if (signedIn_) {
        runs = store_.Best(shownBoard_, page_, now, kRows);
        auto all = store_.Best(shownBoard_, Period::AllTime, now, 1);
        if (!all.empty())
            bestId = all.front().id;
    }
    const float w = rows->width();
    if (runs.empty())
        AddLabel(rows,
                 signedIn_ ? Text("LB_RANK_EMPTY", "No runs yet")
                           : Text("LB_RANK_SIGNIN_FAIL", "Not signed in"),
                 0, 40, w, 100, 44, kMuted)
            ->SetName("empty");
    for (size_t i = 0; i < runs.size(); ++i) {
        const auto& run = runs[i];
        const bool best = run.id == bestId;
        auto* row = new ui::GComponent();
        row->SetName("row" + std::to_string(i));
        row->SetPosition(0, static_cast<float>(i) * kRowH);
        row->SetSize(w, kRowH - 12);
        // The mark the log line below reads back to add "(best)".
        row->SetData(best ? "best" : "");
        AddRect(row, 0, 0, w, kRowH - 12, best ? kGold : ui::Color{238, 228, 210, 255}, 28);
        AddLabel(row, std::to_string(i + 1), 20, 0, 90, kRowH - 12, 44, kInk)->SetName("rank");
        AddLabel(row, std::to_string(run.score), 120, 0, 300, kRowH - 12, 48, kInk, ui::AlignType::Left)
            ->SetName("score");
        // The stamp already counts local wall-clock time, so it needs no time zone conversion.
        const auto when = Kestro::DateTime::FromStampMillis(run.localMillis).ToString("yyyy-MM-dd HH:mm");
        AddLabel(row, best ? Text("LB_RANK_BEST", "Best") + "  " + when : when, 420, 0, w - 440, kRowH - 12,
                 36, kInk, ui::AlignType::Right)
            ->SetName("time");
        rows->AddChild(row);
    }
    // Only a page the player opens is logged, not a refresh after a sign-in or a write.
    if (!log)
        return;
    // What the page shows, read back from its first row.
    std::string first;
    if (auto* row = rows->GetChild("row0"))
        if (auto* c = row->As<ui::GComponent>())
            first = fmt::format(", first {0}{1}", c->GetChild("score")->text(),
                                c->data() == "best" ? " (best)" : "");
    LogUtil::LogFormat("leaderboard {0} \"{1}\": {2} runs{3}", shownBoard_, PeriodName(page_), runs.size(),
                       first);
}

} // namespace kb::services
