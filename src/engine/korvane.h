// CKorvane: the engine core. Owns the script store, the position and call
// stack, the variables and the command map, and runs the interpreter one
// frame at a time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/backlog_settings.h"
#include "engine/caret.h"
#include "engine/lua_hooks.h"
#include "engine/lua_host.h"
#include "engine/reading_state.h"
#include "engine/reported_errors.h"
#include "engine/script_limits.h"
#include "engine/script_store.h"
#include "script/script_block.h"

namespace korvane {

class CKorvaneVariables;
class CCoverageRecorder;
class CKorvaneVarHost;
class IGraphicsRenderer;
class ISurface;
class IInputDevice;
class CKorvaneInput;
class CKorvaneTouch;
class CMouseCursor;
class CKorvaneKeyConfig;
class CTextField;
class CStage;
class IDisplayObject;
class CSurfaceManager;
class CEnginePointerState;
class CKorvaneLayer;
class CStageTransition;
struct STweenTagState;
struct SStageLayout;
class CMessageLayers;
struct SMessageLayerState;
class CTextLayer;
class CIme;
class IAudioDevice;
class CAudioMixer;
class CSoundManager;
class CVideo;
class CErrorOverlay;
class CSaveData;
struct SBacklogSaveFields;
class IEngineShell;
class CKorvaneNet;
class CBackLog;
class CSerializer;
class CNativePlugins;
class CGameSaveState;
struct SSaveContents;

// What the engine takes from start-up; every text in the engine character set.
struct SEngineConfig {
    std::string bootScript = "main.iet";
    int32_t debugMode = 0;
    int32_t debugLevel = 0;
    std::string gameDataPath;
    std::string saveDataPath;
    std::map<std::string, std::string> arguments;
    int32_t width = 800;
    int32_t height = 600;
    bool sideCut = false;
    std::string sidePicture;     // image that tiles the letter-box bars
    int32_t powerSaving = 0;     // 0 off, 1 on
    int64_t surfaceCacheSize = 0;  // bytes of released images kept
    // Commands one frame runs at most before the script resumes in the next.
    uint32_t frameCommandBudget = kFrameCommandBudget;
    // Developer mode: every error is also written to stderr and shown over
    // the stage until a click, whatever the debug mode and level.
    bool developerMode = false;
    // "ini.NoSave": save files are read but never written. On unless start-up
    // says otherwise, so an engine made by a test or a tool writes nothing.
    bool noSave = true;
};

class CKorvane {
public:
    using CCaret = korvane::CCaret;
    // A tag handler: (the command, with `$` attributes evaluated; whether it
    // is replayed from a save).
    using CHandler = void (CKorvane::*)(CScriptBlock& command, bool restoring);
    // Receives each finished log line (UTF-8, no line end) in debug mode 1.
    using CLogOutput = std::function<void(const std::string& utf8Line)>;
    // Offered each command whose line is 0 or more before the command map;
    // true when it consumed the command (the Lua tag filter).
    using CTagFilter = std::function<bool(CScriptBlock& command)>;
    // Shows a message box (caption, text; engine text) and returns when it closed.
    using CMessageFunction = std::function<void(const std::string& caption, const std::string& text)>;

    static constexpr int kLevelError = 1;
    static constexpr int kLevelWarning = 2;
    static constexpr int kLevelTrace = 3;
    // A formatted log message is cut at this many bytes.
    static constexpr size_t kMaxLogMessage = 10240;

    explicit CKorvane(SEngineConfig config);
    ~CKorvane();
    CKorvane(const CKorvane&) = delete;
    CKorvane& operator=(const CKorvane&) = delete;

    // Resets the game and loads the boot script; `restart` keeps the system
    // data (the reset tag). True when the boot script cannot be loaded.
    bool Boot(bool restart);
    // One frame at engine time `now` (ms).
    void Update(uint32_t now);
    // Runs one command (a copy: evaluation never changes the stored script).
    // A limit reached or memory running out while it runs is reported as an
    // error of the command, and the script goes on with the next one.
    void Dispatch(CScriptBlock command, bool restoring);

    EState GetState() const { return m_caret.state; }
    void SetState(EState state);
    void PopState();

    // Moving the position; each returns true on failure. Call throws
    // CScriptLimitError, leaving everything as it was, when the call stack
    // already holds kMaxCallDepth entries.
    bool Jump(std::string file, const std::string& label);
    bool Call(std::string file, const std::string& label);
    // Returns to the top of the call stack; true when the stack was empty.
    bool Return();
    void ReloadAll();

