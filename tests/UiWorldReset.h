#pragma once
// Tearing down what a windowed test built: the window framework, its dialogs and packages, the UI root,
// the toolkit's registries and clock, the glyph cache and the text table. For tests linking kb_shell.
#include <memory>

#include "defs/App.h"
#include "shell/DialogUIMgr.h"
#include "shell/UITool.h"
#include "shell/WindowFramework.h"
#include "shell/lang/LangProxy.h"
#include "ui/GRoot.h"
#include "ui/GTween.h"
#include "ui/Text.h"
#include "ui/UIPackage.h"

namespace kbtest {

inline void ResetUiWorld(std::unique_ptr<kb::ui::GRoot>& root) {
    kb::WindowFramework::Uninstall();
    Kestro::app().Forget<kb::DialogUIMgr>();
    kb::UITool::Reset();
    root.reset();
    kb::ui::UIPackage::RemoveAllPackages();
    kb::ui::UIObjectFactory::ClearExtensions();
    kb::ui::UITime::Reset();
    // The glyph cache holds textures of the renderers used here; dropping it with them keeps it tidy.
    kb::ui::FontManager::Get().ClearCaches();
    Kestro::app().Forget<kb::LangProxy>();
}

} // namespace kbtest
