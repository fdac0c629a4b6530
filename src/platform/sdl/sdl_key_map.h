// The mapping from SDL scancodes, mouse buttons and game-pad values to the engine's key codes.
#pragma once

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <bitset>
#include <cstdint>

#include "platform/input_device.h"

namespace korvane {

// A physical key gives its own code and, for the left/right modifier keys,
// the shared code too (left Shift is both 160 and 16), as a desktop reports
// the shared code held while either side is.
struct SKeyCodePair {
    int code = 0;     // 0: the scancode has no key code
    int shared = 0;   // 0: none
};

SKeyCodePair KeyCodesOfScancode(SDL_Scancode scancode);
// SDL's button numbers (1 left, 2 middle, 3 right, 4, 5 extra) to codes
// 1, 4, 2, 5, 6; 0 for others.
int MouseButtonKeyCode(uint8_t button);

// SDL's −32768..32767 to −1000..1000.
int ScalePadAxis(int raw);
// An axis at rest at one end (a trigger on a raw joystick): the distance
// from its rest value scaled to 0..1000, so it never reads as a pressed
// negative direction.
int ScalePadTrigger(int raw, int rest);
// Whether an axis that rests at `rest` is a trigger in that sense.
bool IsTriggerRest(int rest);

// The pad's 64 codes (256-319) as bits 0-63.
using PadBits = std::bitset<kKeyCodeCount - kPadFirstCode>;

void SetPadButton(PadBits& bits, int index, bool down);
// `value` in −1000..1000; presses the axis's negative or positive direction.
void SetPadAxis(PadBits& bits, EPadAxis axis, int value);
// SDL's hat bits (SDL_HAT_UP, ...) to hundredths of a degree clockwise from
// up; −1 when centred.
int HatAngle(uint8_t hat);
// Presses the one direction of hat `index` whose range holds `angle`.
void SetPadHat(PadBits& bits, int index, int angle);

// A game controller's buttons as the pad's button indexes (0-based; the
// direction pad is hat 0 instead): −1 for none.
int ControllerButtonIndex(SDL_GameControllerButton button);

}  // namespace korvane