    // Log output at `level` (shown when the debug mode is not 0 and the debug
    // level is at least `level`). Texts are in the engine character set.
    void Log(int level, const std::string& message);
    // Log with the script position and the command in front of the message.
    void ReportError(int level, const CScriptBlock& command, const std::string& message);
    void SetLogOutput(CLogOutput output) { m_logOutput = std::move(output); }
    // Every error (level 1) reported so far, whatever the debug mode.
    const CReportedErrors& ReportedErrors() const { return m_errors; }
    // The developer mode's error overlay; null outside developer mode.
    CErrorOverlay* ErrorOverlay() { return m_errorOverlay.get(); }
    // The interpreter state in words with the position it stands at:
    // "waiting for a click at main.iet(12)" (engine text).
    std::string DescribeState() const;
    // The names of the built-in tags, in no particular order.
    std::vector<std::string> CommandNames() const;
    void SetMessageFunction(CMessageFunction message) { m_message = std::move(message); }
    void SetTagFilter(CTagFilter filter) { m_tagFilter = std::move(filter); }
    // Debug skip: until the position reaches command `index` of the current
    // file, click waits, stops and waits end at once; -1 switches it off.
    void SetDebugSkipTarget(int32_t index) { m_debugSkipTarget = index; }
    int32_t DebugSkipTarget() const { return m_debugSkipTarget; }
    // The display: the window's renderer (builds the stage and the surface
    // manager), one frame drawn and shown, the layout redone after the
    // window changed size, one redraw asked for.
    void SetRenderer(std::shared_ptr<IGraphicsRenderer> renderer);
    // The keyboard, mouse, pad and touch device input is polled from each
    // frame; it must outlive the engine.
    void SetInputDevice(IInputDevice* device);
    CStage* Stage() { return m_stage.get(); }
    CSurfaceManager* Surfaces() { return m_surfaces.get(); }
    // An image of the surface manager, bound for as long as the returned
    // pointer (and its copies) live; null when it cannot be loaded.
    std::shared_ptr<ISurface> BindImage(const std::string& name);
    CKorvaneInput* Input() { return m_input.get(); }
    // Sound output: the device the mixer plays through (it must outlive the
    // engine); without one, sounds run on the frame clock silently.
    void SetAudioDevice(IAudioDevice* device);
    // The music and the effect manager (made on first use).
    CSoundManager& MusicManager();
    CSoundManager& EffectManager();
    // The handle on effect channel `id`; 0 when the channel has no sound.
    int EffectChannelHandle(const std::string& id) const;
    // The ids of the effect channels that have had a sound, in byte order.
    std::vector<std::string> EffectChannelIds() const;
    int MusicHandle() const { return m_musicHandle; }
    // The application around the engine (window title and state, the
    // dialog window, opening addresses); it must outlive the engine. Null:
    // none (tools and tests).
    void SetShell(IEngineShell* shell) { m_shell = shell; }
    IEngineShell* Shell() { return m_shell; }
    CKorvaneKeyConfig& KeyConfig() { return *m_keyConfig; }
    // The text field of the ime tag while one is open.
    CTextField* TextField() { return m_textField.get(); }
    // The entry of the ime tag printed into a message layer, while one runs.
    CIme* Ime() { return m_ime.get(); }
    // The current message layer; null before the first "chgmsg".
    std::shared_ptr<CTextLayer> CurrentTextLayer();
    CMessageLayers& MessageLayers() { return *m_messages; }
    // Runs an engine event handler (a tag with "file", "label", "call" and
    // "handler"); true when it failed. Throws CScriptLimitError when it
    // would call past kMaxCallDepth.
    bool RunEventHandler(const CScriptBlock& handler);
    // Runs `handler` now, or after the modal state ends when the
    // interpreter is in state 2 or a state above 4.
    void RunOrDeferEventHandler(const CScriptBlock& handler);
    void Render();
    void RefitStage();
    // The same, with the back buffer shown in the window through `presentation`.
    void RefitStage(const SStageLayout& presentation);
    void RequestRedraw();
    // The pointer moved in the window (shows a hidden cursor). Wheel
    // notches reach the input through the input device.
    void NotifyPointerMoved();
    // Whether frames should run without waiting: command or control skip
    // runs while skipping is allowed, or a debug skip runs.
    bool IsSkipping() const {
        return (m_reading.skipAllowed && (m_reading.commandSkip || m_reading.controlSkip)) || m_debugSkipTarget >= 0;
    }

