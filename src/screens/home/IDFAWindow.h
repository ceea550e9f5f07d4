#pragma once
// The ad-tracking prompt: asks a player who limited ad tracking to allow it in the device settings.
// Opens at most once per install. Modal, centred, scales in and out.
#include "defs/WinTool.h"
#include "screens/home/HomeUI.h"
#include "shell/BaseWindow.h"

namespace kb {

class IDFAWindow : public BaseWindow<UIIDFAFrame> {
public:
    explicit IDFAWindow(const WinArgs& values);
    // Opens the prompt when the advertising identifier is all zeros and it was never shown; true when
    // it opened.
    static bool Show();

protected:
    void OnInit() override;
};

} // namespace kb
