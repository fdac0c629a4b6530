// CKorvane: construction, boot, states and the moves of the position.
#include "engine/korvane.h"

#include <cstdio>
#include <ctime>

#include "display/stage.h"
#include "display/tween_table.h"
#include "engine/engine_pointer_state.h"
#include "engine/engine_shell.h"
#include "engine/vars/korvane_var_host.h"
#include "engine/expr/korvane_variables.h"
#include "engine/korvane_net.h"
#include "engine/message_layers.h"
#include "engine/native_plugins.h"
#include "fs/encoding.h"
#include "input/ime.h"
#include "engine/vars/system_variables.h"
#include "gfx/surface_manager.h"
#include "input/key_config.h"
#include "input/korvane_input.h"
#include "input/text_field.h"
#include "input/mouse_cursor.h"
#include "input/multi_touch.h"
#include "media/audio_mixer.h"
#include "media/sound_manager.h"
#include "media/video/video_player.h"
#include "save/save_data.h"
#include "text/backlog.h"

namespace korvane {

namespace {

constexpr const char* kMacroFile = "macro.iet";

void WriteToStderr(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace

CKorvane::CKorvane(SEngineConfig config)
    : m_config(std::move(config)),
      m_variables(std::make_unique<CKorvaneVariables>()),
      // One generator for the whole run, seeded with the time in seconds.
      m_varHost(std::make_unique<CKorvaneVarHost>(*this, uint32_t(std::time(nullptr)))),
      m_logOutput(WriteToStderr),
      m_keyConfig(std::make_unique<CKorvaneKeyConfig>()),
      m_saveData(std::make_unique<CSaveData>(
          CSaveData::SSettings{m_config.saveDataPath, GetEngineCharset(), m_config.noSave})) {
    RegisterCommands();
    ResetMessageLayers();
    m_variables->AddQuoteCharacter('\'');
    m_scripts.SetLog([this](int level, const std::string& text) { Log(level, text); });
    SStartupSystemInputs startup;
    startup.gameDataPath = m_config.gameDataPath;
    startup.saveDataPath = m_config.saveDataPath;
    WriteStartupSystemVariables(*m_variables, startup);
}

CKorvane::~CKorvane() {
    // The debugger learns that the engine ends.
    if (m_net) m_net->SendExit();
    m_logTap = nullptr;
    // The Lua state first: its objects call into everything below.
    m_luaHost.reset();
    // Tweens keep their layers alive and layers their surfaces: tweens,
    // then the stage, then the surface manager.
    CTweenTable::Global().Clear();
    // An open dialog would answer into an engine that is gone.
    if (m_shell && m_shell->IsDialogOpen()) m_shell->CloseDialog();
    m_ime.reset();
    m_messages.reset();
    m_stage.reset();
    m_surfaces.reset();
}

void CKorvane::ResetMessageLayers() {
    m_ime.reset();  // it prints into one of them
    m_messages = std::make_unique<CMessageLayers>();
    // The default face ("ＭＳ ゴシック") in the engine character set.
    m_messages->defaultStyle.face = FromUtf8("ＭＳ ゴシック");
    m_messages->defaultStyle.rubyFace = m_messages->defaultStyle.face;
}

bool CKorvane::Boot(bool restart) {
    m_posted.clear();
    m_macroFiles = {kMacroFile};
    m_callStack.clear();
    m_deferredHandlers.clear();
    ResetReadingState();
    CTweenTable::Global().Clear();
    ResetTransition();  // its tween went with the table
    m_tweenTags.reset();
    ResetMessageLayers();
    // The pages stay; the view closes and the backlog's settings restart.
    HideClickGlyph();
    m_clickGlyph = SClickGlyphState();
    m_backlogSettings = SBacklogSettings();
    if (m_backlog) {
        m_backlog->CloseView();
        for (auto& [name, list] : m_backlog->tweenLists) list.clear();
    }
    UnplaceBacklogView();
    // A restart begins with an empty layer tree.
    if (restart && m_renderer) SetRenderer(m_renderer);
    while (m_variables->ScopeCount() > 0) m_variables->PopScope();  // each call's scope went with it
    m_caret.MoveTo(m_config.bootScript, 0);
    m_debugMode = m_config.debugMode;
    m_debugLevel = m_config.debugLevel;
    if (!restart) {
        WriteBootSystemVariables(*m_variables);
        LoadSystemData();
    }
    // Every sound goes; the channels and the looping tags with them.
    if (m_mixer) {
        m_music->Clear();
        m_effects->Clear();
    }
    m_musicHandle = m_fadingMusicHandle = 0;
    StopFullWindowVideo();
    m_effectChannels.clear();
    m_savedMusicTag = CScriptBlock();
    m_savedEffectTags.clear();
    m_layerHistories.clear();
    m_heldScreenshot.reset();
    // The Lua state lives on; the hooks a game set do not.
    m_luaHooks = SLuaHookNames();
    return m_scripts.LoadScript(m_caret.file);
}

void CKorvane::SetState(EState state) {
    if (m_caret.state == EState::Loading) return;
    m_caret.previousState = m_caret.state;
    m_caret.state = state;
    if (state == EState::Running) {
        if (m_caret.previousState == EState::ClickWait) CallLuaHook(ELuaHook::ClickWaitOut);
        // Leaving any wait: its deadline and flags are spent. The click
        // glyph refresh joins here.
        m_caret.deadline = 0;
        m_caret.waitTime = m_caret.waitText = m_caret.waitTextDone = false;
        m_caret.waitSound = m_caret.waitVideo = false;
        HideClickGlyph();
    } else if (state == EState::ClickWait || state == EState::Stopped) {
        if (state == EState::ClickWait) CallLuaHook(ELuaHook::ClickWaitIn);
        AutoSaveStep();
    } else if (state == EState::WindowHidden) {
        RunEventHandler(m_reading.slots[kEventHideIn]);
    } else if (state == EState::Backlog) {
        RunEventHandler(m_reading.slots[kEventBacklogIn]);
    } else if (state == EState::Exit && m_caret.previousState != EState::Exit) {
        SaveSystemData(true);
    }
    ApplyTouchHold();
}

void CKorvane::PopState() {
    const EState left = m_caret.state;
    m_caret.state = m_caret.previousState;
    ApplyTouchHold();
    // Events raised while the modal state ran, newest first.
    std::vector<CScriptBlock> deferred;
    deferred.swap(m_deferredHandlers);
    for (auto handler = deferred.rbegin(); handler != deferred.rend(); ++handler) RunEventHandler(*handler);
    if (left == EState::WindowHidden) RunEventHandler(m_reading.slots[kEventHideOut]);
    if (left == EState::Backlog) RunEventHandler(m_reading.slots[kEventBacklogOut]);
}

// Touch hold (a held finger) serves auto mode: it is on only while a click
// wait runs with auto mode allowed.
void CKorvane::ApplyTouchHold() {
    if (m_touch) m_touch->SetUseTouchHold(m_caret.state == EState::ClickWait && m_reading.autoModeAllowed);
}

void CKorvane::EnterExitState() {
    if (m_caret.state == EState::Loading) return;
    m_caret.previousState = m_caret.state;
    m_caret.state = EState::Exit;
    if (m_caret.previousState != EState::Exit) SaveSystemData(true);
}

bool CKorvane::Jump(std::string file, const std::string& label) {
    if (file.empty()) file = m_caret.file;
    if (m_scripts.LoadScript(file)) return true;
    int32_t index = 0;
    if (!label.empty()) {
        const SParsedScript* script = m_scripts.Find(file);
        auto found = script->labels.find(label);
        if (found == script->labels.end()) return true;
        index = found->second;
    }
    m_caret.MoveTo(std::move(file), index);
    return false;
}

bool CKorvane::Call(std::string file, const std::string& label) {
    m_callStack.push_back(m_caret);
    if (Jump(std::move(file), label)) {
        m_callStack.pop_back();
        return true;
    }
    // Checked after the target is known, so a missing label or macro is
    // still reported as such at the limit.
    auto undo = [this] {
        m_caret = std::move(m_callStack.back());
        m_callStack.pop_back();
    };
    if (m_callStack.size() > kMaxCallDepth) {
        undo();
        throw CScriptLimitError(ELimit::CallDepth);
    }
    try {
        m_variables->PushScope();
    } catch (...) {
        undo();  // the call stack and the scopes stay the same depth
        throw;
    }
    if (m_reading.inRightClick) ++m_reading.rightClickNesting;
    return false;
}

bool CKorvane::Return() {
    if (m_callStack.empty()) return true;
    m_caret = std::move(m_callStack.back());
    m_callStack.pop_back();
    ApplyTouchHold();
    if (m_reading.inRightClick) {
        // The return that matches the entering call leaves the subroutine
        // and writes the global and system files when they changed.
        if (m_reading.rightClickNesting > 0) {
            --m_reading.rightClickNesting;
        } else {
            m_reading.inRightClick = false;
            Save(false, false, "");
        }
    }
    m_variables->PopScope();
    // Back in a wait that a handler or the right-click subroutine
    // interrupted: its click-wait glyph shows again.
    if (m_caret.state == EState::ClickWait || m_caret.state == EState::Stopped) ShowClickGlyph();
    return false;
}

void CKorvane::ReloadAll() {
    m_scripts.Clear();
    for (CCaret& entry : m_callStack) {
        if (!entry.file.empty()) m_scripts.LoadScript(entry.file);
    }
    if (!m_caret.file.empty()) m_scripts.LoadScript(m_caret.file);
}

}  // namespace korvane
