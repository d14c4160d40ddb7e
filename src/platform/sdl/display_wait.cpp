#include "platform/sdl/display_wait.h"

#include <SDL_syswm.h>
#include <poll.h>

namespace plat {

// The window's X11 display and its socket, when it runs on X11
DisplayConnection display_connection(SDL_Window* window) {
    DisplayConnection c;
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11 &&
        info.info.x11.display != nullptr) {
        c.display = info.info.x11.display;
        c.fd = ConnectionNumber(info.info.x11.display);
    }
#else
    (void)window;
#endif
    return c;
}

// Events already read into Xlib's queue count as ready; else the socket
// is polled
bool display_wait(const DisplayConnection& connection, int timeout_ms) {
    if (connection.fd < 0) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
    if (connection.display != nullptr && QLength(static_cast<Display*>(connection.display)) > 0)
        return true;
#endif
    pollfd p{connection.fd, POLLIN, 0};
    return poll(&p, 1, timeout_ms < 0 ? 0 : timeout_ms) != 0;  // an error or a signal: look
}

}  // namespace plat
