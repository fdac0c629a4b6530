// The table from SDL scancodes to key codes, and the game-pad value rules.
#include "platform/sdl/sdl_key_map.h"

#include <SDL2/SDL_joystick.h>
#include <SDL2/SDL_mouse.h>

#include <algorithm>
#include <array>

namespace korvane {

namespace {

// Each entry pairs a scancode with its code pair. KeyCodesOfScancode searches the table linearly,
// and only after its range checks fail. Several scancodes share one code: 220 for backslash,
// non-US hash and international 3, and 13 for both Enter keys. Two physical keys can therefore
// hold the same code at once.
struct SScancodeEntry {
    SDL_Scancode scancode;
    SKeyCodePair codes;
};

// Keys whose code is not a plain letter, digit or function key.
constexpr SScancodeEntry kScancodes[] = {
    {SDL_SCANCODE_RETURN, {13, 0}},          {SDL_SCANCODE_ESCAPE, {27, 0}},
    {SDL_SCANCODE_BACKSPACE, {8, 0}},        {SDL_SCANCODE_TAB, {9, 0}},
    {SDL_SCANCODE_SPACE, {32, 0}},           {SDL_SCANCODE_MINUS, {189, 0}},
    {SDL_SCANCODE_EQUALS, {187, 0}},         {SDL_SCANCODE_LEFTBRACKET, {219, 0}},
    {SDL_SCANCODE_RIGHTBRACKET, {221, 0}},   {SDL_SCANCODE_BACKSLASH, {220, 0}},
    {SDL_SCANCODE_NONUSHASH, {220, 0}},      {SDL_SCANCODE_SEMICOLON, {186, 0}},
    {SDL_SCANCODE_APOSTROPHE, {222, 0}},     {SDL_SCANCODE_GRAVE, {192, 0}},
    {SDL_SCANCODE_COMMA, {188, 0}},          {SDL_SCANCODE_PERIOD, {190, 0}},
    {SDL_SCANCODE_SLASH, {191, 0}},          {SDL_SCANCODE_CAPSLOCK, {20, 0}},
    {SDL_SCANCODE_PRINTSCREEN, {44, 0}},     {SDL_SCANCODE_SCROLLLOCK, {145, 0}},
    {SDL_SCANCODE_PAUSE, {19, 0}},           {SDL_SCANCODE_INSERT, {45, 0}},
    {SDL_SCANCODE_HOME, {36, 0}},            {SDL_SCANCODE_PAGEUP, {33, 0}},
    {SDL_SCANCODE_DELETE, {46, 0}},          {SDL_SCANCODE_END, {35, 0}},
    {SDL_SCANCODE_PAGEDOWN, {34, 0}},        {SDL_SCANCODE_RIGHT, {39, 0}},
    {SDL_SCANCODE_LEFT, {37, 0}},            {SDL_SCANCODE_DOWN, {40, 0}},
    {SDL_SCANCODE_UP, {38, 0}},              {SDL_SCANCODE_NUMLOCKCLEAR, {144, 0}},
    {SDL_SCANCODE_KP_DIVIDE, {111, 0}},      {SDL_SCANCODE_KP_MULTIPLY, {106, 0}},
    {SDL_SCANCODE_KP_MINUS, {109, 0}},       {SDL_SCANCODE_KP_PLUS, {107, 0}},
    {SDL_SCANCODE_KP_ENTER, {13, 0}},        {SDL_SCANCODE_KP_0, {96, 0}},
    {SDL_SCANCODE_KP_PERIOD, {110, 0}},      {SDL_SCANCODE_NONUSBACKSLASH, {226, 0}},
    {SDL_SCANCODE_APPLICATION, {93, 0}},     {SDL_SCANCODE_INTERNATIONAL1, {226, 0}},
    {SDL_SCANCODE_INTERNATIONAL2, {21, 0}},  {SDL_SCANCODE_INTERNATIONAL3, {220, 0}},
    {SDL_SCANCODE_INTERNATIONAL4, {28, 0}},  {SDL_SCANCODE_INTERNATIONAL5, {29, 0}},
    {SDL_SCANCODE_LANG1, {21, 0}},           {SDL_SCANCODE_LANG2, {25, 0}},
    {SDL_SCANCODE_LCTRL, {162, 17}},         {SDL_SCANCODE_LSHIFT, {160, 16}},
    {SDL_SCANCODE_LALT, {164, 18}},          {SDL_SCANCODE_LGUI, {91, 0}},
    {SDL_SCANCODE_RCTRL, {163, 17}},         {SDL_SCANCODE_RSHIFT, {161, 16}},
    {SDL_SCANCODE_RALT, {165, 18}},          {SDL_SCANCODE_RGUI, {92, 0}},
};

// The largest positive SDL axis value. It is the divisor in ScalePadAxis, its double plus one is
// the full 16-bit span in ScalePadTrigger, and its half (16383 after integer division) is the
// trigger threshold in IsTriggerRest.
constexpr int kAxisRaw = 32767;

}  // namespace

// Runs of letters, digits, function keys and keypad 1-9 are computed from their offset in SDL's
// enum, and the rest come from the table. For example, SDL_SCANCODE_C is two past A and gives 'C'
// (67).
SKeyCodePair KeyCodesOfScancode(SDL_Scancode scancode) {
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) return {'A' + (scancode - SDL_SCANCODE_A), 0};
    // SDL orders the digit row 1-9 then 0.
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) return {'1' + (scancode - SDL_SCANCODE_1), 0};
    // SDL puts 0 after 9, so it cannot be part of the 1-9 run.
    if (scancode == SDL_SCANCODE_0) return {'0', 0};
    // F1-F12 give 112-123, and F13-F24 continue from 124. For example, F13 gives 124 and F24 gives
    // 135.
    if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) return {112 + (scancode - SDL_SCANCODE_F1), 0};
    if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) return {124 + (scancode - SDL_SCANCODE_F13), 0};
    // Keypad 1-9 give 97-105. SDL puts keypad 0 after keypad 9, so it comes from the table as 96.
    if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) return {97 + (scancode - SDL_SCANCODE_KP_1), 0};
    for (const SScancodeEntry& entry : kScancodes) {
        if (entry.scancode == scancode) return entry.codes;
    }
    // Both fields are zero for any scancode not matched above.
    return {};
}