    // Reading state (reading_state.cpp). Turning on needs the mode allowed
    // unless `force`; a change sets "s.status.*" and runs the in or out slot.
    void SetAutoMode(bool on, bool force);
    void SetSkipAllowed(bool allowed);
    void SetCommandSkip(bool on, bool force);
    void SetControlSkip(bool on);
    // Shows the avoid picture over everything and blocks the layers' input.
    void SetAvoid(bool on);
    // A window button (0 close, 1 maximise or full screen, 2 minimise)
    // offered to the windowbutton slot; true when the script took it.
    bool OfferWindowButton(int button);
    // Acts at the next wait check as if the player had pressed the key.
    void RequestReadingAction(EReadingRequest request);
    // The platform reports the screen direction; a change runs the dirchg slot.
    void NoteScreenDirection(int32_t direction) { m_reportedDirection = direction; }
    const SReadingState& ReadingState() const { return m_reading; }
    // Save-data seam: the already-read sets belong to the system data, which
    // reads and writes them through these once save data exists.
    const CAlreadyReadSets& AlreadyReadSets() const { return m_alreadyRead; }
    void SetAlreadyReadSets(CAlreadyReadSets sets) { m_alreadyRead = std::move(sets); }
    // System data (korvane_save.cpp): "saveg.dat" (already-read sets, "g."
    // variables) and "system.dat" ("s." variables). Loading reports a
    // damaged file and keeps the running values; saving writes both when
    // `force` or a "g." variable changed since the last write, and returns
    // true when a write failed (reported, the old files kept).
    void LoadSystemData();
    bool SaveSystemData(bool force);
    CSaveData& SaveData() { return *m_saveData; }
    // The backlog (made on first use) and its switches.
    CBackLog& Backlog();
    const SBacklogSettings& BacklogSettings() const { return m_backlogSettings; }

    // Game saves (korvane_save_game.cpp). Save writes the game save
    // `fileName` (unless empty; the backlog with it when `includeBacklog`),
    // then the system data when `forceSystem` or a "g." variable changed;
    // true when a write failed (reported). Load reads a game save into a
    // detached object first, so a damaged or hostile file fails (true, with
    // `error` naming it) and changes nothing; then it restarts the game and
    // rebuilds it from the save.
    bool Save(bool includeBacklog, bool forceSystem, const std::string& fileName);
    bool Load(bool saveSystemFirst, const std::string& fileName, std::string& error);
    // The save of window destruction and of the end of a headless run:
    // "autosave.dat" with the system data when auto-save is on.
    void SaveOnWindowDestroy();
    int32_t AutoSaveMode() const { return m_autoSaveMode; }
    // Backlog seam (korvane_save_backlog.cpp): game-save fields 62, 52, 61,
    // 17, 37, 20 and, with `includeBacklog`, 31. Reading decodes every field
    // first and changes the engine only when all of them decoded.
    void SerializeBacklogFields(CSerializer& serializer, bool includeBacklog) const;
    void DeserializeBacklogFields(CSerializer& serializer);
    // The decoded fields into the engine; the pages read again from
    // `serializer`, where they decoded before.
    void CommitBacklogFields(const SBacklogSaveFields& fields, CSerializer& serializer);
    // The layer tag histories a game save keeps (layer path → tags).
    const std::map<std::string, std::vector<CScriptBlock>>& LayerHistories() const { return m_layerHistories; }

    // Lua hooks (lua_hooks.h): the names are set from Lua and saved with
    // every game save; the Lua host installs the caller. CallLuaHook calls
    // the hook when it is set; a failing hook is reported as
    // "[Lua] onSave %s: %s" (with the hook's own name) and cleared, so it
    // is not called again. True when the call failed.
    SLuaHookNames& LuaHooks() { return m_luaHooks; }
    void SetLuaHookCaller(CLuaHookCaller caller) { m_luaHookCaller = std::move(caller); }
    bool CallLuaHook(ELuaHook hook, const std::string& file = std::string());
    // The Lua host (lua_host.h): attached before Boot, it runs the lua
    // blocks of every script loaded from then on, filters tags, events and
    // log lines and calls the hooks. Owned by the engine.
    void SetLuaHost(std::unique_ptr<ILuaHost> host);
    ILuaHost* LuaHost() { return m_luaHost.get(); }
    // What the Lua host reads and moves: the position (its queue of
    // injected commands included), the call stack, the loaded scripts,
    // the frame time and the engine's random generator.
    CCaret& MutableCaret() { return m_caret; }
    const std::deque<CCaret>& CallStack() const { return m_callStack; }
    const SParsedScript* FindScript(const std::string& name) const { return m_scripts.Find(name); }
    // Loads a script into the store (as named, else with ".iet", completing
    // `name`); true on failure.
    bool LoadScript(std::string& name) { return m_scripts.LoadScript(name); }
    uint32_t Now() const { return m_now; }
    int32_t DrawRandom();

    // Debug mode 2 collects lines for the debugger channel.
    std::string TakeLogBuffer();

    // Posted Lua from the debugging server; the Lua host installs it. Runs
    // `chunk`, then calls the global `function` with `arguments`; `result`
    // receives its result, or the error text when it returns true.
    using CLuaChunkRunner = std::function<bool(const std::string& chunk, const std::string& function,
                                               const std::vector<std::string>& arguments, std::string& result)>;
    void SetLuaChunkRunner(CLuaChunkRunner runner) { m_luaChunkRunner = std::move(runner); }
    const CLuaChunkRunner& LuaChunkRunner() const { return m_luaChunkRunner; }
    // The network side (korvane_net.h): HTTP requests, the debugging
    // server and the debugger channel; made on first use.
    CKorvaneNet& Net();
    // Receives every log call (level, engine text) before the debug mode
    // and level are applied; the debugging server's log view.
    void SetLogTap(std::function<void(int level, const std::string& text)> tap) { m_logTap = std::move(tap); }

