#pragma once
// Application-wide facts and paths.
#include <string>

namespace kb::engine {

class Application {
public:
    // The app package's streaming-assets folder (StreamingAssets/ beside the executable by default).
    static const std::string& streamingAssetsPath();
    // The private data folder: SDL_GetPrefPath("Kestro", "Blocks") unless overridden (--data-dir).
    static const std::string& persistentDataPath();
    static void SetStreamingAssetsPath(std::string path);
    static void SetPersistentDataPath(std::string path); // the folder is created when missing

    // The running platform: "Android" there, "Linux" on the desktop.
    static const std::string& platform();
    static bool isAndroid();
    static const char* version();    // build setting, "1.0.0"
    static const char* identifier(); // build setting, "com.kestro.blocks"

    // Asks the frame loop to end after the current frame.
    static void Quit();
    static bool isQuitRequested();
    static void ResetQuitRequest();
};

} // namespace kb::engine
