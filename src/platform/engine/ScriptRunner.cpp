/*
 * Parses a text script into commands, one per line, and plays them on the running engine as
 * injected input, window resizes, screenshots and log lines. Load reads a file and passes it to
 * Parse; Start puts the parsed script on an object that outlives scene changes. From then on
 * Update hands the current command to Step: true moves on within the same frame, false keeps the
 * command for a later one. next_ picks the command, phase_ tells whether it has begun and start_
 * when it did.
 */
#include "platform/engine/ScriptRunner.h"

#include <malloc.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "defs/App.h"
#include "platform/engine/Application.h"
#include "platform/engine/Engine.h"
#include "platform/engine/Input.h"
#include "platform/engine/Routine.h"
#include "platform/engine/Screen.h"
#include "platform/engine/Time.h"
#include "util/LogUtil.h"

namespace kb::engine {
namespace {

// Script x is measured in the 1080-wide design column, centred on screens wider than 9:16.
void Vec2Design(float x, float y, float& outX, float& outY) {
    // At a logical width of 1440 the shift is (1440 - 1080) / 2 = 180, so script x 540 becomes
    // 720, the middle of the screen. At 9:16 or narrower the width is 1080 and the shift is 0.
    LogicalSize logical = Screen::logicalSize();
    outX = x + (logical.width - float(Screen::kDesignWidth)) / 2;
    outY = y;
}

// The whole word has to be used up, so "12px" fails. from_chars also accepts "inf" and "nan",
// which the finite check turns away before they reach coordinates or times.
bool ReadNumber(const std::string& word, float& out) {
    const char* b = word.data();
    const char* e = b + word.size();
    auto [p, ec] = std::from_chars(b, e, out);
    return ec == std::errc() && p == e && std::isfinite(out);
}

bool Fail(std::string* error, int line, const std::string& why) {
    if (error)
        *error = "line " + std::to_string(line) + ": " + why;
    return false;
}

// Needs at least one word, since w[0] is read unchecked; Parse skips blank lines before calling.
// On failure c may be partly filled, so the caller has to drop it.
bool ParseLine(const std::vector<std::string>& w, int line, ScriptCommand& c, std::string* error) {
    using K = ScriptCommand::Kind;
    c.line = line;
    // n leaves out the command word and has to match the number of targets, because the size check
    // is what keeps w[i++] in range. i has already moved on when a word fails, hence w[i - 1] in
    // the message.
    auto numbers = [&](size_t n, std::initializer_list<float*> outs) {
        if (w.size() != n + 1)
            return Fail(error, line, "'" + w[0] + "' takes " + std::to_string(n) + " numbers");
        size_t i = 1;
        for (float* o : outs)
            if (!ReadNumber(w[i++], *o))
                return Fail(error, line, "'" + w[i - 1] + "' is not a number");
        return true;
    };
    const std::string& cmd = w[0];
    if (cmd == "wait") {
        c.kind = K::Wait;
        if (!numbers(1, {&c.seconds}))
            return false;
        if (c.seconds < 0)
            return Fail(error, line, "a wait cannot be negative");
        return true;
    }
    if (cmd == "tap") {
        c.kind = K::Tap;
        return numbers(2, {&c.x1, &c.y1});
    }
    if (cmd == "drag") {
        c.kind = K::Drag;
        // "drag X1 Y1 X2 Y2 SECONDS hold" keeps the pointer down, so a shot can show the drag.
        std::vector<std::string> rest = w;
        // Seven words are the command, five numbers and "hold". Dropping the last one lets both
        // forms share the count check and the number loop below.
        if (rest.size() == 7 && rest.back() == "hold") {
            c.hold = true;
            rest.pop_back();
        }
        if (rest.size() != 6)
            return Fail(error, line, "'drag' takes 5 numbers (and 'hold')");
        float* outs[] = {&c.x1, &c.y1, &c.x2, &c.y2, &c.seconds};
        for (size_t i = 0; i < 5; ++i)
            if (!ReadNumber(rest[i + 1], *outs[i]))
                return Fail(error, line, "'" + rest[i + 1] + "' is not a number");
        if (c.seconds < 0)
            return Fail(error, line, "a drag cannot take negative time");
        return true;
    }
    if (cmd == "up") {
        c.kind = K::Up;
        // "up" alone lifts the finger where it is now (after a resize that is another design point).
        if (w.size() == 1) {
            c.here = true;
            return true;
        }
        return numbers(2, {&c.x1, &c.y1});
    }
    if (cmd == "move") {
        c.kind = K::Move;
        if (!numbers(3, {&c.x2, &c.y2, &c.seconds}))
            return false;
        if (c.seconds < 0)
            return Fail(error, line, "a move cannot take negative time");
        return true;
    }
    if (cmd == "resize") {
        c.kind = K::Resize;
        if (!numbers(2, {&c.x1, &c.y1}))
            return false;
        // Fractions are refused because Step casts these values to int for the window size.
        if (c.x1 < 1 || c.y1 < 1 || c.x1 > 16384 || c.y1 > 16384 || c.x1 != std::floor(c.x1) ||
            c.y1 != std::floor(c.y1))
            return Fail(error, line, "a window size is two whole numbers of pixels from 1 to 16384");
        return true;
    }
    if (cmd == "key") {
        c.kind = K::KeyBack;
        if (w.size() != 2 || w[1] != "back")
            return Fail(error, line, "the only key is 'back'");
        return true;
    }
    if (cmd == "shot") {
        c.kind = K::Shot;
        if (w.size() != 2)
            return Fail(error, line, "'shot' takes one file name");
        c.path = w[1];
        std::string lower = c.path;
        std::transform(lower.begin(), lower.end(), lower.begin(), ::tolower);
        // The lower-case copy serves only this check, so "Menu.PNG" passes and keeps its spelling
        // in path. Five characters is the least that leaves a name before the extension.
        if (lower.size() < 5 || lower.compare(lower.size() - 4, 4, ".png") != 0)
            return Fail(error, line, "a shot is saved as .png");
        return true;
    }
    if (cmd == "windows") {
        c.kind = K::Windows;
        if (w.size() != 1)
            return Fail(error, line, "'windows' takes nothing");
        return true;
    }
    if (cmd == "until") {
        c.kind = K::Until;
        if (w.size() < 2)
            return Fail(error, line, "'until' takes the windows to wait for");
        // Joined with single spaces whatever the spacing in the script, since Step compares the
        // result with the window lister's text as one exact string.
        for (size_t i = 1; i < w.size(); ++i)
            c.path += (i > 1 ? " " : "") + w[i];
        return true;
    }
    if (cmd == "stats") {
        c.kind = K::Stats;
        if (w.size() != 1)
            return Fail(error, line, "'stats' takes nothing");
        return true;
    }
    if (cmd == "frames") {
        c.kind = K::Frames;
        if (w.size() != 1)
            return Fail(error, line, "'frames' takes nothing");
        return true;
    }
    if (cmd == "memory") {
        c.kind = K::Memory;
        if (w.size() != 1)
            return Fail(error, line, "'memory' takes nothing");
        return true;
    }
    if (cmd == "quit") {
        c.kind = K::Quit;
        if (w.size() != 1)
            return Fail(error, line, "'quit' takes nothing");
        return true;
    }
    return Fail(error, line, "unknown command '" + cmd + "'");
}

// Takes script units and converts them here, so callers must not pass design coordinates, which
// would be shifted twice. Without a running engine the event is dropped.
void Pointer(PointerEvent::Kind kind, float x, float y) {
    if (Engine* e = Engine::Current()) {
        PointerEvent p;
        p.kind = kind;
        Vec2Design(x, y, p.x, p.y);
        e->InjectPointer(p);
    }
}

} // namespace

// All or nothing: the first bad line ends parsing and no partial script is returned. error is
// written only on failure.
std::optional<Script> Script::Parse(std::string_view text, std::string* error) {
    Script script;
    std::istringstream in{std::string(text)};
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
        // Counted before blank and comment lines are skipped, so messages give the line as an
        // editor shows it.
        ++line;
        // getline cuts only at the line feed, which leaves the carriage return of CRLF files at
        // the end of the line.
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string s; words >> s;)
            w.push_back(s);
        if (w.empty() || w[0][0] == '#')
            continue;
        ScriptCommand c;
        if (!ParseLine(w, line, c, error))
            return std::nullopt;
        script.commands.push_back(std::move(c));
    }
    return script;
}