    // Route coverage: every command the interpreter fetches and every
    // event handler that moves the position is told to `recorder` (null:
    // none). It must outlive the engine or be detached first.
    void SetCoverageRecorder(CCoverageRecorder* recorder) { m_coverage = recorder; }

    // Runs `callback` once at the next frame, before the script loop.
    void PostCallback(std::function<void()> callback) { m_posted.push_back(std::move(callback)); }

    CKorvaneVariables& Variables() { return *m_variables; }
    const CCaret& Caret() const { return m_caret; }
    size_t CallDepth() const { return m_callStack.size(); }
    const std::vector<std::string>& MacroFiles() const { return m_macroFiles; }
    int32_t DebugMode() const { return m_debugMode; }
    int32_t DebugLevel() const { return m_debugLevel; }
    void SetDebug(int32_t mode, int32_t level) {
        m_debugMode = mode;
        m_debugLevel = level;
    }
    const SEngineConfig& Config() const { return m_config; }

private:
    // The steps of a frame, in order. Input, stage, media, debugger, Lua,
    // volumes, cursor and the reading-state keys belong to subsystems that
    // fill these in; the reading-state keys may end the frame (true).
    void UpdateInput();
    void UpdateStage();
    void UpdateMedia();
    void PollDebugger();
    void RunPostedCallbacks();
    void CallEnterFrameHook();
    void ApplyVolumes();
    void UpdateCursor();
    // Auto mode and skip cancel keys, control skip and avoid, before the
    // script loop; true when the frame ends there.
    bool CheckReadingStateKeys();
    // The wait checks of states 1, 3 and 4: true when the state is 0 again
    // and commands may run on in this frame.
    bool CheckWaits();
    bool RunKeyHandlers();
    bool CheckScreenDirection();
    bool CheckRightClick();
    bool CheckHideAndBacklog();
    bool CheckClickWait();
    bool CheckDeadlineAndFlags();
    // The checks of states 2, 5, 6, 7 and 8; the frame always ends.
    void CheckModalState();
    // Whether the engine action `role` fires in this frame.
    bool Fires(int role);
    // The action fires, or a tag requested it (the request is spent).
    bool FiresOrRequested(int role, bool& request);
    void ResetReadingState();
    void MarkAlreadyRead(const std::string& file, int32_t index);
    void RunSystemEvent(ESystemEvent event);
    void SetStatus(const char* name, bool on);
    void ShowAutoModeIndicator(bool shown);
    // Hides the hide set and the message layers (state 5 and the backlog), and shows them again.
    void HideWindowLayers(const std::vector<std::string>& names);
    void ShowWindowLayers();
    void LeaveWindowHidden();
    void UpdateInputBlock();
    void ApplyTouchHold();
    // A deadline `ms` from now; 0 means "none", so a sum of 0 becomes 1.
    int32_t DeadlineAfter(int32_t ms) const;
    bool IsDeadlinePassed() const;
    // Reloads every script in use and tells the author (debugreload, F5).
    void ReloadWithMessage(bool dialog);
    // The frame's script loop (runs commands until one waits or the frame's
    // command budget is spent).
    void RunScript();
    // Runs at most `budget` loop steps; false when the budget ran out.
    bool RunScriptSteps(uint32_t budget);
    // The body of Dispatch: evaluation, trace, tag filter, handler or macro.
    void RunCommand(CScriptBlock& command, bool restoring);
    // A limit or memory failure outside any command: logged as an error.
    void ReportFrameFailure(const std::string& message);
    // Whether a debug skip lets the current wait end at once.
    bool DebugSkipEndsWait();
    // The position prefix of a command: "file(line): " or nothing.
    std::string PositionPrefix(const CScriptBlock& command) const;
    std::string TraceText(const CScriptBlock& original, const CScriptBlock& evaluated) const;
    void EvaluateAttributes(CScriptBlock& command);
    // Records an error report and, in developer mode, shows it (overlay and stderr).
    void NoteError(const CScriptBlock& command, const std::string& message, bool logged);
    // The overlay joins each new stage; a click dismisses it (the click is
    // spent on that). True when the click was taken.
    void AttachErrorOverlay();
    bool DismissErrorOverlayOnClick();
    void RegisterCommands();
    void EnterExitState();
    // No message layers, default font record, no printed entry.
    void ResetMessageLayers();

