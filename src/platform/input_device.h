// The input device the engine polls once per frame: keys, pointer, events.
//
// Key codes form one space of 320 codes:
//   0-255    keyboard and mouse buttons in the engine's fixed numbering
//            (1 left button, 2 right, 13 Enter, 16 Shift, 65-90 A-Z, ...);
//            136/137 are the wheel and 139-154 touch gestures, which no
//            device reports as held (the input objects make them).
//   256-287  game-pad buttons 1-32
//   288-303  game-pad axis directions (see kPadAxisCodes below)
//   304-319  game-pad hat directions, four per hat: left, up, right, down
//
// Key names (used by scripted input; matched without regard to case; a
// decimal number 0-319 names that code too):
//   mouse buttons   LBUTTON 1, RBUTTON 2, MBUTTON 4, XBUTTON1 5, XBUTTON2 6
//   editing         BACK 8, TAB 9, CLEAR 12, RETURN 13, PAUSE 19,
//                   CAPITAL 20, ESCAPE 27, SPACE 32, PRIOR 33, NEXT 34,
//                   END 35, HOME 36, LEFT 37, UP 38, RIGHT 39, DOWN 40,
//                   SNAPSHOT 44, INSERT 45, DELETE 46
//   modifiers       SHIFT 16, CONTROL 17, MENU 18 (Alt; ALT is accepted too),
//                   LSHIFT 160, RSHIFT 161, LCONTROL 162, RCONTROL 163,
//                   LMENU 164, RMENU 165, LWIN 91, RWIN 92, APPS 93
//   Japanese        KANA 21, KANJI 25, CONVERT 28, NONCONVERT 29
//   characters      0-9 (codes 48-57; a lone digit is the key, not a code),
//                   A-Z (65-90)
//   keypad          NUMPAD0-NUMPAD9 96-105, MULTIPLY 106, ADD 107,
//                   SUBTRACT 109, DECIMAL 110, DIVIDE 111, NUMLOCK 144,
//                   SCROLL 145
//   function keys   F1-F24 112-135
//   punctuation     OEM_1 186 (;), OEM_PLUS 187, OEM_COMMA 188,
//                   OEM_MINUS 189, OEM_PERIOD 190, OEM_2 191 (/), OEM_3 192
//                   (`), OEM_4 219 ([), OEM_5 220 (\), OEM_6 221 (]),
//                   OEM_7 222 ('), OEM_102 226
//   game pad        PAD1-PAD32 256-287, and the axis and hat codes by number
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/rect.h"

