/*
 * Hands text and links to SDL, whose calls here return 0 on success.
 */
#include "platform/sdl/desktop_services.h"

#include <SDL.h>

#include "platform/log.h"

namespace plat {

void ClipboardShare::share_text(const std::string& text) {
    // The toast must not announce a copy that failed.
    if (SDL_SetClipboardText(text.c_str()) == 0) say_copied();
}

void SystemLinks::open_link(const std::string& url) {
    // The caller gets no result; a failure shows only in the log.
    if (SDL_OpenURL(url.c_str()) != 0)
        log_format(LogCategory::App, "cannot open %s: %s", url.c_str(), SDL_GetError());
}

}  // namespace plat
