// Reading input scripts and replaying them frame by frame.
#include "platform/headless/scripted_input_device.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>

namespace korvane {

namespace {

bool IsSeparator(char c) { return c == ' ' || c == '\t'; }

// Splits off the next field; `rest` keeps what follows the one separator
// after it (text events take the rest of the line as it is).
std::string_view NextField(std::string_view& line) {
    // Example: for "5 text  hi" the first call returns "5" and leaves "text  hi"; the next returns
    // "text" and leaves " hi", keeping the second space.
    size_t start = 0;
    while (start < line.size() && IsSeparator(line[start])) ++start;
    size_t end = start;
    while (end < line.size() && !IsSeparator(line[end])) ++end;
    std::string_view field = line.substr(start, end - start);
    line = line.substr(end < line.size() ? end + 1 : end);
    return field;
}

// A decimal integer with an optional sign, within [low, high].
std::optional<int64_t> ParseInteger(std::string_view text, int64_t low, int64_t high) {
    if (text.empty()) return std::nullopt;
    bool negative = text[0] == '-';
    if (text[0] == '-' || text[0] == '+') text.remove_prefix(1);
    // At most 12 digits keeps the accumulated value far inside int64_t before the range check; a
    // lone sign is rejected here as empty.
    if (text.empty() || text.size() > 12) return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Example: "-7" with range [0, 1] parses to -7 and is then refused.
    if (negative) value = -value;
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::optional<int> MouseButtonCode(std::string_view name) {
    // The key names of the buttons (as `key` events name them) work too.
    static constexpr SKeyName kButtons[] = {{"left", 1},    {"right", 2},   {"middle", 4},   {"x1", 5},
                                            {"x2", 6},      {"LBUTTON", 1}, {"RBUTTON", 2},  {"MBUTTON", 4},
                                            {"XBUTTON1", 5}, {"XBUTTON2", 6}};
    for (const SKeyName& button : kButtons) {
        if (name == button.name) return button.code;
    }
    return std::nullopt;
}

// Parses one line's fields after FRAME and EVENT into actions; returns an
// error text, empty on success.
class CLineParser {
public:
    CLineParser(std::string_view rest, SScriptedInput base, std::vector<SScriptedInput>& out)
        : m_rest(rest), m_base(std::move(base)), m_out(out) {}

    // Each handler reads its own fields from m_rest and emits actions only after the whole line
    // has been checked, so an error line adds nothing.
    std::string Parse(std::string_view event) {
        if (event == "click") return Click();
        if (event == "down" || event == "up") return Button(event == "down");
        if (event == "move") return Move();
        if (event == "key") return Key(true, true);
        if (event == "key-down") return Key(true, false);
        if (event == "key-up") return Key(false, false);
        if (event == "wheel") return Wheel();
        if (event == "text") return Text(EScriptedAction::Text);
        if (event == "compose") return Text(EScriptedAction::Compose);
        if (event == "touch-down") return Touch(EScriptedAction::TouchDown, true);
        if (event == "touch-move") return Touch(EScriptedAction::TouchMove, true);
        if (event == "touch-up") return Touch(EScriptedAction::TouchUp, false);
        if (event == "focus") return Focus();
        if (event == "dialog") return Dialog();
        return "unknown event \"" + std::string(event) + "\"";
    }

private:
    std::string Click() {
        // The point is required; the button is optional and defaults to code 1, so "10 click 5 6"
        // moves to (5, 6) at frame 10, presses there and releases at frame 11.
        if (std::string e = Point(true); !e.empty()) return e;
        int code = 1;
        if (std::string_view name = NextField(m_rest); !name.empty()) {
            auto button = MouseButtonCode(name);
            if (!button) return "unknown mouse button \"" + std::string(name) + "\"";
            code = *button;
        }
        if (std::string e = End(); !e.empty()) return e;
        Emit(EScriptedAction::Move, 0);
        Press(code);
        return "";
    }

    std::string Button(bool down) {
        std::string_view name = NextField(m_rest);
        auto button = MouseButtonCode(name);
        if (!button) return "unknown mouse button \"" + std::string(name) + "\"";
        if (std::string e = Point(false); !e.empty()) return e;
        if (std::string e = End(); !e.empty()) return e;
        // The point is optional here; without it only the button changes, wherever the pointer
        // already is.
        if (m_base.hasPoint) Emit(EScriptedAction::Move, 0);
        Emit(down ? EScriptedAction::KeyDown : EScriptedAction::KeyUp, *button);
        return "";
    }

    std::string Move() {
        if (std::string e = Point(true); !e.empty()) return e;
        if (std::string e = End(); !e.empty()) return e;
        Emit(EScriptedAction::Move, 0);
        return "";
    }

    std::string Key(bool down, bool release) {
        std::string_view name = NextField(m_rest);
        if (name.empty()) return "key name missing";
        auto code = KeyCodeFromName(name);
        if (!code) return "unknown key \"" + std::string(name) + "\"";
        if (std::string e = End(); !e.empty()) return e;
        // Plain key presses and releases on the next frame; key-down and key-up emit only their
        // half.
        if (release) {
            Press(*code);
        } else {
            Emit(down ? EScriptedAction::KeyDown : EScriptedAction::KeyUp, *code);
        }
        return "";
    }

    std::string Wheel() {
        auto notch = ParseInteger(NextField(m_rest), -1, 1);
        // ParseInteger admits 0 in this range, so it is refused separately.
        if (!notch || *notch == 0) return "wheel takes 1 (forward) or -1 (backward)";
        if (std::string e = End(); !e.empty()) return e;
        Emit(EScriptedAction::Wheel, int(*notch));
        return "";
    }

    std::string Text(EScriptedAction action) {
        // Text takes the rest of the line as it is, spaces included; compose text may be empty,
        // plain text may not.
        m_base.text = std::string(m_rest);
        if (action == EScriptedAction::Text && m_base.text.empty()) return "text missing";
        Emit(action, 0);
        return "";
    }

    std::string Touch(EScriptedAction action, bool needsPoint) {
        // The id is stored before the point is read; touch-up may omit the point, and then the
        // pointer's last place is used when it is applied.
        auto id = ParseInteger(NextField(m_rest), 0, CScriptedInputDevice::kMaxTouchId);
        if (!id) return "touch id must be a number from 0 to 2147483647";
        m_base.touchId = *id;
        if (std::string e = Point(needsPoint); !e.empty()) return e;
        if (std::string e = End(); !e.empty()) return e;
        Emit(action, 0);
        return "";
    }

    std::string Focus() {
        auto on = ParseInteger(NextField(m_rest), 0, 1);
        if (!on) return "focus takes 0 or 1";
        if (std::string e = End(); !e.empty()) return e;
        Emit(EScriptedAction::Focus, int(*on));
        return "";
    }

    std::string Dialog() {
        std::string_view answer = NextField(m_rest);
        // The text answer takes the rest of the line unchecked and counts as result 1 like ok;
        // cancel is 0.
        if (answer == "text") {
            m_base.text = std::string(m_rest);
            m_base.hasPoint = true;  // marks the text as given (it may be empty)
            Emit(EScriptedAction::Dialog, 1);
            return "";
        }
        if (answer != "ok" && answer != "cancel") return "dialog takes ok, cancel or text TEXT";
        if (std::string e = End(); !e.empty()) return e;
        Emit(EScriptedAction::Dialog, answer == "ok" ? 1 : 0);
        return "";
    }

    // Reads X Y; when not `required` both may be absent.
    std::string Point(bool required) {
        std::string_view xText = NextField(m_rest);
        // An absent X with an optional point is accepted, but an X without a Y fails because the
        // empty Y does not parse.
        if (xText.empty() && !required) return "";
        std::string_view yText = NextField(m_rest);
        constexpr int kMax = CScriptedInputDevice::kMaxCoordinate;
        auto x = ParseInteger(xText, -kMax, kMax);
        auto y = ParseInteger(yText, -kMax, kMax);
        if (!x || !y) return "X and Y must be numbers from -1000000 to 1000000";
        m_base.point = {int(*x), int(*y)};
        m_base.hasPoint = true;
        return "";
    }

    std::string End() {
        // Any further field is an error, so the handlers call this after their last field.
        std::string_view extra = NextField(m_rest);
        return extra.empty() ? "" : "unexpected \"" + std::string(extra) + "\"";
    }

    void Emit(EScriptedAction action, int code) {
        // Each action is a copy of the base, carrying the line's frame, line number, point, text
        // and touch id.
        SScriptedInput input = m_base;
        input.action = action;
        input.code = code;
        m_out.push_back(std::move(input));
    }

    // Down at the frame, up at the next one.
    void Press(int code) {
        Emit(EScriptedAction::KeyDown, code);
        Emit(EScriptedAction::KeyUp, code);
        // Example: a key at frame 3 yields down at 3 and up at 4; the sort in Parse later places
        // the up among frame 4's actions.
        m_out.back().frame += 1;
    }

    std::string_view m_rest;
    SScriptedInput m_base;
    std::vector<SScriptedInput>& m_out;
};

std::string LineError(int line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + message;
}

bool IsBlank(std::string_view line) {
    return std::all_of(line.begin(), line.end(), IsSeparator);
}

}  // namespace

bool CScriptedInputDevice::Parse(std::string_view script, std::vector<SScriptedInput>& actions,
                                 std::string& error) {
    actions.clear();
    // Three leading bytes, when they are exactly this sequence, are skipped before lines are read.
    if (script.starts_with("\xEF\xBB\xBF")) script.remove_prefix(3);
    int lineNumber = 0;
    while (!script.empty()) {
        // Every line is counted, blank and comment lines too, so error numbers match the file.
        ++lineNumber;
        size_t end = script.find('\n');
        std::string_view line = script.substr(0, end);
        script = end == std::string_view::npos ? std::string_view() : script.substr(end + 1);
        // Dropping a final carriage return accepts files with two-character line ends.
        if (line.ends_with('\r')) line.remove_suffix(1);
        // Only a '#' in the first column makes a comment; blank means spaces and tabs only.
        if (IsBlank(line) || line.front() == '#') continue;
        std::string_view rest = line;
        auto frame = ParseInteger(NextField(rest), 0, kMaxFrame);
        if (!frame) {
            error = LineError(lineNumber, "the frame must be a number from 0 to 1000000000");
            return true;
        }
        std::string_view event = NextField(rest);
        SScriptedInput base;
        base.frame = uint32_t(*frame);
        base.line = lineNumber;
        // The parser appends straight to actions; on error the partial list is left behind, and
        // Load discards it because it parses into a local vector.
        std::string message = CLineParser(rest, base, actions).Parse(event);
        if (!message.empty()) {
            error = LineError(lineNumber, message);
            return true;
        }
    }
    // The sort is stable, so actions keep file order within a frame; a press's release at frame
    // f+1 lands after frame f+1 actions from earlier lines and before those from later ones.
    std::stable_sort(actions.begin(), actions.end(),
                     [](const SScriptedInput& a, const SScriptedInput& b) { return a.frame < b.frame; });
    return false;
}

bool CScriptedInputDevice::Load(std::string_view script, std::string& error) {
    std::vector<SScriptedInput> actions;
    // Parsing into a local vector keeps the current script when the new one fails.
    if (Parse(script, actions, error)) return true;
    m_actions = std::move(actions);
    // m_next restarts, so the new script replays from its first action.
    m_next = 0;
    return false;
}

bool CScriptedInputDevice::LoadFile(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open \"" + path + "\"";
        return true;
    }
    std::string script;
    char buffer[65536];
    // The loop runs once more for the final partial chunk, where read fails but gcount is still
    // above zero.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        script.append(buffer, size_t(file.gcount()));
        // The size is checked after each chunk, so an oversized file stops being read early.
        if (script.size() > kMaxFileBytes) {
            error = "\"" + path + "\" is larger than 64 MiB";
            return true;
        }
    }
    // bad, unlike the eof and fail bits the last read leaves, marks a real read error.
    if (file.bad()) {
        error = "cannot read \"" + path + "\"";
        return true;
    }
    return Load(script, error);
}