    // Control flow (tags_flow.cpp).
    void TagGoto(CScriptBlock& command, bool restoring);
    void TagIf(CScriptBlock& command, bool restoring);
    void TagJump(CScriptBlock& command, bool restoring);
    void TagCall(CScriptBlock& command, bool restoring);
    void TagReturn(CScriptBlock& command, bool restoring);
    void TagExit(CScriptBlock& command, bool restoring);
    void TagStop(CScriptBlock& command, bool restoring);
    void TagTag(CScriptBlock& command, bool restoring);
    void TagMacroAdd(CScriptBlock& command, bool restoring);
    void TagMacroDel(CScriptBlock& command, bool restoring);
    void TagReset(CScriptBlock& command, bool restoring);
    // Save data (tags_save.cpp).
    void TagSave(CScriptBlock& command, bool restoring);
    void TagLoad(CScriptBlock& command, bool restoring);
    void TagAutoSave(CScriptBlock& command, bool restoring);
    void TagTakeScreenshot(CScriptBlock& command, bool restoring);
    void TagSaveScreenshot(CScriptBlock& command, bool restoring);
    // The save step of entering a click wait or a stop (unless skipping).
    void AutoSaveStep();
    // Loading a game (korvane_save_load.cpp), after the file decoded.
    void ApplyGameSave(const CGameSaveState& state, const SSaveContents& contents);
    void CaptureGameSave(CGameSaveState& state) const;
    void RepairPositions(const CGameSaveState& state);
    void ReplayGameSave(const CGameSaveState& state);
    // Runs a recorded tag through its handler with the restoring flag,
    // when `name` is one of the tags a save may replay.
    void ReplayTag(const CScriptBlock& command, bool (*allowed)(const std::string& name));
    // Debugging (tags_debug.cpp).
    void TagDebug(CScriptBlock& command, bool restoring);
    void TagDebugPrint(CScriptBlock& command, bool restoring);
    void TagDebugReload(CScriptBlock& command, bool restoring);
    // Network (tags_net.cpp).
    void TagHttpGet(CScriptBlock& command, bool restoring);
    void TagHttpPost(CScriptBlock& command, bool restoring);
    void TagUnison(CScriptBlock& command, bool restoring);
    void StartHttpRequest(const CScriptBlock& command, bool post);
    // The wait of state 8: cancellation or the request's completion.
    void CheckHttpWait();
    // The debug tag's "server", "server_root" and mode 2's channel.
    void StartDebugNetwork(const CScriptBlock& command);
    // Variables (tags_var.cpp).
    void TagVar(CScriptBlock& command, bool restoring);
    // Lua (tags_lua.cpp).
    void TagLua(CScriptBlock& command, bool restoring);
    void TagCallLua(CScriptBlock& command, bool restoring);
    void TagCallNative(CScriptBlock& command, bool restoring);
    // The Lua tag and event filters; true when the filter consumed the
    // command, `handled` what an event filter answered.
    bool FilterTagThroughLua(const CScriptBlock& command);
    bool FilterEventThroughLua(const CScriptBlock& handler, bool& handled);
    // True when the Lua log filter consumed the line.
    bool FilterLogThroughLua(const std::string& text);
    // The end of a debug skip: the Lua hook onDebugSkipOut.
    void EndDebugSkip();
    // Layers (tags_layer.cpp).
    void TagLayerCreate(CScriptBlock& command, bool restoring);
    void TagLayerDelete(CScriptBlock& command, bool restoring);
    void TagLayerRename(CScriptBlock& command, bool restoring);
    void TagLayerProperty(CScriptBlock& command, bool restoring);
    void TagLayerDrag(CScriptBlock& command, bool restoring);
    void TagLayerSave(CScriptBlock& command, bool restoring);
    void TagFlip(CScriptBlock& command, bool restoring);
    // Transitions and pixel filters (tags_transition.cpp).
    void TagTransition(CScriptBlock& command, bool restoring);
    void TagLayerEdit(CScriptBlock& command, bool restoring);
    // The stage's transition object, made on first use (null without a stage).
    CStageTransition* Transition();
    // A running transition's tween jumps to its end, whose completion runs
    // the finish procedure; true when a transition was running.
    bool FinishRunningTransition();
    // The finish procedure: commit the back pages, end the transition and
    // let a waiting interpreter resume.
    void EndTransition();
    // No transition runs or is waited for (boot, a new stage).
    void ResetTransition();
    // The tree layer at a dotted path ("!" the root when `rootAllowed`); null when absent.
    std::shared_ptr<CKorvaneLayer> FindTagLayer(const std::string& id, bool rootAllowed) const;
    // Removes the layer at `id` with its subtree; true when there is none.
    bool DeleteTagLayer(const CScriptBlock& command, const std::string& id, bool restoring);
    // Save-data seam: a successful layer tag joins the tag history of its
    // "id" ("lyc" restarts it); `removed` names the layers whose histories
    // go ("lydel"). Not called for tags replayed from a save.
    void RecordLayerTag(const CScriptBlock& command, const std::vector<std::string>& removed);
    // Layer events (tags_layer_event.cpp).
    void TagLayerEvent(CScriptBlock& command, bool restoring);
    void TagSetOnLayerEvent(CScriptBlock& command, bool restoring);
    void TagDelOnLayerEvent(CScriptBlock& command, bool restoring);
    // Tweens (tags_tween.cpp).
    void TagLayerTween(CScriptBlock& command, bool restoring);
    void TagLayerTweenDelete(CScriptBlock& command, bool restoring);
    void TagTweenSet(CScriptBlock& command, bool restoring);
    void TagTweenSetEnd(CScriptBlock& command, bool restoring);
    // Input (tags_input.cpp).
    void TagKeyConfig(CScriptBlock& command, bool restoring);
    void TagMouse(CScriptBlock& command, bool restoring);
    void TagIme(CScriptBlock& command, bool restoring);
    // Text (tags_text.cpp).
    void TagPrint(CScriptBlock& command, bool restoring);
    void TagNewLine(CScriptBlock& command, bool restoring);
    void TagNewPage(CScriptBlock& command, bool restoring);
    void TagClickWait(CScriptBlock& command, bool restoring);
    void TagRuby(CScriptBlock& command, bool restoring);
    void TagRubyEnd(CScriptBlock& command, bool restoring);
    void TagProhibit(CScriptBlock& command, bool restoring);
    void TagIndent(CScriptBlock& command, bool restoring);
    void TagWordParts(CScriptBlock& command, bool restoring);
    void TagChangeMessage(CScriptBlock& command, bool restoring);
    void TagChangeMessageEnd(CScriptBlock& command, bool restoring);
    void TagGlyph(CScriptBlock& command, bool restoring);
    void TagSceneTween(CScriptBlock& command, bool restoring);
    SMessageLayerState* MessageLayerFor(const CScriptBlock& command);
    void SwitchMessageLayer(const CScriptBlock& command, const std::string& name);
    // The message layer `name`, made when missing; null without a stage.
    SMessageLayerState* EnsureMessageLayer(const std::string& name);
    // Save-data seam: the tag joins the current page's record unless replayed.
    void RecordText(const CScriptBlock& command, bool restoring);
    void QueueNewPage(CScriptBlock again);
    // Reading state and engine events (tags_reading.cpp).
    void TagWait(CScriptBlock& command, bool restoring);
    void TagAutoMode(CScriptBlock& command, bool restoring);
    void TagSkip(CScriptBlock& command, bool restoring);
    void TagAlreadyRead(CScriptBlock& command, bool restoring);
    void TagHide(CScriptBlock& command, bool restoring);
    void TagRightClick(CScriptBlock& command, bool restoring);
    void TagAvoid(CScriptBlock& command, bool restoring);
    void TagSetOnEvent(CScriptBlock& command, bool restoring);
    void TagDelOnEvent(CScriptBlock& command, bool restoring);
    // Links in text (tags_link.cpp).
    void TagLink(CScriptBlock& command, bool restoring);
    void TagLinkEnd(CScriptBlock& command, bool restoring);
    void TagLinkEnable(CScriptBlock& command, bool restoring);
    void TagLinkDisable(CScriptBlock& command, bool restoring);
    // Backlog (tags_backlog.cpp, korvane_backlog.cpp).
    void TagBacklog(CScriptBlock& command, bool restoring);
    void TagBacklogLayer(CScriptBlock& command, bool restoring);
    void TagWriteBacklog(CScriptBlock& command, bool restoring);
    // "rp": the page record of `state` goes to the backlog.
    void WriteBacklogPage(SMessageLayerState& state);
    // The reading state's backlog mode: false when there is nothing to show.
    bool OpenBacklogMode();
    void CloseBacklogMode();
    // Page mode inside the tree layer the "backlog" tag named for the
    // current message layer, and out of it again.
    void PlaceBacklogView(const std::shared_ptr<CTextLayer>& layer);
    void UnplaceBacklogView();
    // The message layer the backlog draws its pages in (made when missing).
    std::shared_ptr<CTextLayer> BacklogMessageLayer();
    // Scene tweens and user commands (tags_text.cpp, tags_reading.cpp).
    void TagSceneIn(CScriptBlock& command, bool restoring);
    void TagSceneOut(CScriptBlock& command, bool restoring);
    void TagExec(CScriptBlock& command, bool restoring);
    // The click-wait glyph (korvane_glyph.cpp): shown at the end of the
    // current message layer's text while the interpreter waits for a click
    // (the page glyph before "rp"), hidden otherwise and while skipping.
    void ShowClickGlyph();
    void HideClickGlyph();
    // Once a frame: a shown glyph follows the end of the text.
    void UpdateClickGlyph();
    // After a load: the glyph of the wait the game was saved in (the glyph
    // itself is not part of the save).
    void RestoreClickGlyph();
    // Fonts (tags_font.cpp).
    void TagFontDefault(CScriptBlock& command, bool restoring);
    void TagFontInit(CScriptBlock& command, bool restoring);
    void TagFont(CScriptBlock& command, bool restoring);
    void TagFontEnd(CScriptBlock& command, bool restoring);
    void StartImeEntry(const CScriptBlock& command);
    // Ends the text entries started by the ime tag number `generation` or before.
    void EndTextEntries(uint32_t generation);
    // The wait of "lytween" "sync": entered by the tag (or by "/tweenset"
    // for a synchronised tween inside the set), ended by the tween's completion.
    void WaitForTween();
    void EndTweenWait();
    // Sliders and frame animations (tags_ui.cpp).
    void TagSlider(CScriptBlock& command, bool restoring);
    void TagUiDelete(CScriptBlock& command, bool restoring);
    void TagAnime(CScriptBlock& command, bool restoring);
    // The image layer of one animation frame; null when reported.
    std::shared_ptr<IDisplayObject> LoadAnimeFrame(const CScriptBlock& command);
    // Window and system (tags_window.cpp).
    void TagCaption(CScriptBlock& command, bool restoring);
    void TagDialog(CScriptBlock& command, bool restoring);
    void TagOpenBrowser(CScriptBlock& command, bool restoring);
    void TagFile(CScriptBlock& command, bool restoring);
    void TagIgnored(CScriptBlock& command, bool restoring);
    // The dialog's answer: into the variables the dialog tag named, then
    // the state before the dialog comes back.
    void OnDialogClosed(int result, const std::string& utf8Text);
    // A window button offered during the dialog: answered as Cancel with
    // an empty text, then closed.
    void DismissDialog();
    // Sound (tags_sound.cpp).
    void TagMusicPlay(CScriptBlock& command, bool restoring);
    void TagMusicStop(CScriptBlock& command, bool restoring);
    void TagMusicCrossFade(CScriptBlock& command, bool restoring);
    void TagMusicFade(CScriptBlock& command, bool restoring);
    void TagMusicPan(CScriptBlock& command, bool restoring);
    void TagEffectPlay(CScriptBlock& command, bool restoring);
    void TagEffectStop(CScriptBlock& command, bool restoring);
    void TagEffectFade(CScriptBlock& command, bool restoring);
    void TagEffectPan(CScriptBlock& command, bool restoring);
    void TagVoiceEnd(CScriptBlock& command, bool restoring);
    // The mixer and both managers, made on first use.
    void MakeSound();
    // "setonsoundfinish" and "delonsoundfinish": the finish action of a
    // channel ("id") or of the current track.
    void SetSoundFinishHandler(const CScriptBlock& command, bool attach);
    // Whether the sound on effect channel `id` still plays.
    bool EffectChannelPlays(const std::string& id) const;
    // Auto mode's synchronised channels: one of them still plays.
    bool SyncChannelPlays() const;
    // Sets the gain and pan a sound tag gives, then plays it.
    void StartSound(CSoundManager& manager, int handle, const CScriptBlock& command, bool loop,
                    uint64_t fromFrame = 0);
    // Sounds are not touched while the interpreter fast-forwards.
    bool FastForwarding() const { return m_debugSkipTarget >= 0; }
    // Video (tags_video.cpp).
    void TagVideo(CScriptBlock& command, bool restoring);
    void PlayLayerMovie(const CScriptBlock& command, bool restoring);
    // Whether a movie layer at `id` still plays (`wait video=`).
    bool LayerMoviePlays(const std::string& id) const;
    // The full-window movie: frame step, state 7 checks, stop, and drawing
    // instead of the stage (true when it drew).
    void UpdateVideo();
    void CheckVideoState();
    void StopFullWindowVideo();
    bool RenderFullWindowVideo();