// Left and right use the named constants, and middle, X1 and X2 use literals 4, 5 and 6. Any other
// SDL button number gives 0.
int MouseButtonKeyCode(uint8_t button) {
    switch (button) {
        case SDL_BUTTON_LEFT: return kKeyLeftButton;
        case SDL_BUTTON_RIGHT: return kKeyRightButton;
        case SDL_BUTTON_MIDDLE: return 4;
        case SDL_BUTTON_X1: return 5;
        case SDL_BUTTON_X2: return 6;
        default: return 0;
    }
}

// Multiplying before dividing keeps precision, and the 16-bit input times the range fits in an
// int. The division truncates toward zero. With the range at 1000, raw 16384 gives 16384000 /
// 32767 = 500, and raw -32768 gives -1000. The clamp bounds every result to the range.
int ScalePadAxis(int raw) {
    return std::clamp(raw * kPadAxisRange / kAxisRaw, -kPadAxisRange, kPadAxisRange);
}

// An axis counts as a trigger when it rests at least halfway to either end, for example at -32768.
// A centred stick rests near 0 and is not a trigger.
bool IsTriggerRest(int rest) { return rest <= -kAxisRaw / 2 || rest >= kAxisRaw / 2; }

int ScalePadTrigger(int raw, int rest) {
    // The travel is the whole 16-bit range from the rest end.
    int travel = rest < 0 ? raw - rest : rest - raw;
    // The travel is divided by 65535. With rest -32768, raw 0 gives 32768 * 1000 / 65535 = 500,
    // and raw 32767 gives 1000. A raw value beyond the rest end gives negative travel, which is
    // clamped to 0.
    return std::clamp(travel * kPadAxisRange / (2 * kAxisRaw + 1), 0, kPadAxisRange);
}

void SetPadButton(PadBits& bits, int index, bool down) {
    // Indexes outside the button range, including the -1 from ControllerButtonIndex, are ignored
    // without error.
    if (index >= 0 && index < kPadButtonCount) bits.set(size_t(index), down);
}

