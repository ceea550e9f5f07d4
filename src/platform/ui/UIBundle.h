#pragma once
// UI packages and fonts out of the engine's asset bundles. Everything needed is read while the bundle
// is loaded, so the caller may unload the bundle right after.
#include <string>

#include "platform/engine/AssetBundle.h"

namespace kb::ui {

class UIPackage;

// Reads "<name>.uipkg" and every picture it lists; nullptr (logged) when the package file is missing or
// broken. Pictures missing from the bundle are logged when first drawn.
UIPackage* AddPackageFromBundle(const std::string& name, const engine::AssetBundle& bundle);

// Puts the bundle's fonts first in the fallback chain: DejaVu Sans, then Droid Sans Fallback. False
// (and the chain unchanged) when the bundle holds neither.
bool UseFontsFromBundle(const engine::AssetBundle& bundle);

} // namespace kb::ui
