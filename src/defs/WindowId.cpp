/*
 * Turns a window id into its text: a single switch maps each enumerator to a literal spelled as in
 * the enum, mixed case included, so SETTING stays upper case while RewardGet does not.
 */
#include "defs/WindowId.h"

namespace kb {

std::string_view ToString(WindowId id) {
    // There is no default label, so a compiler that checks enum switches can warn when an
    // enumerator is added without a case here.
    switch (id) {
    case WindowId::NONE: return "NONE";
    case WindowId::INIT: return "INIT";
    case WindowId::PRELOAD: return "PRELOAD";
    case WindowId::HOME: return "HOME";
    case WindowId::GAME: return "GAME";
    case WindowId::HIGH_SCORE: return "HIGH_SCORE";
    case WindowId::TEST_BLOCK: return "TEST_BLOCK";
    case WindowId::GAME_FAILED: return "GAME_FAILED";
    case WindowId::TIPS: return "TIPS";
    case WindowId::DIALOG: return "DIALOG";
    case WindowId::LOADING_TIP: return "LOADING_TIP";
    case WindowId::AD_LOADING_TIP: return "AD_LOADING_TIP";
    case WindowId::InputMask: return "InputMask";
    case WindowId::InputDialog: return "InputDialog";
    case WindowId::SwitchWindow: return "SwitchWindow";
    case WindowId::RewardGet: return "RewardGet";
    case WindowId::SETTING: return "SETTING";
    case WindowId::IDFA: return "IDFA";
    case WindowId::PuzzlePromote: return "PuzzlePromote";
    case WindowId::PuzzleGame: return "PuzzleGame";
    case WindowId::PuzzleHintAd: return "PuzzleHintAd";
    case WindowId::PuzzleSuccess: return "PuzzleSuccess";
    case WindowId::PuzzleFailed: return "PuzzleFailed";
    case WindowId::PuzzleReward: return "PuzzleReward";
    case WindowId::PuzzlePush: return "PuzzlePush";
    case WindowId::ShopMain: return "ShopMain";
    }
    // Reached only by a number that has no enumerator, such as 26 cast to WindowId.
    return "";
}

} // namespace kb