namespace korvane {

inline constexpr int kKeyCodeCount = 320;
inline constexpr int kKeyboardCodeCount = 256;  // codes with a queue
inline constexpr int kPadFirstCode = 256;
inline constexpr int kPadButtonCount = 32;
inline constexpr int kPadFirstAxisCode = 288;
inline constexpr int kPadFirstHatCode = 304;
inline constexpr int kPadHatCount = 4;

// Key codes the engine itself names.
inline constexpr int kKeyLeftButton = 1;
inline constexpr int kKeyRightButton = 2;
inline constexpr int kKeyBack = 8;
inline constexpr int kKeyReturn = 13;
inline constexpr int kKeyShift = 16;
inline constexpr int kKeyControl = 17;
inline constexpr int kKeyAlt = 18;
inline constexpr int kKeyEscape = 27;
inline constexpr int kKeySpace = 32;
inline constexpr int kKeyEnd = 35;
inline constexpr int kKeyHome = 36;
inline constexpr int kKeyLeft = 37;
inline constexpr int kKeyUp = 38;
inline constexpr int kKeyRight = 39;
inline constexpr int kKeyDown = 40;
inline constexpr int kKeyDelete = 46;
inline constexpr int kKeyA = 65;
inline constexpr int kKeyF4 = 115;
inline constexpr int kKeyF5 = 116;
inline constexpr int kKeyWheelForward = 136;
inline constexpr int kKeyWheelBackward = 137;
inline constexpr int kKeyTwoFingers = 139;
inline constexpr int kKeyThreeFingers = 140;
inline constexpr int kKeyTouchHold = 143;
inline constexpr int kKeyFlickUp = 151;
inline constexpr int kKeyFlickRight = 152;
inline constexpr int kKeyFlickDown = 153;
inline constexpr int kKeyFlickLeft = 154;

// Game-pad axes in the order their direction codes use.
enum class EPadAxis : uint8_t { X, Y, Z, RotX, RotY, RotZ, Slider1, Slider2, Count };

// The negative and positive direction codes of each axis: X and Y share
// one block of four (X−, Y−, X+, Y+), as do the two rotations X and Y.
inline constexpr std::array<std::array<int, 2>, 8> kPadAxisCodes = {{
    {288, 290},  // X
    {289, 291},  // Y
    {292, 293},  // Z
    {294, 296},  // X rotation
    {295, 297},  // Y rotation
    {298, 299},  // Z rotation
    {300, 301},  // slider 1
    {302, 303},  // slider 2
}};

// Axis values are scaled to −1000..1000; a direction is pressed from 500 on.
inline constexpr int kPadAxisRange = 1000;
inline constexpr int kPadAxisPressed = 500;

// Hat directions within a hat's block of four codes.
enum class EPadHatDirection : uint8_t { Left, Up, Right, Down };

// Modifier keys held when a key-press event was made.
enum EKeyModifier : uint8_t {
    kModShift = 1,
    kModControl = 2,
    kModAlt = 4,
};

enum class EInputEventKind : uint8_t {
    WheelForward,   // one notch away from the player
    WheelBackward,  // one notch towards the player
    MouseMove,      // the pointer moved to `point` (client pixels)
    KeyPress,       // `code` went down or repeats, with `modifiers`; for text entry
    TextInput,      // committed UTF-8 `text`
    TextEditing,    // composition `text` (empty ends it), caret at byte `cursor`
    TouchDown,      // finger `touchId` at `point` (client pixels)
    TouchMove,
    TouchUp,
};

struct SInputEvent {
    EInputEventKind kind = EInputEventKind::MouseMove;
    int code = 0;
    uint8_t modifiers = 0;
    int cursor = 0;
    int64_t touchId = 0;
    TPoint<int> point;
    std::string text;
};

// A keyboard, mouse, game pad and touch screen seen as one device. Main
// thread only. CInput polls the held state once per frame (Poll, then
// IsKeyDown); the frame loop drains the events before the input update, in
// the order they happened, before the input update of that frame.
class IInputDevice {
public:
    virtual ~IInputDevice() = default;

    // Refreshes what the device reports as held (the game pad is read here);
    // called once per frame before IsKeyDown.
    virtual void Poll() {}
    // Whether key code `code` (0-319) is held; false outside the range and
    // for codes the device has no source for.
    virtual bool IsKeyDown(int code) const = 0;
    virtual bool HasGamePad() const { return false; }
    virtual bool HasTouch() const { return false; }

    // The pointer in window client pixels; outside the client area when the
    // pointer left the window.
    virtual TPoint<int> GetMouseClientPoint() const = 0;
    virtual TPoint<int> GetClientSize() const = 0;
    // Whether the game window has the keyboard focus.
    virtual bool HasFocus() const = 0;

    // Takes the oldest pending event; false when none is left.
    virtual bool PopEvent(SInputEvent& event) = 0;

    // Text entry: while started, typed text arrives as TextInput and
    // composition as TextEditing events; the rectangle (client pixels) is
    // where the input method may place its candidate window.
    virtual void StartTextInput() {}
    virtual void StopTextInput() {}
    virtual void SetTextInputRect(const TRect<int>& /*rect*/) {}

