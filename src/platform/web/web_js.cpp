// The JavaScript side of web_js.h: each forwards to the page's Module.rj.
#include "platform/web/web_js.h"

#include <emscripten.h>

// clang-format off
EM_JS(void, rj_fill, (int s, double x, double y, double w, double h, uint32_t c), {
    Module.rj.fill(s, x, y, w, h, c >>> 0);
});
// The program hands c over as a signed 32-bit number, so opaque red 0xFF0000FF arrives as
// -16776961; >>> 0 turns it back into 4278190335 before the page unpacks the channels. Each colour
// here needs this.
EM_JS(void, rj_clear, (int s, double x, double y, double w, double h, uint32_t c), {
    Module.rj.clear(s, x, y, w, h, c >>> 0);
});
// The pointers arrive as plain addresses; UTF8ToString copies the bytes up to the terminating zero
// into a JavaScript string, so the page may keep it after the caller's buffer is gone.
EM_JS(void, rj_text, (int s, const char* font, const char* text, double x, double top, uint32_t c), {
    Module.rj.text(s, UTF8ToString(font), UTF8ToString(text), x, top, c >>> 0);
});
// HEAPF64 is indexed in doubles, so the byte address is divided by 8: address 4096 is index 512.
// out must be aligned to 8 bytes and have room for every number the page returns, five by the
// header, since set() checks only the heap's end.
EM_JS(void, rj_text_extent, (const char* font, const char* text, double* out), {
    HEAPF64.set(Module.rj.textExtent(UTF8ToString(font), UTF8ToString(text)), out >> 3);
});
EM_JS(void, rj_clip, (int s, int on, double x, double y, double w, double h), {
    Module.rj.clip(s, on != 0, x, y, w, h);
});
EM_JS(double, rj_font_ascent, (const char* font), {
    return Module.rj.fontAscent(UTF8ToString(font));
});
EM_JS(double, rj_font_height, (const char* font), {
    return Module.rj.fontHeight(UTF8ToString(font));
});
EM_JS(void, rj_art_begin, (int id, int w, int h), { Module.rj.artBegin(id, w, h); });
EM_JS(int, rj_art_image, (int id, const char* file), {
    return Module.rj.artImage(id, UTF8ToString(file));
});
EM_JS(void, rj_art_fill, (int id, uint32_t c), { Module.rj.artFill(id, c >>> 0); });
EM_JS(void, rj_art_text, (int id, const char* text, const char* font, uint32_t c, double x,
                          double y, double w, double h, int halign, int valign, int wrap), {
    Module.rj.artText(id, UTF8ToString(text), UTF8ToString(font), c >>> 0, x, y, w, h, halign,
                      valign, wrap);
});
// The page's answer goes back unchanged, because -1 (not looked yet) must stay distinct from 0;
// only now becomes a boolean.
EM_JS(int, rj_art_opaque, (int id, int now), { return Module.rj.artOpaque(id, now != 0); });
EM_JS(void, rj_art_draw, (int s, int id, double x, double y), { Module.rj.artDraw(s, id, x, y); });
EM_JS(void, rj_art_drop, (int id), { Module.rj.artDrop(id); });
EM_JS(void, rj_art_edges, (int s, int id, double x, double y), { Module.rj.artEdges(s, id, x, y); });
EM_JS(void, rj_surface_size, (int s, int w, int h), { Module.rj.surfaceSize(s, w, h); });
EM_JS(int, rj_save_png, (int s, const char* path), {
    return Module.rj.savePng(s, UTF8ToString(path));
});
EM_JS(void, rj_letterbox, (uint32_t c), { Module.rj.letterbox(c >>> 0); });
EM_JS(double, rj_audio_queued, (), { return Module.rj.audioQueued(); });
// The page copies the batch out of the program's memory as it takes it: it
// is handed a view, not a copy of its own.
EM_JS(void, rj_audio_push, (const float* samples, int count), {
    Module.rj.audioPush(HEAPF32.subarray(samples >> 2, (samples >> 2) + 2 * count));
});
EM_JS(void, rj_audio_pause, (int paused), { Module.rj.audioPause(paused != 0); });
// idle has three states, 0, 1 and 2, so it is passed as a number; turning it into a boolean would
// merge 1 and 2.
EM_JS(void, rj_audio_idle, (int idle, int after_sound), {
    Module.rj.audioIdle(idle, after_sound);
});
EM_JS(void, rj_audio_drop, (), { Module.rj.audioDrop(); });
EM_JS(int, rj_fetch_sound, (int id, const char* path), {
    return Module.rj.fetchSound(id, UTF8ToString(path)) ? 1 : 0;
});
EM_JS(void, rj_drop_file, (const char* path), { Module.rj.dropFile(UTF8ToString(path)); });
EM_JS(void, rj_sound_waiting, (int waiting, double x, double y, double size), {
    Module.rj.soundWaiting(waiting, x, y, size);
});
EM_JS(int, rj_share, (const char* text), { return Module.rj.share(UTF8ToString(text)); });
EM_JS(void, rj_copy, (const char* text), { Module.rj.copy(UTF8ToString(text)); });
EM_JS(void, rj_open_link, (const char* url), { Module.rj.openLink(UTF8ToString(url)); });
EM_JS(void, rj_keep_awake, (), { Module.rj.keepAwake(); });
// Null (nothing stored) gives -1 while an empty text gives 0, so the caller can tell them apart.
// The length counts UTF-8 bytes without the terminating zero: "é" is 2, though JavaScript's own
// length is 1.
EM_JS(int, rj_store_size, (), {
    const text = Module.rj.storeLoad();
    return text === null ? -1 : lengthBytesUTF8(text);
});
// Reads the store again rather than keeping the text from rj_store_size. stringToUTF8 writes at
// most bytes bytes, the terminating zero included, so a text that has grown since is cut, not
// written past out; null becomes an empty string.
EM_JS(void, rj_store_copy, (char* out, int bytes), {
    stringToUTF8(Module.rj.storeLoad() || "", out, bytes);
});
EM_JS(int, rj_store_save, (const char* text), { return Module.rj.storeSave(UTF8ToString(text)); });
EM_JS(void, rj_app_ended, (), { Module.rj.appEnded(); });
EM_JS(void, rj_media, (const char* title, const char* artwork, int playing, double position,
                       double length), {
    Module.rj.media(UTF8ToString(title), UTF8ToString(artwork), playing !== 0, position, length);
});
EM_JS(void, rj_keep_playing, (int on), { Module.rj.keepPlaying(on !== 0); });
EM_JS(void, rj_songs_refresh, (), { Module.rj.songsRefresh(); });
// This and the next go to window.rinjapelSongs, not Module.rj, so that object must exist on the
// page before either is called.
EM_JS(void, rj_songs_download_all, (), { window.rinjapelSongs.downloadAll(); });
EM_JS(void, rj_songs_wifi_only, (int on), { window.rinjapelSongs.onlyOnWifi(on !== 0); });
// clang-format on
