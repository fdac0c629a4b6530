// CKorvane: the frame step, the script loop and the command dispatch.
#include "engine/korvane.h"

#include <new>
#include <stdexcept>

#include "base/text_number.h"
#include "engine/coverage_recorder.h"
#include "engine/expr/attribute_evaluation.h"
#include "engine/expr/korvane_variables.h"
#include "fs/encoding.h"

namespace korvane {

void CKorvane::Update(uint32_t now) {
    m_now = now;  // also the animation clock of tweens once they exist
    // The last guard: a limit or an allocation failure outside any command
    // (an event handler's call, a wait check, a posted callback) ends the
    // frame with an error instead of ending the process.
    try {
        if (m_caret.state != EState::Dialog) UpdateInput();
        UpdateStage();
        UpdateMedia();
        UpdateVideo();
        PollDebugger();
        RunPostedCallbacks();
        CallEnterFrameHook();
        ApplyVolumes();
        UpdateCursor();
        // The skip keys decide whether the glyph shows in this frame.
        const bool frameEnds = CheckReadingStateKeys();
        UpdateClickGlyph();
        if (frameEnds) return;
        RunScript();
    } catch (const CScriptLimitError& limit) {
        ReportFrameFailure(LimitMessage(limit.Limit()));
    } catch (const std::bad_alloc&) {
        ReportFrameFailure(OutOfMemoryMessage());
    } catch (const std::length_error&) {
        ReportFrameFailure(OutOfMemoryMessage());
    }
}

void CKorvane::ReportFrameFailure(const std::string& message) {
    try {
        Log(kLevelError, message);
    } catch (const std::exception&) {
        // Not even the report fits in memory: the frame ends silently.
    }
}

// Frame steps of subsystems still to come: each is filled in by its own.
void CKorvane::CallEnterFrameHook() { CallLuaHook(ELuaHook::EnterFrame); }

void CKorvane::RunPostedCallbacks() {
    std::vector<std::function<void()>> posted;
    posted.swap(m_posted);
    for (auto& callback : posted) callback();
}

void CKorvane::RunScript() {
    const bool spent = !RunScriptSteps(m_config.frameCommandBudget);
    // Said once per run of frames that end on the budget, not every frame.
    if (spent && !m_frameBudgetSpent) Log(kLevelWarning, FrameBudgetMessage(m_config.frameCommandBudget));
    m_frameBudgetSpent = spent;
}

bool CKorvane::RunScriptSteps(uint32_t budget) {
    for (uint32_t step = 0;; ++step) {
        // A script that never waits ends the frame here and goes on in the
        // next one, so the window keeps drawing and can be closed.
        if (step >= budget) return false;
        const EState state = m_caret.state;
        if (state == EState::Exit) return true;
        if (state == EState::ClickWait || state == EState::Stopped || state == EState::Waiting) {
            // A wait that ends lets commands run on in this frame.
            if (!CheckWaits() || m_caret.state != EState::Running) return true;
            continue;
        }
        if (state != EState::Running) {
            CheckModalState();
            return true;
        }
        if (!m_caret.queue.empty()) {
            CScriptBlock command = std::move(m_caret.queue.front());
            m_caret.queue.pop_front();
            Dispatch(std::move(command), false);
        } else {
            const SParsedScript* script = m_caret.file.empty() ? nullptr : m_scripts.Find(m_caret.file);
            if (script && m_caret.index >= 0 && size_t(m_caret.index) < script->commands.size()) {
                const CScriptBlock& command = script->commands[size_t(m_caret.index)];
                if (m_reading.alreadyReadRecording && command.GetName() != "alreadyread") {
                    const std::string file = m_caret.file;
                    const int32_t index = m_caret.index;
                    MarkAlreadyRead(file, index);
                    // A slot run by the step may have moved the position.
                    if (m_caret.file != file || m_caret.index != index || m_caret.state != EState::Running) continue;
                }
                if (m_coverage) m_coverage->Reach(m_caret.file, *script, m_caret.index);
                // Advance first, so jumps and calls made by the command see the next position.
                ++m_caret.index;
                Dispatch(command, false);
            } else {
                // Past the last command: a label at the end of the file is reached.
                if (m_coverage && script) m_coverage->Reach(m_caret.file, *script, m_caret.index);
                if (!Return()) continue;
                EnterExitState();
                return true;
            }
        }
        if (m_debugSkipTarget >= 0 && m_caret.index >= m_debugSkipTarget) {
            // Reached: the game state is captured into the save data (its
            // own step) and Lua's onDebugSkipOut runs.
            EndDebugSkip();
        }
        // A command that waits ends the frame (a debug skip goes on).
        if (m_caret.state != EState::Running && !DebugSkipEndsWait()) return true;
    }
}

bool CKorvane::DebugSkipEndsWait() {
    if (m_debugSkipTarget < 0) return false;
    EState state = m_caret.state;
    if (state != EState::ClickWait && state != EState::Stopped && state != EState::Waiting) return false;
    SetState(EState::Running);
    return true;
}

void CKorvane::EvaluateAttributes(CScriptBlock& command) {
    for (const auto& [name, value] : command.Attributes()) {
        if (value.empty() || value[0] != '$') continue;
        command.SetAttribute(name, EvaluateAttribute(*m_variables, value));
    }
}

void CKorvane::Dispatch(CScriptBlock command, bool restoring) {
    if (command.GetName().empty()) return;
    try {
        RunCommand(command, restoring);
    } catch (const CScriptLimitError& limit) {
        ReportError(kLevelError, command, LimitMessage(limit.Limit()));
    } catch (const std::bad_alloc&) {
        ReportError(kLevelError, command, OutOfMemoryMessage());
    } catch (const std::length_error&) {
        // A text or container asked for more than it can ever hold.
        ReportError(kLevelError, command, OutOfMemoryMessage());
    }
}

void CKorvane::RunCommand(CScriptBlock& command, bool restoring) {
    // The trace text is built only when the log would show it.
    bool traced = m_debugMode != 0 && m_debugLevel >= kLevelTrace && !restoring && command.GetName()[0] != '\v';
    CScriptBlock original;
    if (traced) original = command;
    EvaluateAttributes(command);
    if (traced) Log(kLevelTrace, TraceText(original, command));
    if (m_tagFilter && command.GetLine() >= 0 && m_tagFilter(command)) return;
    if (FilterTagThroughLua(command)) return;

    auto handler = m_commands.find(command.GetName());
    if (handler != m_commands.end()) {
        (this->*(handler->second))(command, restoring);
        return;
    }
    // Not built in: a macro, searched in the macro file added last first.
    for (auto file = m_macroFiles.rbegin(); file != m_macroFiles.rend(); ++file) {
        if (Call(*file, command.GetName())) continue;
        CKorvaneVariables* scope = m_variables->TopScope();
        for (const auto& [name, value] : command.Attributes()) scope->SetString(name, value);
        return;
    }
    ReportError(kLevelError, command, FromUtf8("未知のタグ、または未定義のマクロです。"));
}

}  // namespace korvane
