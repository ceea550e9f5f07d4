#pragma once
// Tearing down what a windowed test built: the window framework, its dialogs and packages, the UI root,
// the toolkit's registries and clock, the glyph cache and the text table. For tests linking kb_shell.
#include <memory>

#include "defs/App.h"
#include "platform/ui/GRoot.h"
#include "platform/ui/GTween.h"
#include "platform/ui/Text.h"
#include "platform/ui/UIPackage.h"
#include "rules/lang/LangProxy.h"
#include "shell/DialogUIMgr.h"
#include "shell/UITool.h"
#include "shell/WindowFramework.h"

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
