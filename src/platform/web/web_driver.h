// The web driver: the app in a browser page, on the host core.
//
// The page's script (rinjapel-web.js) loads the art, the fonts and the
// catalogue, then calls the functions below, which main() makes available by
// calling run_web(). The page's animation-frame callback runs the app's
// frames at 60 a second of elapsed time whatever the display's refresh rate,
// catching up at most a few frames after a pause; only the last frame of a
// callback is drawn. Sounds are fetched when a voice first wants them; their
// lengths are known before (the page announces them), so that a song's
// player waits for its song at 00:00 rather than find it empty.
//
// A script in the headless driver's language runs in the page too, on a
// fresh host on the virtual clock, and prints what the headless driver
// prints (web_run_script).
#pragma once

#include "platform/driver.h"

namespace plat {

// Keeps the app for the page's calls; returns at once (the page drives).
void run_web(const App& app);

}  // namespace plat

// What the page calls.
extern "C" {
// A sound file's length before it is fetched (from the page's assets.json).
void web_announce(const char* path, double samples, int rate);
// Builds the app on a host whose sounds arrive later, and shows it; the
// simulated ad SDK answers by itself (sdk_auto) or only when told; sharing
// and links ask the grown-up check first unless grown_up_check is 0; redraw
// 0 redraws a frame that changed a little only round what changed, 1 draws
// every frame whole, 2 the frames that changed whole (the page's choice).
void web_start(int sdk_auto, int grown_up_check, int redraw);
// The frames owed at now_ms, the last drawn; the canvas is width x height
// device pixels. How long the page may wait for the next call, in
// milliseconds: 0 the display's next frame, -1 never (the app ended).
double web_animation_frame(double now_ms, int width, int height);
// An input is about to be given: the frames owed at now_ms run first.
void web_catch_up(double now_ms);
// The first pointer: 0 down, 1 move, 2 up, at device pixels of the canvas.
void web_pointer(int type, double x, double y);
void web_back();
void web_visible(int visible);
// The page's sound is unlocked (the first tap): the sound's queue fills.
void web_audio_unlocked();
// More of a sound's file is in the file system (whole 0), or all of it
// (whole 1): it plays as soon as its head is there.
void web_sound_came(int sound_id, int whole);
// The page's frames: 0 recorded, 1 drawn, 2 of those drawn in part.
double web_draw_stats(int which);
// The program's memory (the wasm memory), in bytes.
double web_memory_bytes();
// The running app's state, as the headless driver's dump (no links or SDK).
const char* web_dump();
// Runs a script at a scale; the headless driver's exit status.
int web_run_script(const char* text, double scale);
}
