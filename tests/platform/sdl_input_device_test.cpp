// Tests of the SDL input device fed with synthetic events, and of the game-pad value rules.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <cstring>
#include <limits>
#include <vector>

#include "platform/sdl/sdl_input_device.h"
#include "platform/sdl/sdl_key_map.h"

namespace korvane {
namespace {

// Each helper value-initializes an SDL_Event, so every field it does not set is zero.
SDL_Event Key(Uint32 type, SDL_Scancode scancode, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event event{};
    event.type = type;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = mod;
    event.key.repeat = repeat;
    return event;
}

// The default which of 0 is an ordinary mouse. SDL_TOUCH_MOUSEID marks clicks that SDL makes up
// from touches.
SDL_Event Button(Uint32 type, Uint8 button, Uint32 which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.button = button;
    event.button.which = which;
    return event;
}

// SDL_MOUSEWHEEL_FLIPPED says the y value has the reverse sign.
SDL_Event Wheel(Sint32 y, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event event{};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = y;
    event.wheel.direction = direction;
    return event;
}

SDL_Event Window(Uint8 kind, Sint32 data1 = 0, Sint32 data2 = 0) {
    SDL_Event event{};
    event.type = SDL_WINDOWEVENT;
    event.window.event = kind;
    event.window.data1 = data1;
    event.window.data2 = data2;
    return event;
}

// Pops every queued event in order until none is left.
std::vector<SInputEvent> Drain(CSdlInputDevice& device) {
    std::vector<SInputEvent> events;
    SInputEvent event;
    while (device.PopEvent(event)) events.push_back(event);
    return events;
}

TEST(CSdlInputDevice, BothShiftKeysHoldTheSharedCode) {
    // The device is built with nullptr and fed events through HandleEvent directly.
    CSdlInputDevice device(nullptr);
    // Left shift is 160 and right shift is 161, and both also hold the shared shift code. The
    // shared code stays down until both are released.
    device.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT));
    device.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT));
    EXPECT_TRUE(device.IsKeyDown(kKeyShift));
    EXPECT_TRUE(device.IsKeyDown(160));
    EXPECT_TRUE(device.IsKeyDown(161));
    device.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT));
    EXPECT_TRUE(device.IsKeyDown(kKeyShift));  // the right one still holds it
    EXPECT_FALSE(device.IsKeyDown(160));
    device.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_RSHIFT));
    EXPECT_FALSE(device.IsKeyDown(kKeyShift));
}

TEST(CSdlInputDevice, RepeatsAndStrayReleasesDoNotUnbalanceKeys) {
    CSdlInputDevice device(nullptr);
    // A release with no matching press is ignored, so the press that follows still counts. The Alt
    // repeat adds no second hold. Keypad Enter maps to the same Return code, so Return stays down
    // until both keys are up.
    device.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_RETURN));  // pressed elsewhere
    device.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN));
    device.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, KMOD_LALT, 1));
    device.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_KP_ENTER));
    EXPECT_TRUE(device.IsKeyDown(kKeyReturn));
    device.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_RETURN));
    EXPECT_TRUE(device.IsKeyDown(kKeyReturn));  // the keypad Enter is still down
    device.HandleEvent(Key(SDL_KEYUP, SDL_SCANCODE_KP_ENTER));
    EXPECT_FALSE(device.IsKeyDown(kKeyReturn));
    // Every press, repeats included, is a key press for text entry.
    std::vector<SInputEvent> events = Drain(device);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1].code, kKeyReturn);
    EXPECT_EQ(events[1].modifiers, kModAlt);
}

// The right button maps to kKeyRightButton and the middle button to code 4. A left click made up
// from a touch is dropped.
TEST(CSdlInputDevice, MouseButtonsAreLogicalAndTouchMiceAreIgnored) {
    CSdlInputDevice device(nullptr);
    device.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
    device.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE));
    device.HandleEvent(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID));
    EXPECT_TRUE(device.IsKeyDown(kKeyRightButton));
    EXPECT_TRUE(device.IsKeyDown(4));
    EXPECT_FALSE(device.IsKeyDown(kKeyLeftButton));
    device.HandleEvent(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
    EXPECT_FALSE(device.IsKeyDown(kKeyRightButton));
}