std::optional<Script> Script::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream buf;
    buf << in.rdbuf();
    return Parse(buf.str(), error);
}

namespace {
std::function<std::string()>& WindowLister() {
    return Kestro::app().windowLister;
}

std::function<std::string()>& MemoryReporter() {
    return Kestro::app().memoryReporter;
}

// VmRSS and VmHWM of this process in KB (0 where /proc is missing).
void ResidentKb(long& rss, long& peak) {
    rss = peak = 0;
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // Both labels are six characters long, so the number is read from offset 6; strtol skips
        // the blanks before it and stops at the unit.
        if (line.rfind("VmRSS:", 0) == 0)
            rss = std::strtol(line.c_str() + 6, nullptr, 10);
        else if (line.rfind("VmHWM:", 0) == 0)
            peak = std::strtol(line.c_str() + 6, nullptr, 10);
    }
}
} // namespace

ScriptRunner* ScriptRunner::Start(Script script) {
    auto* obj = GameObject::Create("ScriptRunner");
    GameObject::DontDestroyOnLoad(obj);
    return obj->AddComponent<ScriptRunner>(std::move(script));
}

// Sets the baseline that "frames" subtracts from. The counters in the engine itself are left
// running.
void ScriptRunner::Mark() {
    markTime_ = Time::unscaledTime();
    if (Engine* e = Engine::Current()) {
        markPresented_ = e->presented();
        markSteps_ = e->loopSteps();
    }
}

