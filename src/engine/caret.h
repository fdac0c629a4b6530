// CKorvane::CCaret: where execution stands, with the run state saved with it.
#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "save/serializable.h"
#include "script/script_block.h"

namespace korvane {

// Interpreter states.
enum class EState : int32_t {
    Running = 0,
    ClickWait = 1,
    SkippableTransition = 2,
    Stopped = 3,
    Waiting = 4,
    WindowHidden = 5,
    Backlog = 6,
    Video = 7,
    Http = 8,
    Dialog = 9,
    Loading = 13,
    Exit = 14,
};

class CCaret final : public ISerializable {
public:
    std::string file;  // a key of the script store; empty: no script
    int32_t index = 0;  // the next command to fetch
    int32_t deadline = 0;  // engine time (ms) a timed wait ends; 0: none
    bool waitTime = false;
    bool waitText = false;
    bool waitTextDone = false;
    bool waitSound = false;
    std::string soundChannel;
    uint32_t soundHandle = 0;
    bool waitVideo = false;
    std::string videoName;
    std::deque<CScriptBlock> queue;  // injected commands, run before the next script command
    CScriptBlock spare;  // the command at `index` when the game was saved
    EState state = EState::Running;
    EState previousState = EState::Running;

    bool AnyWait() const { return waitTime || waitText || waitTextDone || waitSound || waitVideo; }
    // A fresh position in `file` at `index`: everything else at its default.
    void MoveTo(std::string newFile, int32_t newIndex);

    // Save form: 1 state (waiting positions save 0 and keep their state in
    // field 2; modal states above 4 save the state before them), 2 previous
    // state, 3 file, 4 index, 6 the queue, 8 the spare command; field 5,
    // when present, is the deadline.
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;
};

}  // namespace korvane
