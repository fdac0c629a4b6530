// Bounds that stop a runaway script before it exhausts memory or freezes the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace korvane {

// Calls of labels, macros and event handlers nested without returning. Real
// games nest a few dozen levels; each level keeps a copy of the position and
// a scope, so unbounded recursion would grow until memory runs out.
inline constexpr size_t kMaxCallDepth = 10000;

// `tag` commands that build and run a further `tag` within one dispatch.
// Each level is a native stack frame (a tag whose data names itself through
// a variable would otherwise overflow the stack); real uses nest once or twice.
inline constexpr int kMaxTagNesting = 64;

// Bytes of one text value (a variable, a concatenation, a function result).
// Whole scenario files are far smaller; a text doubled in a loop passes it
// after 26 doublings instead of growing until the allocation fails.
inline constexpr size_t kMaxTextBytes = size_t(64) << 20;

// Elements that `implode` joins or `explode` writes in one call. Game arrays
// hold hundreds; a size of 2^31 is a damaged or runaway value, not data.
inline constexpr int32_t kMaxArrayElements = int32_t(1) << 20;

// Commands run in one frame before the frame ends and the script resumes in
// the next one. No real game runs this many without waiting; a script that
// loops without waiting keeps the window responsive instead of freezing it.
// A count, not a time, so headless runs stay deterministic.
inline constexpr uint32_t kFrameCommandBudget = 1000000;

enum class ELimit {
    CallDepth,
    TagNesting,
    TextBytes,
    ArrayElements,
};

// Thrown where a limit is reached; the command being dispatched reports it
// as a script error and the script goes on with the next command.
class CScriptLimitError : public std::exception {
public:
    explicit CScriptLimitError(ELimit limit) : m_limit(limit) {}
    ELimit Limit() const { return m_limit; }
    const char* what() const noexcept override { return "script limit reached"; }

private:
    ELimit m_limit;
};

// Throws CScriptLimitError(TextBytes) when a text of `bytes` bytes is too long.
inline void CheckTextBytes(size_t bytes) {
    if (bytes > kMaxTextBytes) throw CScriptLimitError(ELimit::TextBytes);
}

// The error report's text for a limit, in the engine character set.
std::string LimitMessage(ELimit limit);
// The error report's text when memory ran out while a command ran.
std::string OutOfMemoryMessage();
// The warning when a frame ran out of its budget of `budget` commands.
std::string FrameBudgetMessage(uint32_t budget);

}  // namespace korvane