// Applies every action up to and including frame; as actions are sorted, m_next only moves
// forward. Example: with actions at frames 0, 0 and 5, AdvanceFrame(3) applies two and leaves
// m_next at 2, and a skipped frame's actions still apply at the next call.
void CScriptedInputDevice::AdvanceFrame(uint32_t frame) {
    while (m_next < m_actions.size() && m_actions[m_next].frame <= frame) Apply(m_actions[m_next++]);
}

uint8_t CScriptedInputDevice::Modifiers() const {
    uint8_t modifiers = 0;
    // Each modifier flag is set when any of its three key codes is held.
    if (m_down[16] || m_down[160] || m_down[161]) modifiers |= kModShift;
    if (m_down[17] || m_down[162] || m_down[163]) modifiers |= kModControl;
    if (m_down[18] || m_down[164] || m_down[165]) modifiers |= kModAlt;
    return modifiers;
}

void CScriptedInputDevice::Apply(const SScriptedInput& action) {
    SInputEvent event;
    switch (action.action) {
        case EScriptedAction::KeyDown:
            // The key stays held in m_down until its KeyUp, and IsKeyDown and Modifiers read that
            // state.
            m_down.set(size_t(action.code));
            // Mouse buttons are not keys a text entry sees.
            if (action.code > 6) {
                event.kind = EInputEventKind::KeyPress;
                event.code = action.code;
                // Modifiers are read after the set above, so pressing a modifier key reports
                // itself.
                event.modifiers = Modifiers();
                Push(std::move(event));
            }
            return;
        case EScriptedAction::KeyUp:
            // Releases change state only; no event is queued.
            m_down.reset(size_t(action.code));
            return;
        case EScriptedAction::Move:
            m_mouse = action.point;
            event.kind = EInputEventKind::MouseMove;
            event.point = action.point;
            Push(std::move(event));
            return;
        case EScriptedAction::Wheel:
            event.kind = action.code > 0 ? EInputEventKind::WheelForward : EInputEventKind::WheelBackward;
            Push(std::move(event));
            return;
        case EScriptedAction::Text:
        case EScriptedAction::Compose:
            event.kind = action.action == EScriptedAction::Text ? EInputEventKind::TextInput
                                                                : EInputEventKind::TextEditing;
            event.text = action.text;
            // The cursor sits at the end of the text, counted in bytes.
            event.cursor = int(action.text.size());
            Push(std::move(event));
            return;
        case EScriptedAction::TouchDown:
        case EScriptedAction::TouchMove:
        case EScriptedAction::TouchUp:
            event.kind = action.action == EScriptedAction::TouchDown   ? EInputEventKind::TouchDown
                         : action.action == EScriptedAction::TouchMove ? EInputEventKind::TouchMove
                                                                       : EInputEventKind::TouchUp;
            event.touchId = action.touchId;
            // A finger drags the pointer along, as touch screens do.
            if (action.hasPoint) m_mouse = action.point;
            // A touch without a point reports the last pointer position.
            event.point = action.hasPoint ? action.point : m_mouse;
            Push(std::move(event));
            return;
        case EScriptedAction::Focus:
            // Focus changes only the state; no event is queued.
            m_focus = action.code != 0;
            return;
        case EScriptedAction::Dialog: {
            SScriptedDialogAnswer answer;
            answer.result = action.code;
            // Text is passed on only when the dialog line gave it, which hasPoint marks.
            if (action.hasPoint) answer.text = action.text;
            m_dialogAnswers.push_back(std::move(answer));
            return;
        }
    }
}

std::optional<SScriptedDialogAnswer> CScriptedInputDevice::TakeDialogAnswer() {
    // Answers are taken in the order their frames reached them.
    if (m_dialogAnswers.empty()) return std::nullopt;
    SScriptedDialogAnswer answer = std::move(m_dialogAnswers.front());
    m_dialogAnswers.pop_front();
    return answer;
}

bool CScriptedInputDevice::IsKeyDown(int code) const {
    // Codes outside [0, kKeyCodeCount) read as not down instead of indexing the bitset.
    return code >= 0 && code < kKeyCodeCount && m_down.test(size_t(code));
}

bool CScriptedInputDevice::PopEvent(SInputEvent& event) {
    // Events are taken from the front of m_events, one per call.
    if (m_events.empty()) return false;
    event = std::move(m_events.front());
    m_events.pop_front();
    return true;
}

void CScriptedInputDevice::WarpMouse(TPoint<int> clientPoint) {
    // A warp moves the pointer and queues a MouseMove, like a scripted move.
    m_mouse = clientPoint;
    SInputEvent event;
    event.kind = EInputEventKind::MouseMove;
    event.point = clientPoint;
    Push(std::move(event));
}

}  // namespace korvane