void ScriptRunner::Update() {
    // Holds until the first command has begun, so the figures count from the start of the script,
    // not from the creation of the component.
    if (next_ == 0 && phase_ == 0)
        Mark();
    // Commands that take no frame (shot, quit, a finished wait) run back to back in one frame.
    while (next_ < script_.commands.size()) {
        const ScriptCommand& c = script_.commands[next_];
        if (!Step(c)) {
            // The loop sleeps through a wait and wakes for its end, looks again at the windows a poll
            // later for "until"; other commands act every frame.
            if (c.kind == ScriptCommand::Kind::Wait)
                Engine::WakeIn(std::max(0.0, start_ + c.seconds - Time::unscaledTime()));
            else
                Engine::WakeIn(c.kind == ScriptCommand::Kind::Until ? Engine::kRoutinePollSeconds : 0.0);
            return;
        }
        // Clearing phase_ along with the step forward makes the next command take its own start
        // time, even when it runs in this same frame.
        ++next_;
        phase_ = 0;
    }
}

// Called again with the same command until it returns true. A command that spans frames has to set
// phase_ to 1, or start_ would be taken anew on each call and its time would never run out.
bool ScriptRunner::Step(const ScriptCommand& c) {
    using K = ScriptCommand::Kind;
    const double now = Time::unscaledTime();
    if (phase_ == 0)
        start_ = now;
    switch (c.kind) {
    case K::Wait:
        phase_ = 1;
        // The small tolerance absorbs rounding in the time sums, so a wake-up that lands a hair
        // early still ends the wait instead of costing another frame.
        return now - start_ >= c.seconds - 1e-6;
    case K::Tap:
        if (phase_ == 0) {
            Pointer(PointerEvent::Kind::Down, c.x1, c.y1);
            phase_ = 1;
            // The release waits for the next Update, so press and release fall in different
            // frames.
            return false;
        }
        Pointer(PointerEvent::Kind::Up, c.x1, c.y1);
        return true;
    case K::Drag: {
        if (phase_ == 0) {
            Pointer(PointerEvent::Kind::Down, c.x1, c.y1);
            phase_ = 1;
            return false;
        }
        // A drag from x 100 to 500 over 2 s has t = 0.25 after 0.5 s, which puts x at 200. Zero
        // seconds goes straight to the end and avoids the division; the cap at 1 stops a late
        // frame from overshooting.
        double t = c.seconds <= 0 ? 1.0 : std::min(1.0, (now - start_) / c.seconds);
        float x = static_cast<float>(c.x1 + (c.x2 - c.x1) * t);
        float y = static_cast<float>(c.y1 + (c.y2 - c.y1) * t);
        Pointer(PointerEvent::Kind::Move, x, y);
        if (t < 1.0)
            return false;
        // A held drag finishes without a release, which leaves the finger down for a later "move"
        // or "up".
        if (!c.hold)
            Pointer(PointerEvent::Kind::Up, c.x2, c.y2);
        return true;
    }
    case K::Move: {
        // From where the held finger is now (design coordinates) to the target (script units).
        Engine* e = Engine::Current();
        if (!e)
            return true;
        if (phase_ == 0) {
            // The starting point is read once, in the first phase. Reading it every frame would
            // measure t from a point that had already moved and bend the even motion.
            if (!e->HeldPointer(0, moveFrom_[0], moveFrom_[1])) {
                Kestro::LogUtil::LogWarningFormat("script line {0}: no pointer is down", c.line);
                return true;
            }
            phase_ = 1;
        }
        float tx = 0, ty = 0;
        // Converted on each frame, so the target follows the current logical width. The event is
        // injected directly because moveFrom_ is in design coordinates already and Pointer would
        // shift it again.
        Vec2Design(c.x2, c.y2, tx, ty);
        double t = c.seconds <= 0 ? 1.0 : std::min(1.0, (now - start_) / c.seconds);
        PointerEvent p;
        p.kind = PointerEvent::Kind::Move;
        p.x = static_cast<float>(moveFrom_[0] + (tx - moveFrom_[0]) * t);
        p.y = static_cast<float>(moveFrom_[1] + (ty - moveFrom_[1]) * t);
        e->InjectPointer(p);
        return t >= 1.0;
    }
    case K::Up:
        if (c.here) {
            if (Engine* e = Engine::Current()) {
                PointerEvent p;
                p.kind = PointerEvent::Kind::Up;
                // HeldPointer fills the event with design coordinates, so it also goes in without
                // Pointer's shift. With no finger down the script only warns and carries on.
                if (!e->HeldPointer(0, p.x, p.y))
                    Kestro::LogUtil::LogWarningFormat("script line {0}: no pointer is down", c.line);
                else
                    e->InjectPointer(p);
            }
            return true;
        }
        Pointer(PointerEvent::Kind::Up, c.x1, c.y1);
        return true;
    case K::Resize:
        if (Engine* e = Engine::Current(); !e || !e->ResizeWindow(int(c.x1), int(c.y1)))
            Kestro::LogUtil::LogWarningFormat("script line {0}: the window cannot be resized", c.line);
        return true;
    case K::KeyBack:
        if (Engine* e = Engine::Current()) {
            // Like a tap, the key goes down in one frame and up in the next.
            if (phase_ == 0) {
                e->InjectKey(kKeyBack, true);
                phase_ = 1;
                return false;
            }
            e->InjectKey(kKeyBack, false);
        }
        return true;
    case K::Shot:
        if (Engine* e = Engine::Current())
            e->RequestScreenshot(c.path);
        // Logs the request, not a written file: the command ends without waiting for a result from
        // the engine.
        Kestro::LogUtil::LogFormat("script: shot {0}", c.path);
        return true;
    case K::Windows:
        // The first pair of brackets fetches the stored function and the second calls it; an empty
        // std::function would throw when called, hence the test.
        Kestro::LogUtil::LogFormat("script: windows: {0}", WindowLister() ? WindowLister()() : "none known");
        return true;
    case K::Until: {
        const std::string showing = WindowLister() ? WindowLister()() : "none known";
        if (showing == c.path) {
            Kestro::LogUtil::LogFormat("script: until: {0} after {1} s", c.path, now - start_);
            return true;
        }
        phase_ = 1;
        // Gives up with a warning and returns true, so a window that never shows delays the script
        // but does not hang it.
        if (now - start_ >= kUntilLimitSeconds) {
            Kestro::LogUtil::LogWarningFormat("script line {0}: still '{1}' after {2} s, not '{3}'", c.line,
                                              showing, kUntilLimitSeconds, c.path);
            return true;
        }
        return false;
    }
    case K::Stats:
        if (Engine* e = Engine::Current())
            e->stats().Reset();
        // Resets the baseline together with the engine's statistics, so a following "frames"
        // covers the same stretch as they do.
        Mark();
        Kestro::LogUtil::Log("script: frame figures start over");
        return true;
    case K::Frames:
        if (Engine* e = Engine::Current())
            Kestro::LogUtil::LogFormat("script: frames: {0} s, {1} presented, {2} loop steps",
                                       Time::unscaledTime() - markTime_, e->presented() - markPresented_,
                                       e->loopSteps() - markSteps_);
        // Each report starts the next stretch, so two "frames" in a row give separate figures, not
        // a running total.
        Mark();
        return true;
    case K::Memory: {
        long rss = 0, peak = 0;
        ResidentKb(rss, peak);
        size_t heap = 0;
#if defined(__GLIBC__)
        const struct mallinfo2 mi = mallinfo2();
        // glibc serves large blocks by mmap and counts them in hblkhd, outside uordblks, so both
        // are needed for the bytes in use. With other C libraries heap stays 0.
        heap = mi.uordblks + mi.hblkhd;
#endif
        std::string extra = MemoryReporter() ? MemoryReporter()() : std::string();
        Kestro::LogUtil::LogFormat("script: memory: rss {0} KB, peak {1} KB, heap {2} KB, components {3}, "
                                   "routines {4}{5}{6}",
                                   rss, peak, heap / 1024, World::LiveComponentCount(),
                                   RoutineRunner::Count(), extra.empty() ? "" : ", ", extra);
        return true;
    }
    case K::Quit:
        Kestro::LogUtil::Log("script: quit");
        // Step still returns true, so Update goes on to whatever commands follow in the script.
        Application::Quit();
        return true;
    }
    return true;
}

} // namespace kb::engine