// Only a y of exactly 1 or -1 counts, so 2 and 0 are dropped. A flipped 1 is read as backward.
TEST(CSdlInputDevice, OnlySingleWheelNotchesCount) {
    CSdlInputDevice device(nullptr);
    device.HandleEvent(Wheel(1));
    device.HandleEvent(Wheel(2));
    device.HandleEvent(Wheel(0));
    device.HandleEvent(Wheel(-1));
    device.HandleEvent(Wheel(1, SDL_MOUSEWHEEL_FLIPPED));
    std::vector<SInputEvent> events = Drain(device);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, EInputEventKind::WheelForward);
    EXPECT_EQ(events[1].kind, EInputEventKind::WheelBackward);
    EXPECT_EQ(events[2].kind, EInputEventKind::WheelBackward);
}

// The size event sets the client size and motion sets the pointer. Losing focus releases held
// keys, and leaving the window moves the pointer to a negative x.
TEST(CSdlInputDevice, WindowEventsSetSizeFocusAndPointer) {
    CSdlInputDevice device(nullptr);
    device.HandleEvent(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 1600, 1000));
    EXPECT_EQ(device.GetClientSize().x, 1600);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 300;
    motion.motion.y = 400;
    device.HandleEvent(motion);
    EXPECT_EQ(device.GetMouseClientPoint().y, 400);
    device.HandleEvent(Key(SDL_KEYDOWN, SDL_SCANCODE_A));
    device.HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_FALSE(device.HasFocus());
    EXPECT_FALSE(device.IsKeyDown(kKeyA));  // its release goes to another window
    device.HandleEvent(Window(SDL_WINDOWEVENT_FOCUS_GAINED));
    EXPECT_TRUE(device.HasFocus());
    device.HandleEvent(Window(SDL_WINDOWEVENT_LEAVE));
    EXPECT_LT(device.GetMouseClientPoint().x, 0);
}

// Finger positions are fractions of the client area: 0.25 × 800 = 200 and 0.5 × 600 = 300. A NaN
// coordinate becomes 0, and the finger id is kept as the touch id.
TEST(CSdlInputDevice, FingersAreScaledToTheClientArea) {
    CSdlInputDevice device(nullptr);
    device.HandleEvent(Window(SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600));
    SDL_Event finger{};
    finger.type = SDL_FINGERDOWN;
    finger.tfinger.fingerId = 7;
    finger.tfinger.x = 0.25f;
    finger.tfinger.y = 0.5f;
    device.HandleEvent(finger);
    finger.type = SDL_FINGERUP;
    finger.tfinger.x = std::numeric_limits<float>::quiet_NaN();
    device.HandleEvent(finger);
    std::vector<SInputEvent> events = Drain(device);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, EInputEventKind::TouchDown);
    EXPECT_EQ(events[0].touchId, 7);
    EXPECT_EQ(events[0].point.x, 200);
    EXPECT_EQ(events[0].point.y, 300);
    EXPECT_EQ(events[1].kind, EInputEventKind::TouchUp);
    EXPECT_EQ(events[1].point.x, 0);
}

TEST(CSdlInputDevice, TextAndCompositionEvents) {
    CSdlInputDevice device(nullptr);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // The UTF-8 text is copied into SDL's fixed event buffer and must come through unchanged. The
    // editing start becomes the cursor.
    std::strcpy(text.text.text, "日本");
    device.HandleEvent(text);
    SDL_Event edit{};
    edit.type = SDL_TEXTEDITING;
    std::strcpy(edit.edit.text, "にほ");
    edit.edit.start = 3;
    device.HandleEvent(edit);
    std::vector<SInputEvent> events = Drain(device);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].text, "日本");
    EXPECT_EQ(events[1].kind, EInputEventKind::TextEditing);
    EXPECT_EQ(events[1].text, "にほ");
    EXPECT_EQ(events[1].cursor, 3);
}