    SEngineConfig m_config;
    std::unordered_map<std::string, CHandler> m_commands;
    CScriptStore m_scripts;
    CCaret m_caret;
    std::deque<CCaret> m_callStack;
    std::unique_ptr<CKorvaneVariables> m_variables;
    std::unique_ptr<CKorvaneVarHost> m_varHost;  // the var tag's view of the engine
    std::vector<std::string> m_macroFiles;
    std::vector<std::function<void()>> m_posted;
    uint32_t m_now = 0;
    int32_t m_debugMode = 0;
    int32_t m_debugLevel = 0;
    CLogOutput m_logOutput;
    CMessageFunction m_message;
    CTagFilter m_tagFilter;
    int32_t m_debugSkipTarget = -1;
    int m_tagNesting = 0;             // `tag` commands running inside each other
    bool m_frameBudgetSpent = false;  // the last frame ended on its command budget
    std::string m_logBuffer;
    CReportedErrors m_errors;
    std::shared_ptr<CErrorOverlay> m_errorOverlay;  // developer mode only
    std::shared_ptr<IGraphicsRenderer> m_renderer;
    std::shared_ptr<CSurfaceManager> m_surfaces;
    std::unique_ptr<CStage> m_stage;
    IInputDevice* m_inputDevice = nullptr;
    std::shared_ptr<CKorvaneTouch> m_touch;
    std::unique_ptr<CKorvaneInput> m_input;
    std::unique_ptr<CMouseCursor> m_cursor;
    std::unique_ptr<CKorvaneKeyConfig> m_keyConfig;
    std::unique_ptr<CTextField> m_textField;  // the ime tag's entry field
    std::unique_ptr<CIme> m_ime;              // the ime tag's printed entry
    uint32_t m_textEntryCount = 0;            // ime tags run so far
    uint32_t m_fieldGeneration = 0;           // the ime tag that made m_textField
    uint32_t m_imeGeneration = 0;             // the ime tag that made m_ime
    std::unique_ptr<CMessageLayers> m_messages;
    std::shared_ptr<CEnginePointerState> m_pointer;
    std::vector<CScriptBlock> m_deferredHandlers;  // run newest first by PopState
    SReadingState m_reading;
    CScriptBlock m_windowButtonSlot;  // survives Boot, unlike the other slots
    CAlreadyReadSets m_alreadyRead;
    std::unique_ptr<CSaveData> m_saveData;
    int32_t m_reportedDirection = 0;
    // The tween tags' state (the open tween set, message layer tween ids,
    // the pending wait). Tween completions hold it weakly: a completion
    // that outlives the engine in the process-wide tween table does nothing.
    std::shared_ptr<STweenTagState> m_tweenTags;
    std::shared_ptr<CStageTransition> m_transition;  // bound to the current stage
    int m_transitionTween = 0;         // id in the tween table; 0: none
    bool m_transitionWaiting = false;  // the interpreter waits for the transition
    // Sound: the device, a silent one of our own when none was given, the
    // mixer, then the managers (destroyed in the reverse order).
    IAudioDevice* m_audioDevice = nullptr;
    std::unique_ptr<IAudioDevice> m_ownAudioDevice;
    std::shared_ptr<CAudioMixer> m_mixer;
    std::unique_ptr<CSoundManager> m_music;
    std::unique_ptr<CSoundManager> m_effects;
    int m_musicHandle = 0;         // the current track
    int m_fadingMusicHandle = 0;   // the track a cross-fade is fading out
    // While a load replays the music tag: the sample frame it resumes at.
    uint64_t m_musicResumeFrame = 0;
    std::map<std::string, int> m_effectChannels;  // channel id → handle
    // Save-data seam: the last looping music tag and, per effect channel,
    // the last looping effect tag, replayed when a game is loaded.
    CScriptBlock m_savedMusicTag;
    std::map<std::string, CScriptBlock> m_savedEffectTags;
    // The full-window movie player (made on first use) and the "skip" of
    // the movie playing.
    std::unique_ptr<CVideo> m_video;
    int32_t m_videoSkip = 1;
    // Layer path → the layer tags that built it (RecordLayerTag).
    std::map<std::string, std::vector<CScriptBlock>> m_layerHistories;
    int32_t m_autoSaveMode = 0;  // the autosave tag: 0 off, 1 on exit, 2 at every click wait
    std::shared_ptr<ISurface> m_heldScreenshot;  // takess
    SLuaHookNames m_luaHooks;
    CLuaHookCaller m_luaHookCaller;
    IEngineShell* m_shell = nullptr;
    // The open dialog's answer variable, text variable and text limit
    // (characters; 0: none).
    std::string m_dialogAnswerVar;
    std::string m_dialogTextVar;
    int32_t m_dialogTextLimit = 0;
    CLuaChunkRunner m_luaChunkRunner;
    std::function<void(int, const std::string&)> m_logTap;
    std::unique_ptr<CKorvaneNet> m_net;
    CCoverageRecorder* m_coverage = nullptr;

    friend class CKorvaneNet;  // the debugging server reads the call stack and reloads
    std::shared_ptr<CBackLog> m_backlog;  // shared: a tree layer may wrap it
    SBacklogSettings m_backlogSettings;
    SClickGlyphState m_clickGlyph;
    SBacklogPlacement m_backlogPlacement;
    std::unique_ptr<CNativePlugins> m_nativePlugins;  // callnative's libraries, made on first use
    bool m_inLogFilter = false;  // a line logged while the log filter runs is not filtered again
    // Declared last: the Lua state goes first, while everything its
    // objects may still touch exists.
    std::unique_ptr<ILuaHost> m_luaHost;
};

}  // namespace korvane