void SetPadAxis(PadBits& bits, EPadAxis axis, int value) {
    if (axis >= EPadAxis::Count) return;
    const auto& codes = kPadAxisCodes[size_t(axis)];
    // Each axis owns a negative-direction and a positive-direction code, and each becomes a bit by
    // subtracting kPadFirstCode. Both bits are rewritten on every call, so a value inside
    // ±kPadAxisPressed releases both.
    bits.set(size_t(codes[0] - kPadFirstCode), value <= -kPadAxisPressed);
    bits.set(size_t(codes[1] - kPadFirstCode), value >= kPadAxisPressed);
}

// Only the eight single hat positions get an angle. Any other combination of bits returns -1.
int HatAngle(uint8_t hat) {
    switch (hat) {
        case SDL_HAT_UP: return 0;
        case SDL_HAT_RIGHTUP: return 4500;
        case SDL_HAT_RIGHT: return 9000;
        case SDL_HAT_RIGHTDOWN: return 13500;
        case SDL_HAT_DOWN: return 18000;
        case SDL_HAT_LEFTDOWN: return 22500;
        case SDL_HAT_LEFT: return 27000;
        case SDL_HAT_LEFTUP: return 31500;
        default: return -1;  // centred, or opposite directions at once
    }
}

// A diagonal falls into one range: up-right reads as right, down-right as
// down, down-left as left and up-left as up.
void SetPadHat(PadBits& bits, int index, int angle) {
    if (index < 0 || index >= kPadHatCount) return;
    // Each hat owns four consecutive bits from kPadFirstHatCode, so hat 1 starts four bits after
    // hat 0.
    size_t first = size_t(kPadFirstHatCode - kPadFirstCode + 4 * index);
    // All four are cleared first, so a centred hat (angle -1) leaves none pressed, and a new
    // direction replaces the old one.
    for (size_t i = 0; i < 4; ++i) bits.reset(first + i);
    if (angle < 0) return;
    EPadHatDirection direction;
    // The ranges are half-open. 4500 (up-right) is not below 4500 and reads as Right, 13500 reads
    // as Down, 22500 as Left and 31500 as Up.
    if (angle >= 31500 || angle < 4500) {
        direction = EPadHatDirection::Up;
    } else if (angle < 13500) {
        direction = EPadHatDirection::Right;
    } else if (angle < 22500) {
        direction = EPadHatDirection::Down;
    } else {
        direction = EPadHatDirection::Left;
    }
    // The direction's enum value is its offset within the hat's four bits.
    bits.set(first + size_t(direction));
}

// The order a common controller's buttons have as a plain joystick: the
// four face buttons, the shoulders, back, start, the stick buttons.
int ControllerButtonIndex(SDL_GameControllerButton button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return 0;
        case SDL_CONTROLLER_BUTTON_B: return 1;
        case SDL_CONTROLLER_BUTTON_X: return 2;
        case SDL_CONTROLLER_BUTTON_Y: return 3;
        case SDL_CONTROLLER_BUTTON_LEFTSHOULDER: return 4;
        case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER: return 5;
        case SDL_CONTROLLER_BUTTON_BACK: return 6;
        case SDL_CONTROLLER_BUTTON_START: return 7;
        case SDL_CONTROLLER_BUTTON_LEFTSTICK: return 8;
        case SDL_CONTROLLER_BUTTON_RIGHTSTICK: return 9;
        // Guide, misc and the paddles take 10-15 and the touchpad 16. The direction-pad buttons
        // fall to -1 and are dropped by SetPadButton.
        case SDL_CONTROLLER_BUTTON_GUIDE: return 10;
        case SDL_CONTROLLER_BUTTON_MISC1: return 11;
        case SDL_CONTROLLER_BUTTON_PADDLE1: return 12;
        case SDL_CONTROLLER_BUTTON_PADDLE2: return 13;
        case SDL_CONTROLLER_BUTTON_PADDLE3: return 14;
        case SDL_CONTROLLER_BUTTON_PADDLE4: return 15;
        case SDL_CONTROLLER_BUTTON_TOUCHPAD: return 16;
        default: return -1;
    }
}

}  // namespace korvane
