// WriteClipboardText through SDL: needs SDL's video subsystem running.
#include <SDL.h>

#include "platform/clipboard.h"

namespace korvane {

bool WriteClipboardText(const std::string& utf8Text) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
    return SDL_SetClipboardText(utf8Text.c_str()) != 0;
}

}  // namespace korvane