    // The pointer: shown or hidden, and moved to a client position.
    virtual void SetCursorVisible(bool /*visible*/) {}
    virtual void WarpMouse(TPoint<int> /*clientPoint*/) {}
};

struct SKeyName {
    std::string_view name;
    int code;
};

// Names of single codes; letters, digits, F-keys, keypad digits and pad
// buttons are made by KeyCodeFromName from their number.
inline constexpr SKeyName kKeyNames[] = {
    {"LBUTTON", 1},     {"RBUTTON", 2},      {"MBUTTON", 4},     {"XBUTTON1", 5},
    {"XBUTTON2", 6},    {"BACK", 8},         {"TAB", 9},         {"CLEAR", 12},
    {"RETURN", 13},     {"SHIFT", 16},       {"CONTROL", 17},    {"MENU", 18},
    {"ALT", 18},        {"PAUSE", 19},       {"CAPITAL", 20},    {"KANA", 21},
    {"KANJI", 25},      {"ESCAPE", 27},      {"CONVERT", 28},    {"NONCONVERT", 29},
    {"SPACE", 32},      {"PRIOR", 33},       {"NEXT", 34},       {"END", 35},
    {"HOME", 36},       {"LEFT", 37},        {"UP", 38},         {"RIGHT", 39},
    {"DOWN", 40},       {"SNAPSHOT", 44},    {"INSERT", 45},     {"DELETE", 46},
    {"LWIN", 91},       {"RWIN", 92},        {"APPS", 93},       {"MULTIPLY", 106},
    {"ADD", 107},       {"SUBTRACT", 109},   {"DECIMAL", 110},   {"DIVIDE", 111},
    {"NUMLOCK", 144},   {"SCROLL", 145},     {"LSHIFT", 160},    {"RSHIFT", 161},
    {"LCONTROL", 162},  {"RCONTROL", 163},   {"LMENU", 164},     {"RMENU", 165},
    {"OEM_1", 186},     {"OEM_PLUS", 187},   {"OEM_COMMA", 188}, {"OEM_MINUS", 189},
    {"OEM_PERIOD", 190}, {"OEM_2", 191},     {"OEM_3", 192},     {"OEM_4", 219},
    {"OEM_5", 220},     {"OEM_6", 221},      {"OEM_7", 222},     {"OEM_102", 226},
};

namespace key_name_detail {

inline bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? char(a[i] - 32) : a[i];
        if (x != b[i]) return false;
    }
    return true;
}

// A decimal number of at most three digits, or -1.
inline int SmallNumber(std::string_view digits) {
    if (digits.empty() || digits.size() > 3) return -1;
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// `name` = `prefix` + a number in first..last (matched without case).
inline std::optional<int> Numbered(std::string_view name, std::string_view prefix, int first, int last) {
    if (name.size() <= prefix.size() || !EqualsIgnoringCase(name.substr(0, prefix.size()), prefix)) {
        return std::nullopt;
    }
    int number = SmallNumber(name.substr(prefix.size()));
    if (number < first || number > last) return std::nullopt;
    return number;
}

}  // namespace key_name_detail

// The code of a key name (see the list at the top), or nothing.
inline std::optional<int> KeyCodeFromName(std::string_view name) {
    using namespace key_name_detail;
    if (name.size() == 1) {
        char c = name[0] >= 'a' && name[0] <= 'z' ? char(name[0] - 32) : name[0];
        if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return int(c);
    }
    for (const SKeyName& entry : kKeyNames) {
        if (EqualsIgnoringCase(name, entry.name)) return entry.code;
    }
    if (auto n = Numbered(name, "NUMPAD", 0, 9)) return 96 + *n;
    if (auto n = Numbered(name, "F", 1, 24)) return 111 + *n;
    if (auto n = Numbered(name, "PAD", 1, kPadButtonCount)) return kPadFirstCode - 1 + *n;
    int number = SmallNumber(name);
    if (number >= 0 && number < kKeyCodeCount) return number;
    return std::nullopt;
}

// The name of a code, or its decimal number when it has none.
inline std::string KeyCodeName(int code) {
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) return std::string(1, char(code));
    for (const SKeyName& entry : kKeyNames) {
        if (entry.code == code) return std::string(entry.name);
    }
    if (code >= 96 && code <= 105) return "NUMPAD" + std::to_string(code - 96);
    if (code >= 112 && code <= 135) return "F" + std::to_string(code - 111);
    if (code >= kPadFirstCode && code < kPadFirstAxisCode) return "PAD" + std::to_string(code - 255);
    return std::to_string(code);
}

}  // namespace korvane
