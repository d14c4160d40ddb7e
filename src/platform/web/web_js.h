// The page's side of the web backend: small JavaScript functions (defined
// with EM_JS in web_js.cpp) that reach the page's script, rinjapel-web.js,
// through Module.rj. Surfaces: 0 is the page's canvas, 1 the offscreen
// picture of a script run. Colours are packed as 0xRRGGBBAA.
#pragma once

#include <cstdint>

extern "C" {
// Drawing on a surface, in device pixels.
void rj_fill(int surface, double x, double y, double w, double h, uint32_t rgba);
void rj_clear(int surface, double x, double y, double w, double h, uint32_t rgba);
void rj_text(int surface, const char* css_font, const char* text, double x, double top,
             uint32_t rgba);
// A text's extent from its pen position: out[0] its advance width, out[1]
// and out[2] how far its ink reaches left and right of the pen, out[3] and
// out[4] above and below the baseline.
void rj_text_extent(const char* css_font, const char* text, double* out);
// Limits drawing on a surface to a rectangle (on = 1), or lifts the limit.
void rj_clip(int surface, int on, double x, double y, double w, double h);
double rj_font_ascent(const char* css_font);
double rj_font_height(const char* css_font);
// Art: composed once into a picture of its own, then drawn.
void rj_art_begin(int id, int w, int h);
int rj_art_image(int id, const char* file);  // 0 where the image is missing
void rj_art_fill(int id, uint32_t rgba);
void rj_art_text(int id, const char* text, const char* css_font, uint32_t rgba, double x, double y,
                 double w, double h, int halign, int valign, int wrap);
// 1 where every pixel of the composed art is opaque, 0 where not, -1 while
// the page has not looked yet (now: it looks at once).
int rj_art_opaque(int id, int now);
void rj_art_draw(int surface, int id, double x, double y);
void rj_art_drop(int id);
// A composed art standing at (x, y) on a surface: its edge rows and columns
// stretched to the surface's edges.
void rj_art_edges(int surface, int id, double x, double y);
// The offscreen surface's size, and saving it as a PNG under a name.
void rj_surface_size(int surface, int w, int h);
int rj_save_png(int surface, const char* path);
// The page's letterbox round the screen.
void rj_letterbox(uint32_t rgba);
// Sound: the page's queue of batches to play, in samples a channel. A batch is
// count samples of the left channel, then count of the right.
double rj_audio_queued();
void rj_audio_push(const float* samples, int count);
void rj_audio_pause(int paused);
// Nothing will be queued until a voice plays (1, 2): what is queued is
// silence, dropped; the page's audio keeps running while voices are there,
// paused (1), and stops while there are none (2), a few seconds later where
// a sound was heard since it last stopped (after_sound: the next song is
// likely to be chosen soon); or a voice plays again (0).
void rj_audio_idle(int idle, int after_sound);
// What is queued, all silence, is dropped.
void rj_audio_drop();
// Fetches a sound file into the file system, again at once where it waits
// for a retry; web_sound_came follows as parts of it come and when it is
// whole. 1 where the file's head is in the file system already (the page
// keeps the heads of the songs it can read at once), told by no call.
int rj_fetch_sound(int sound_id, const char* path);
// Removes a file from the file system (a song file given back), and stops
// fetching it.
void rj_drop_file(const char* path);
// A voice waits for its sound's file (1) or none does (0): the page shows it
// by the sign's place, centred at x, y in the canvas's device pixels, size
// across.
void rj_sound_waiting(int waiting, double x, double y, double size);
// Services.
int rj_share(const char* text);  // 1 where the system's share sheet took it
void rj_copy(const char* text);
void rj_open_link(const char* url);
void rj_keep_awake();
// The device store's text in the page's local storage: its size in UTF-8
// bytes, or -1 with none (or no storage allowed); copied into out, which
// holds size + 1 bytes; saving gives 1 where the storage took it.
int rj_store_size();
void rj_store_copy(char* out, int bytes);
int rj_store_save(const char* text);
void rj_app_ended();
// The lock screen's media controls: what plays (title "" for nothing), its
// artwork file, whether it plays, where it stands and how long it is.
void rj_media(const char* title, const char* artwork, int playing, double position, double length);
// Whether the sound goes on while the page is hidden (the screen locked).
void rj_keep_playing(int on);
// The songs kept for offline use: asks the page to count them (it answers
// through web_songs_kept), fetch them all now, or fetch them in the
// background only on Wi-Fi.
void rj_songs_refresh();
void rj_songs_download_all();
void rj_songs_wifi_only(int on);
}
