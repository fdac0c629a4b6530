// Message boxes through SDL2.
#include "platform/sdl/sdl_message_box.h"

#include <SDL.h>

#include <cstdio>

#include "platform/headless/headless_message_box.h"

namespace korvane {

void CSdlMessageBox::Show(const std::string& caption, const std::string& text, EMessageIcon icon) {
    Uint32 flags = icon == EMessageIcon::Error     ? SDL_MESSAGEBOX_ERROR
                   : icon == EMessageIcon::Warning ? SDL_MESSAGEBOX_WARNING
                                                   : SDL_MESSAGEBOX_INFORMATION;
    if (SDL_ShowSimpleMessageBox(flags, caption.c_str(), text.c_str(), nullptr) != 0) {
        // No display (or no dialog helper): the player still gets the text.
        CHeadlessMessageBox().Show(caption, text, icon);
        std::fprintf(stderr, "(message box unavailable: %s)\n", SDL_GetError());
    }
}

}  // namespace korvane
