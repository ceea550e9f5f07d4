/*
 * Keeps a list of screens in the app context, newest at the back, and sends the back key to the
 * last one still up. Entries are keyed by id, and queries first prune those whose isUp no longer
 * answers true, so a screen that vanished without Closed cannot hold the back key.
 */
#include "defs/platform/PlatformScreen.h"

#include <algorithm>
#include <vector>

#include "defs/App.h"

namespace kb::platform {
namespace {

struct Screen {
    const void* id;
    std::string name;
    std::function<bool()> isUp;
    std::function<void()> onBack;
};

// The context's list: each run (each test) starts with none.
struct ScreenList {
    std::vector<Screen> screens;
};
std::vector<Screen>& Screens() {
    return Kestro::app().Get<ScreenList>().screens;
}

// An entry with an empty isUp counts as gone, so it disappears at the first query.
void DropGone() {
    auto& s = Screens();
    s.erase(std::remove_if(s.begin(), s.end(), [](const Screen& e) { return !e.isUp || !e.isUp(); }),
            s.end());
}

} // namespace

void PlatformScreen::Opened(const void* id, std::string name, std::function<bool()> isUp,
                            std::function<void()> onBack) {
    // Reopening an id replaces its entry and makes it the newest.
    Closed(id);
    Screens().push_back({id, std::move(name), std::move(isUp), std::move(onBack)});
}

void PlatformScreen::Closed(const void* id) {
    auto& s = Screens();
    s.erase(std::remove_if(s.begin(), s.end(), [id](const Screen& e) { return e.id == id; }), s.end());
}

bool PlatformScreen::IsShowing() {
    DropGone();
    return !Screens().empty();
}

std::vector<std::string> PlatformScreen::Names() {
    DropGone();
    std::vector<std::string> names;
    for (const auto& e : Screens())
        names.push_back(e.name);
    return names;
}

bool PlatformScreen::Back() {
    // Prunes first, so back() below is a live screen.
    if (!IsShowing())
        return false;
    // Off the list before it runs: the close may open or close other screens.
    std::function<void()> onBack = std::move(Screens().back().onBack);
    Screens().pop_back();
    // Without onBack the key still counts as handled.
    if (onBack)
        onBack();
    return true;
}

void PlatformScreen::ResetForTests() {
    Screens().clear();
}

} // namespace kb::platform