TEST(SdlKeyMap, ScancodesGiveTheirKeyCodes) {
    // Letters and digits map to their ASCII codes. F1 to F12 map to 112 to 123 and F13 to 124,
    // keypad digits to 96 to 105, left control to 162 and right alt to 165. An unknown scancode
    // maps to 0.
    const std::pair<SDL_Scancode, int> cases[] = {
        {SDL_SCANCODE_A, 65},      {SDL_SCANCODE_Z, 90},       {SDL_SCANCODE_1, 49},
        {SDL_SCANCODE_0, 48},      {SDL_SCANCODE_RETURN, 13},  {SDL_SCANCODE_ESCAPE, 27},
        {SDL_SCANCODE_SPACE, 32},  {SDL_SCANCODE_UP, 38},      {SDL_SCANCODE_DOWN, 40},
        {SDL_SCANCODE_F1, 112},    {SDL_SCANCODE_F12, 123},    {SDL_SCANCODE_F13, 124},
        {SDL_SCANCODE_KP_0, 96},   {SDL_SCANCODE_KP_9, 105},   {SDL_SCANCODE_LCTRL, 162},
        {SDL_SCANCODE_RALT, 165},  {SDL_SCANCODE_BACKSPACE, 8}, {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const auto& [scancode, code] : cases) {
        EXPECT_EQ(KeyCodesOfScancode(scancode).code, code) << SDL_GetScancodeName(scancode);
    }
    // Right control also reports the shared control code, while letters have no shared code.
    EXPECT_EQ(KeyCodesOfScancode(SDL_SCANCODE_RCTRL).shared, kKeyControl);
    EXPECT_EQ(KeyCodesOfScancode(SDL_SCANCODE_A).shared, 0);
}

TEST(SdlKeyMap, HatAnglesPressOneDirection) {
    // Hat 0 uses codes 304 to 307 for left, up, right and down. A diagonal presses one direction
    // only: right-up gives right, right-down gives down, left-down gives left, and left-up gives
    // up. Centered presses nothing.
    const std::pair<uint8_t, int> cases[] = {
        {SDL_HAT_UP, 305},        {SDL_HAT_RIGHT, 306},    {SDL_HAT_DOWN, 307},  {SDL_HAT_LEFT, 304},
        {SDL_HAT_RIGHTUP, 306},   {SDL_HAT_RIGHTDOWN, 307}, {SDL_HAT_LEFTDOWN, 304},
        {SDL_HAT_LEFTUP, 305},    {SDL_HAT_CENTERED, 0},
    };
    for (const auto& [hat, code] : cases) {
        PadBits bits;
        // With every bit set beforehand, the check proves that SetPadHat clears hat 0's other
        // directions. Bits count from code 256, and code 308 belongs to the next hat.
        bits.set();  // stale directions must be cleared
        SetPadHat(bits, 0, HatAngle(hat));
        for (int c = 304; c < 308; ++c) {
            EXPECT_EQ(bits.test(size_t(c - 256)), c == code) << int(hat) << " " << c;
        }
        EXPECT_TRUE(bits.test(size_t(308 - 256)));  // hat 1 untouched
    }
    PadBits bits;
    // Each hat has four codes, so 9000 presses hat 3's third code, 304 + 4 × 3 + 2. Hat index 4 is
    // out of range and leaves the count at one.
    SetPadHat(bits, 3, 9000);
    EXPECT_TRUE(bits.test(size_t(304 + 12 + 2 - 256)));
    SetPadHat(bits, 4, 9000);  // no fifth hat
    EXPECT_EQ(bits.count(), 1u);
}

TEST(SdlKeyMap, AxesPressFromHalfWay) {
    // The values fit raw × 1000 / 32767 with the fraction dropped: 16384 gives 500.01, read as
    // 500, and 16350 gives 498.97, read as 498.
    const std::pair<int, int> scaling[] = {{0, 0}, {32767, 1000}, {-32768, -1000}, {16384, 500}, {16350, 498}};
    for (const auto& [raw, scaled] : scaling) {
        EXPECT_EQ(ScalePadAxis(raw), scaled) << raw;
    }
    PadBits bits;
    // A magnitude of 500 presses its direction and 499 falls short, so exactly two bits end up
    // set.
    SetPadAxis(bits, EPadAxis::X, -500);
    SetPadAxis(bits, EPadAxis::Y, 499);
    SetPadAxis(bits, EPadAxis::Slider2, 500);
    EXPECT_TRUE(bits.test(288 - 256));
    EXPECT_FALSE(bits.test(289 - 256));
    EXPECT_FALSE(bits.test(291 - 256));
    EXPECT_TRUE(bits.test(303 - 256));
    EXPECT_EQ(bits.count(), 2u);
}

// A trigger read as a plain axis rests at −32768, which would be a held
// negative direction; as a trigger it presses only its positive direction.
TEST(SdlKeyMap, TriggerAtRestIsNotPressed) {
    const int rest = -32768;
    // Only the very bottom of the range, -32768, counts as a trigger resting there; -2000 does
    // not.
    ASSERT_TRUE(IsTriggerRest(rest));
    EXPECT_FALSE(IsTriggerRest(-2000));
    PadBits bits;
    // ScalePadTrigger measures from the rest value. At rest it gives no press, raw 0 presses only
    // Z's positive code, and a full pull gives 1000. A trigger resting at 32767 reads 0 there.
    SetPadAxis(bits, EPadAxis::Z, ScalePadTrigger(rest, rest));
    EXPECT_EQ(bits.count(), 0u);
    SetPadAxis(bits, EPadAxis::Z, ScalePadTrigger(0, rest));  // half pulled
    EXPECT_TRUE(bits.test(293 - 256));
    EXPECT_FALSE(bits.test(292 - 256));
    EXPECT_EQ(ScalePadTrigger(32767, rest), 1000);
    EXPECT_EQ(ScalePadTrigger(32767, 32767), 0);  // a trigger resting at the top
}

// A virtual joystick through SDL's joystick API: the raw numbering of
// buttons, axes and hats, and a trigger axis resting at its negative end.
TEST(CSdlInputDevice, RawJoystickKeepsNumberingAndIgnoresRestingTrigger) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    // A virtual joystick of unknown type with 3 axes, 4 buttons and 1 hat. Axis 2 is set to its
    // rest at -32768 before the device exists, so that no pad code reads as pressed on the first
    // poll.
    int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_UNKNOWN, 3, 4, 1);
    ASSERT_GE(index, 0) << SDL_GetError();
    {
        SDL_Joystick* feeder = SDL_JoystickOpen(index);
        ASSERT_NE(feeder, nullptr) << SDL_GetError();
        SDL_JoystickSetVirtualAxis(feeder, 2, -32768);  // Z: a trigger at rest
        SDL_JoystickUpdate();
        CSdlInputDevice device(nullptr);
        ASSERT_TRUE(device.HasGamePad());
        device.Poll();
        for (int code = kPadFirstCode; code < kKeyCodeCount; ++code) {
            EXPECT_FALSE(device.IsKeyDown(code)) << code;
        }

        // Button index 2 reads as code 258, axis 0 at 30000 as X positive, and axis 2 at 20000 as
        // Z positive with Z negative released, and hat left as 304.
        SDL_JoystickSetVirtualButton(feeder, 2, SDL_PRESSED);
        SDL_JoystickSetVirtualAxis(feeder, 0, 30000);
        SDL_JoystickSetVirtualAxis(feeder, 2, 20000);
        SDL_JoystickSetVirtualHat(feeder, 0, SDL_HAT_LEFT);
        SDL_JoystickUpdate();
        device.Poll();
        EXPECT_TRUE(device.IsKeyDown(258));  // button 3
        EXPECT_TRUE(device.IsKeyDown(290));  // X positive
        EXPECT_TRUE(device.IsKeyDown(293));  // Z positive: the trigger pulled
        EXPECT_FALSE(device.IsKeyDown(292));
        EXPECT_TRUE(device.IsKeyDown(304));  // hat 1 left
        SDL_JoystickClose(feeder);
    }
    // The device and the feeder are gone by the end of the block, before the virtual joystick is
    // detached and the subsystem shut down.
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

}  // namespace
}  // namespace korvane
