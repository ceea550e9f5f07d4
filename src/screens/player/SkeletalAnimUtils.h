#pragma once
// Plays an item of the animation package: created, added to a parent (the top layer when none) and
// centred in it; every skeletal animation inside plays its default animation.
#include <functional>
#include <string>

#include "platform/ui/GComponent.h"

namespace kb {

class SkeletalAnimUtils {
public:
    // animName (when not empty) becomes the default animation of every skeletal part; the controller
    // "loop" is set to page 1 exactly when isloop. OnFinish runs once per skeletal part when its
    // animation completes, after the created component was disposed when autoDestory is set.
    // Returns the created component, or nullptr (logged) when the item does not exist; OnFinish then
    // runs at once, so a caller waiting for it goes on.
    static ui::GComponent* ShowAnim(const std::string& animFile, const std::string& animName,
                                    ui::GComponent* parent, bool isloop, float timeScale,
                                    std::function<void()> OnFinish, bool autoDestory);
};

} // namespace kb
