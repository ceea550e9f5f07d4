#pragma once
// Scripted input for tests and demonstrations (--script FILE). One command a line, seconds of real time,
// coordinates in design units, y down: x in the 1080-wide design column (centred on screens wider than
// 9:16), y from the top over the logical height (1920 at 9:16 and wider, 2400 at 1080 x 2400; see
// engine/Screen.h):
//
//   wait SECONDS               nothing happens for that long
//   tap X Y                    pointer down, and up on the next frame
//   drag X1 Y1 X2 Y2 SECONDS   pointer down at the start, moved every frame, up at the end
//   move X Y SECONDS           a held pointer moves from where it is to X Y, every frame
//   up [X Y]                   pointer up (ends a held drag; alone: where the finger is now)
//   resize W H                 the window (headless: the offscreen target) becomes W x H pixels
//   key back                   the back key, down and up
//   shot FILE.png              the next rendered frame saved as PNG (window or headless)
//   windows                    logs "script: windows: A B ..." (the windows on screen, oldest first)
//   until A B ...              waits until the windows on screen are exactly A B ... (as "windows"
//                              names them), checked every frame; after 60 s of frame time it logs a
//                              warning and goes on (a run under load waits for what it needs, not a time)
//   stats                      the frame figures --stats prints start over from here
//   frames                     logs "script: frames: S s, P presented, L loop steps" since the last
//                              "stats" or "frames" (game-independent frame time; headless, the loop
//                              steps are those a window would have woken for)
//   memory                     logs "script: memory: rss R KB, peak P KB, heap H KB, ..." (resident and
//                              peak resident memory, the allocator's bytes in use, then what the
//                              memory reporter adds: the UI's live objects, pictures and caches)
//   quit                       the program ends after this frame
//
// Blank lines and lines starting with "#" are skipped. The runner is a persistent scene object, so the
// engine runs it at frame time, before the frame's render; its input reaches the UI in the next frame's
// input phase, as the backend's own events do.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/Object.h"

namespace kb::engine {

struct ScriptCommand {
    enum class Kind {
        Wait,
        Tap,
        Drag,
        Move,
        Up,
        Resize,
        KeyBack,
        Shot,
        Windows,
        Until,
        Stats,
        Frames,
        Memory,
        Quit
    };
    Kind kind = Kind::Wait;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0, seconds = 0;
    bool hold = false; // a drag that keeps the pointer down at its end (released by a later "up X Y")
    bool here = false; // "up" without coordinates
    std::string path;  // shot: the file; until: the windows awaited, one space apart
    int line = 0;
};

struct Script {
    std::vector<ScriptCommand> commands;
    // A script, or nullopt with "line N: why" in error.
    static std::optional<Script> Parse(std::string_view text, std::string* error = nullptr);
    static std::optional<Script> Load(const std::string& path, std::string* error = nullptr);
};

class ScriptRunner : public Component {
public:
    explicit ScriptRunner(Script script) : script_(std::move(script)) {}
    // Puts a runner on a new persistent object of the running engine.
    static ScriptRunner* Start(Script script);
    void Update() override;
    // What "windows" reports and what "memory" adds come from the app context (windowLister,
    // memoryReporter), which start-up fills.
    // How long "until" waits for its windows before it gives up, in seconds of frame time.
    static constexpr double kUntilLimitSeconds = 60;
    bool finished() const { return next_ >= script_.commands.size() && phase_ == 0; }
    size_t executed() const { return next_; }

private:
    // Runs one step of the current command; false while it needs more frames.
    bool Step(const ScriptCommand& c);
    Script script_;
    size_t next_ = 0;
    int phase_ = 0;    // 0: not begun; then per command
    double start_ = 0; // real time the command began
    // Where "frames" counts from: frame time, presents and loop steps at the last mark.
    double markTime_ = 0;
    uint64_t markPresented_ = 0, markSteps_ = 0;
    void Mark();
    float moveFrom_[2] = {0, 0};
};

} // namespace kb::engine
