#pragma once
// The drawing kit of the desktop stand-ins' own screens (the store's review dialog, the games-services
// leaderboard): plain toolkit objects in the game's house colours, built in code as an SDK draws its
// screens, not from the game's packages.
#include <functional>
#include <string>

#include "platform/ui/GRoot.h"
#include "platform/ui/Text.h"
#include "platform/ui/Widgets.h"

namespace kb::services::standin {

inline constexpr ui::Color kPanel{255, 248, 236, 255};
inline constexpr ui::Color kPanelLip{232, 215, 188, 255};
inline constexpr ui::Color kInk{43, 47, 74, 255};
inline constexpr ui::Color kMuted{154, 163, 184, 255};
inline constexpr ui::Color kWhite{255, 255, 255, 255};
inline constexpr ui::Color kGold{255, 200, 61, 255};
inline constexpr ui::Color kGoldLip{217, 147, 26, 255};
inline constexpr ui::Color kGreen{76, 199, 99, 255};
inline constexpr ui::Color kGreenLip{46, 145, 71, 255};
inline constexpr ui::Color kBlue{63, 162, 247, 255};
inline constexpr ui::Color kBlueLip{35, 112, 196, 255};
inline constexpr ui::Color kRed{240, 82, 79, 255};
inline constexpr ui::Color kRedLip{184, 48, 47, 255};
inline constexpr ui::Color kPurple{140, 91, 232, 255};
inline constexpr ui::Color kPurpleLip{95, 54, 181, 255};
inline constexpr ui::Color kGrey{154, 163, 184, 255};
inline constexpr ui::Color kGreyLip{107, 115, 137, 255};

// The stand-ins speak the game's language: start-up hands them the game's text look-up. Text(key, fallback)
// gives the fallback while none is set or the key has no text.
void SetTextSource(std::function<std::string(const std::string& key)> source);
std::string Text(const std::string& key, const std::string& fallback);

ui::GGraph* AddRect(ui::GComponent* parent, float x, float y, float w, float h, ui::Color fill,
                    float radius = 0);
ui::GTextField* AddLabel(ui::GComponent* parent, const std::string& text, float x, float y, float w, float h,
                         int size, ui::Color color, ui::AlignType align = ui::AlignType::Center);
// A raised button: a darker lip under the face, the title centred; onClick runs on a click.
ui::GComponent* AddButton(ui::GComponent* parent, const std::string& name, const std::string& title, float x,
                          float y, float w, float h, ui::Color face, ui::Color lip, ui::Color titleColor,
                          std::function<void()> onClick);
// A round close button with a drawn cross (no font has to carry the sign).
ui::GComponent* AddCloseButton(ui::GComponent* parent, const std::string& name, float x, float y, float size,
                               std::function<void()> onClick);
// A five-pointed star drawn as a shape, centred in a w × h box.
ui::GGraph* AddStar(ui::GComponent* parent, float x, float y, float w, float h, ui::Color fill);
// A cream panel with its lip and flat shadow, and a title plate overlapping its top edge.
ui::GComponent* AddPanel(ui::GComponent* parent, float x, float y, float w, float h, const std::string& title,
                         ui::Color plate, ui::Color plateLip);

// A modal window the size of the screen (design units), not yet shown.
ui::Window* NewScreenWindow(const std::string& name);
// Shows the window as a platform screen (listed by the window's name): `window` refers to it, and the
// back key runs onBack while it is up (the game's own back handling leaves it alone).
void ShowScreen(ui::ObjRef& window, ui::Window* win, std::function<void()> onBack);
// Hides the window (the dimming goes with it) and frees it; the reference is cleared.
void DisposeWindow(ui::ObjRef& window);

} // namespace kb::services::standin
