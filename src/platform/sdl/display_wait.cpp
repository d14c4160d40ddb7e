#include "platform/sdl/display_wait.h"

#include <SDL_syswm.h>
#include <poll.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#endif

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

// The root window names the window manager's own window, which names
// itself again (what is left after a manager ended does not)
bool has_window_manager(const DisplayConnection& connection) {
#if defined(SDL_VIDEO_DRIVER_X11)
    auto* display = static_cast<Display*>(connection.display);
    if (display == nullptr) return true;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    // The window a window's property names, or None.
    auto named = [&](Window w) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        Window out = None;
        if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                               &after, &data) == Success &&
            type == XA_WINDOW && format == 32 && count == 1)
            out = *reinterpret_cast<Window*>(data);
        if (data) XFree(data);
        return out;
    };
    const Window manager = named(DefaultRootWindow(display));
    return manager != None && named(manager) == manager;
#else
    (void)connection;
    return true;
#endif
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
