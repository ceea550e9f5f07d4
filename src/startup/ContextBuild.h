#pragma once
// The game's app context, filled for the shipped game: which service answers each slot, what each seam
// does and how each manager is set up when it is made. Building makes no manager and reads no file:
// every entry is a value, a slot's maker or a set-up that runs when its object is first made, so the
// entries may be written down in any order, and a manager is set up the same whether it is first used
// before or after start-up. docs/startup.md lists them.
#include "startup/Startup.h"

namespace Kestro {
class App;
}

namespace kb {

// Fills `app` (the current context) for one run of the game with `options`. Once, before the scenes.
void BuildContext(Kestro::App& app, const StartupOptions& options);

// The SDK hub carries the game's analytics events from here on (start-up: once the hub has started).
void ConnectAnalyticsHub();

} // namespace kb
