#pragma once
// The game's analytics event and parameter names. They are what the analytics project's dashboards
// and the report filter match on, so they never change.
namespace kb::AnalyticsDefine {

inline constexpr const char* UserLevelUp = "User_LevelUp";
inline constexpr const char* LevelStart = "Level_Start";
inline constexpr const char* LevelRestart = "Level_Restart";
inline constexpr const char* LevelFinish = "Level_Finish";
inline constexpr const char* PuzzleStart = "Puzzle_Start";
inline constexpr const char* PuzzleRestart = "Puzzle_Restart";
inline constexpr const char* PuzzleSuccess = "Puzzle_Success";
inline constexpr const char* PuzzleFailed = "Puzzle_Failed";
inline constexpr const char* Guide_Show = "Guide_Show";
inline constexpr const char* Guide_Pass = "Guide_Pass";
inline constexpr const char* UI_OPEN = "UI_OPEN";
inline constexpr const char* UI_CLOSE = "UI_CLOSE";
inline constexpr const char* BTN_CLICK = "BTN_CLICK";
inline constexpr const char* AD_FAILD = "AD_FAILD_";
inline constexpr const char* Get_Rotate = "Get_Rotate";
inline constexpr const char* Spend_Rotate = "Spend_Rotate";
inline constexpr const char* Get_Magnet = "Get_Magnet";
inline constexpr const char* Spend_Magnet = "Spend_Magnet";
inline constexpr const char* Get_Star = "Get_Star";
inline constexpr const char* Spend_Star = "Spend_Star";
inline constexpr const char* Get_Skin = "Get_Skin";

inline constexpr const char* SOURCE = "source";
inline constexpr const char* PAGE = "page";
inline constexpr const char* PLAY_TIME = "play_time";
inline constexpr const char* IsRestart = "is_restart";
inline constexpr const char* COIN = "coin";
inline constexpr const char* ID = "id";
inline constexpr const char* VOL = "vol";
inline constexpr const char* TOTAL = "total";
inline constexpr const char* GET_CNT = "GetCnt";

} // namespace kb::AnalyticsDefine
