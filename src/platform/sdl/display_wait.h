// Waiting for the display between frames without asking SDL to read it.
// SDL reads the display's connection each time it pumps events (on X11 a
// dozen reads a frame that find nothing); the frame loop instead sleeps on
// the connection itself and pumps only when something came in.
#pragma once

#include <SDL.h>

namespace plat {

// The window's display connection, where the loop can wait on it.
struct DisplayConnection {
    void* display = nullptr;  // X11's Display, whose queue is looked at first; may be null
    int fd = -1;              // -1: none to wait on (not X11); SDL waits instead
};

// The X11 connection of a window, or none.
DisplayConnection display_connection(SDL_Window* window);

// Whether a window manager runs on the connection's screen (one that
// announces itself, as every current one does); true where that cannot be
// told (not X11). Without one, nothing makes a window fill the screen but
// the window itself.
bool has_window_manager(const DisplayConnection& connection);

// Waits up to timeout_ms (0: not at all) for the connection to have events
// queued or readable; true when it has, or when a signal cut the wait short.
bool display_wait(const DisplayConnection& connection, int timeout_ms);

}  // namespace plat
