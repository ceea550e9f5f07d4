#pragma once
// Application-wide notices that lower layers raise and higher ones listen to without knowing each other:
// the end of every frame (after render), pause/resume, and quit. The engine raises them; stores such as
// the save store hook their durability barrier here. Main thread only.
#include <functional>
#include <vector>

namespace Kestro {

class AppEvents {
public:
    using Hook = std::function<void()>;
    using PauseHook = std::function<void(bool paused)>;

    // Returns a handle for Remove*.
    static int AddEndOfFrame(Hook hook);
    static int AddPause(PauseHook hook);
    static int AddQuit(Hook hook);
    static void Remove(int handle);

    static void RaiseEndOfFrame();
    static void RaisePause(bool paused);
    static void RaiseQuit();
    static void Clear();
};

} // namespace Kestro
