// The page's side of Rinjapel's web build: it loads the art, the fonts and
// the catalogue, starts the program (rinjapel.js, rinjapel.wasm), draws for
// it on the canvas, hands it the pointer, the back key and the page's
// visibility, plays its sound as buffer sources on the audio context's
// clock and fetches each song when the program first wants it. Its service
// worker keeps the app for offline use: once a song has come for playing,
// the page fetches the others in the background, one at a time, and stops
// whenever a song is wanted for playing.
//
// With ?sdk=manual the simulated ad SDK shows nothing by itself (as in the
// headless driver); with ?check=off sharing and links skip the grown-up
// check. With ?automation, on a page a program drives
// (navigator.webdriver), the app does not start: window.rinjapelScript(text,
// scale) runs a script of the headless driver's language and answers what
// that driver would print. From a link in a browser a person uses,
// ?automation is ignored and the app starts as usual.
'use strict';

(() => {
  const query = new URLSearchParams(location.search);
  const automation = automationAsked(query);
  // ?sdk=manual: the simulated ad SDK answers only when told, as headless.
  const sdkAuto = query.get('sdk') !== 'manual';
  // ?check=off: sharing and store links go at once, without the grown-up
  // check (a kiosk); the build decides otherwise.
  const checkOn = query.get('check') !== 'off';
  // How frames are drawn: those that changed, a frame changed a little
  // redrawn only round what changed, under a clip (on the bands it touches,
  // below); ?redraw=whole: those that changed, whole; ?redraw=every: every
  // frame drawn whole, as before frames were compared (both for measuring).
  const redraw = { every: 1, whole: 2 }[query.get('redraw')] ?? 0;
  // The sound device's buffer: short, so that a tap is heard at once;
  // ?latency=playback: the longer one of media players (about 30 ms more
  // of output latency in headless chromium, a fifth less of a playing
  // song's CPU), for measuring.
  const latencyHint = query.get('latency') === 'playback' ? 'playback' : 'interactive';
  const canvas = document.getElementById('screen');
  const images = new Map(); // "art/x.svg" -> a loaded Image
  const loading = new Map(); // "art/x.svg" -> its Image once loaded, null if it cannot be
  const arts = new Map(); // composed art: id -> its canvas, or the picture made of it (ImageBitmap)
  const settling = new Set(); // composed art whose picture is being made
  const opacity = new Map(); // composed art: id -> 1 opaque or 0, once known
  const opacityDue = new Set(); // composed art to look at just after the frame
  const metrics = new Map(); // css font -> {ascent, height}
  const measure = document.createElement('canvas').getContext('2d');
  const wakeLock = { wanted: false, lock: null }; // "keep the display awake"
  const assetsBase = 'assets/';
  const shots = []; // a script run's screenshots: {path, png in base64}
  let ended = false;
  // The build this page runs: the version of the worker that served it (on a
  // first visit, served by the network, that of the worker the same server
  // installs). Its songs are asked for under it, so that a newer build's
  // worker, taking over meanwhile from another tab, serves this page its own
  // build's files.
  const versionOf = (w) => new URL(w.scriptURL).searchParams.get('v');
  const worker = navigator.serviceWorker?.controller;
  let build = worker ? versionOf(worker) : null;
  const songUrl = (url) => (build ? `${url}?v=${build}` : url);
  let outdated = false; // a newer build took over: this page starts again on it once hidden

  function css(rgba) {
    return `rgba(${rgba >>> 24},${(rgba >>> 16) & 255},${(rgba >>> 8) & 255},${(rgba & 255) / 255})`;
  }

  function fontMetrics(font) {
    let m = metrics.get(font);
    if (!m) {
      measure.font = font;
      const t = measure.measureText('Hg');
      m = { ascent: t.fontBoundingBoxAscent, height: t.fontBoundingBoxAscent + t.fontBoundingBoxDescent };
      metrics.set(font, m);
    }
    return m;
  }

  // The pixels of rows y.. (h of them) of a composed art, its canvas or its
  // picture, as 32-bit values (alpha the top byte).
  const rowsRead = document.createElement('canvas').getContext('2d', { willReadFrequently: true });
  function artRows(a, y, h) {
    let ctx = rowsRead, top = 0;
    if (a instanceof HTMLCanvasElement) {
      ctx = a.getContext('2d');
      top = y;
    } else {
      rowsRead.canvas.width = a.width;
      rowsRead.canvas.height = h;
      rowsRead.drawImage(a, 0, y, a.width, h, 0, 0, a.width, h);
    }
    return new Uint32Array(ctx.getImageData(0, top, a.width, h).data.buffer);
  }

  // Whether every pixel of a composed art is opaque, read a band of rows at
  // a time (what is read stays small).
  function allOpaque(a) {
    const rows = Math.max(1, Math.floor(65536 / a.width));
    for (let y = 0; y < a.height; y += rows) {
      const band = artRows(a, y, Math.min(rows, a.height - y));
      for (let i = 0; i < band.length; i++) if (band[i] >>> 24 !== 255) return 0;
    }
    return 1;
  }

  // A composed art drawn on the page becomes a picture (an ImageBitmap),
  // its canvas given back: a canvas drawn on another is produced again for
  // each drawing, a picture is not.
  function settle(id, a) {
    if (!(a instanceof HTMLCanvasElement) || settling.has(id) || !window.createImageBitmap) return;
    settling.add(id);
    createImageBitmap(a).then((picture) => {
      settling.delete(id);
      if (arts.get(id) !== a) return picture.close();
      arts.set(id, picture);
      a.width = a.height = 0;
    }, () => settling.delete(id));
  }

  // Breaks a text into lines as the desktop does: at "\n" always, and where
  // width > 0 at the last space that keeps a line within it (a word wider
  // than that is broken within the word).
  function wrapLines(ctx, text, width) {
    const lines = [];
    for (const para of text.split('\n')) {
      if (width <= 0) { lines.push(para); continue; }
      let line = '';
      for (const word of para.split(' ')) {
        const tryLine = line ? line + ' ' + word : word;
        if (ctx.measureText(tryLine).width <= width) { line = tryLine; continue; }
        if (line) lines.push(line);
        line = '';
        let rest = word;
        while (ctx.measureText(rest).width > width && rest.length > 1) {
          let n = rest.length - 1;
          while (n > 1 && ctx.measureText(rest.slice(0, n)).width > width) n--;
          lines.push(rest.slice(0, n));
          rest = rest.slice(n);
        }
        line = rest;
      }
      lines.push(line);
    }
    return lines;
  }

  // A context's drawing kept inside a rectangle until it is restored.
  function clipTo(ctx, x, y, w, h) {
    ctx.save();
    ctx.beginPath();
    ctx.rect(x, y, w, h);
    ctx.clip();
  }

  // The page's picture, in device pixels: the canvas's area cut into bands
  // of rows, each a canvas of its own laid over the page's canvas (which
  // itself shows nothing and takes the pointer), so that a frame redrawn in
  // part (a knob's step, a lit word) changes a band or two, and the browser
  // produces and composes those again rather than the whole picture. A
  // call is drawn on each band its rows touch (within the clip). Each band
  // holds one row of the next as well, so that where a display's scale
  // puts their edge between two device pixels, no seam shows.
  const BAND_ROWS = 128;
  const bands = {
    box: document.getElementById('bands'),
    list: [], // {ctx, y, h, clipped, calls: drawing calls it took, for measuring}
    width: 0, height: 0,
    clipRows: null, // [top, bottom] while drawing is clipped
    // Calls draw(ctx) for each band that rows top..bottom touch.
    draw(top, bottom, draw) {
      if (this.clipRows) {
        top = Math.max(top, this.clipRows[0]);
        bottom = Math.min(bottom, this.clipRows[1]);
      }
      for (const b of this.list) {
        if (b.y >= bottom || b.y + b.h <= top) continue;
        b.calls++;
        draw(b.ctx, b);
      }
    },
    // Drawing only inside a rectangle, until lifted.
    clip(on, x, y, w, h) {
      for (const b of this.list) {
        if (b.clipped) b.ctx.restore();
        b.clipped = false;
      }
      this.clipRows = null;
      if (!on) return;
      this.draw(y, y + h, (ctx, b) => {
        b.clipped = true;
        clipTo(ctx, x, y, w, h);
      });
      this.clipRows = [y, y + h];
    },
    // A new size: bands laid out anew, their pixels gone.
    resize(w, h) {
      if (w === this.width && h === this.height) return;
      this.width = w;
      this.height = h;
      this.clipRows = null;
      const count = Math.ceil(h / BAND_ROWS);
      while (this.list.length > count) this.list.pop().ctx.canvas.remove();
      while (this.list.length < count) {
        const c = document.createElement('canvas');
        this.box.appendChild(c);
        this.list.push({ ctx: c.getContext('2d'), y: 0, h: 0, clipped: false, calls: 0 });
      }
      this.list.forEach((b, i) => {
        b.y = i * BAND_ROWS;
        b.h = Math.min(BAND_ROWS + 1, h - b.y);
        b.clipped = false;
        const c = b.ctx.canvas;
        c.width = w;
        c.height = b.h;
        c.style.top = `${(100 * b.y) / h}%`;
        c.style.height = `${(100 * b.h) / h}%`;
        b.ctx.setTransform(1, 0, 0, 1, 0, -b.y); // drawn in the picture's rows
      });
    },
    // The whole picture on one canvas (for tests and screenshots).
    picture() {
      const c = document.createElement('canvas');
      c.width = this.width;
      c.height = this.height;
      for (const b of this.list) c.getContext('2d').drawImage(b.ctx.canvas, 0, b.y);
      return c;
    },
    set visibility(v) {
      canvas.style.visibility = v;
      this.box.style.visibility = v;
    },
  };
  // A script run's offscreen picture: one canvas.
  const offscreen = {
    ctx: document.createElement('canvas').getContext('2d'),
    clipped: false,
    draw(top, bottom, draw) { draw(this.ctx); },
    clip(on, x, y, w, h) {
      if (this.clipped) this.ctx.restore();
      this.clipped = on;
      if (on) clipTo(this.ctx, x, y, w, h);
    },
  };
  const surfaces = [bands, offscreen];

  // What the program's EM_JS functions call.
  const rj = {
    fill(s, x, y, w, h, c) {
      surfaces[s].draw(y, y + h, (ctx) => {
        ctx.fillStyle = css(c);
        ctx.fillRect(x, y, w, h);
      });
    },
    clear(s, x, y, w, h, c) {
      if (s === 0) art.drew = true;
      surfaces[s].draw(y, y + h, (ctx) => {
        ctx.clearRect(x, y, w, h);
        ctx.fillStyle = css(c);
        ctx.fillRect(x, y, w, h);
      });
    },
    text(s, font, text, x, baseline, c) {
      // The rows a text's ink may reach: a font's height above its baseline
      // and below it, and more for the marks over a letter.
      const m = fontMetrics(font);
      surfaces[s].draw(baseline - m.ascent - m.height, baseline + m.height, (ctx) => {
        ctx.font = font;
        ctx.fillStyle = css(c);
        ctx.textBaseline = 'alphabetic';
        ctx.fillText(text, x, baseline);
      });
    },
    // The advance, and the ink's reach left, right, above and below the pen.
    textExtent(font, text) {
      measure.font = font;
      const t = measure.measureText(text);
      return [t.width, t.actualBoundingBoxLeft, t.actualBoundingBoxRight, t.actualBoundingBoxAscent,
        t.actualBoundingBoxDescent];
    },
    // Drawing only inside a rectangle of device pixels, until lifted.
    clip(s, on, x, y, w, h) {
      surfaces[s].clip(on, x, y, w, h);
    },
    fontAscent: (font) => fontMetrics(font).ascent,
    fontHeight: (font) => fontMetrics(font).height,
    artBegin(id, w, h) {
      const c = document.createElement('canvas');
      c.width = w;
      c.height = h;
      arts.set(id, c);
    },
    artImage(id, file) {
      const img = images.get(file);
      if (!art.shown) art.asked.add(file);
      if (!img) return art.awaitImage(file);
      const c = arts.get(id);
      c.getContext('2d').drawImage(img, 0, 0, c.width, c.height);
      return 1;
    },
    artFill(id, c) {
      const a = arts.get(id), ctx = a.getContext('2d');
      ctx.fillStyle = css(c);
      ctx.fillRect(0, 0, a.width, a.height);
    },
    // One text in its box: each line aligned on its own, the block aligned
    // vertically, one font height a line.
    artText(id, text, font, c, x, y, w, h, halign, valign, wrap) {
      const ctx = arts.get(id).getContext('2d');
      ctx.font = font;
      ctx.fillStyle = css(c);
      ctx.textBaseline = 'alphabetic';
      const m = fontMetrics(font);
      const lines = wrap || text.includes('\n') ? wrapLines(ctx, text, wrap ? Math.round(w) : 0) : [text];
      const blockH = lines.length * m.height;
      const top = valign === 0 ? y : valign === 1 ? y + (h - blockH) / 2 : y + h - blockH;
      lines.forEach((line, i) => {
        const lw = ctx.measureText(line).width;
        const left = halign === 0 ? x : halign === 1 ? x + (w - lw) / 2 : x + w - lw;
        ctx.fillText(line, Math.round(left), Math.round(top + i * m.height) + m.ascent);
      });
    },
    // Whether every pixel of a composed art is opaque: 1 or 0, or -1 while
    // not known yet. Its corners tell at once for most art; one they do not
    // is looked at whole just after the frame (or at once with now), a band
    // of rows at a time.
    artOpaque(id, now) {
      if (opacity.has(id)) return opacity.get(id);
      const a = arts.get(id);
      if (!a || !a.width || !a.height) return 0;
      for (const y of [0, a.height - 1]) {
        const row = artRows(a, y, 1);
        if (row[0] >>> 24 !== 255 || row[a.width - 1] >>> 24 !== 255) return 0;
      }
      if (now) {
        opacity.set(id, allOpaque(a));
        return opacity.get(id);
      }
      if (!opacityDue.has(id)) {
        opacityDue.add(id);
        setTimeout(() => {
          opacityDue.delete(id);
          if (arts.get(id) === a) opacity.set(id, allOpaque(a));
        }, 0);
      }
      return -1;
    },
    artDraw(s, id, x, y) {
      const a = arts.get(id);
      if (!a) return;
      surfaces[s].draw(y, y + a.height, (ctx) => ctx.drawImage(a, x, y));
      if (s === 0) settle(id, a);
    },
    // The art's edge rows and columns stretched to the page's edges (the
    // letterbox round the screen).
    artEdges(s, id, x, y) {
      const a = arts.get(id);
      if (!a || s !== 0) return;
      art.drew = true;
      const W = bands.width, H = bands.height, w = a.width, h = a.height;
      bands.draw(0, H, (ctx) => {
        if (y > 0) ctx.drawImage(a, 0, 0, w, 1, x, 0, w, y);
        if (y + h < H) ctx.drawImage(a, 0, h - 1, w, 1, x, y + h, w, H - y - h);
        if (x > 0) ctx.drawImage(a, 0, 0, 1, h, 0, y, x, h);
        if (x + w < W) ctx.drawImage(a, w - 1, 0, 1, h, x + w, y, W - x - w, h);
      });
      settle(id, a);
    },
    artDrop(id) {
      const a = arts.get(id);
      if (a instanceof HTMLCanvasElement) a.width = a.height = 0; // gives its memory back at once
      else a?.close();
      arts.delete(id);
      opacity.delete(id);
    },
    // The size of the offscreen picture (the page's follows the page).
    surfaceSize(s, w, h) {
      if (s !== 1) return;
      offscreen.clipped = false; // a new size resets the context
      offscreen.ctx.canvas.width = w;
      offscreen.ctx.canvas.height = h;
    },
    savePng(s, path) {
      const c = s === 1 ? offscreen.ctx.canvas : bands.picture();
      shots.push({ path, png: c.toDataURL('image/png').split(',')[1] });
      return 1;
    },
    letterbox(c) {
      art.drew = true;
      bands.draw(0, bands.height, (ctx) => {
        ctx.fillStyle = css(c);
        ctx.fillRect(0, 0, bands.width, bands.height);
      });
    },
    audioQueued: () => audio.queued(),
    audioPush: (samples) => audio.push(samples),
    audioPause: (paused) => audio.pause(paused),
    audioIdle: (idle, afterSound) => audio.setIdle(idle, afterSound),
    audioDrop: () => audio.drop(),
    fetchSound: (id, path) => songs.want(id, assetsBase + path.replace(/^\/assets\//, ''), path),
    dropFile: (path) => songs.drop(path),
    soundWaiting: (waiting, x, y, size) => waitingSign.set(waiting, x, y, size),
    share(text) {
      if (!navigator.share) return 0;
      navigator.share({ text }).catch(() => {});
      return 1;
    },
    copy(text) {
      if (navigator.clipboard) navigator.clipboard.writeText(text).catch(() => {});
    },
    openLink(url) {
      window.open(url, '_blank', 'noopener');
    },
    // The lock screen's media controls (Media Session): what plays, and the
    // buttons, which press the player's own buttons.
    media(title, artwork, playing, position, length) {
      lockScreen.show(title, artwork, playing, position, length);
    },
    keepPlaying(on) {
      lockScreen.setKeepPlaying(on);
    },
    // The songs kept, counted for the parent's corner, with the space the
    // site's storage uses.
    async songsRefresh() {
      const k = await window.rinjapelSongs.kept();
      const used = (await navigator.storage?.estimate?.().catch(() => null))?.usage ?? 0;
      Module._web_songs_kept(k.kept, k.total, background.abort ? 1 : 0, used);
    },
    keepAwake() {
      wakeLock.wanted = true;
      if (document.visibilityState !== 'visible' || !navigator.wakeLock) return;
      navigator.wakeLock.request('screen').then((l) => { wakeLock.lock = l; }).catch(() => {});
    },
    // The device store, under one key of the page's local storage; a
    // browser that allows no storage (a private window, a blocked site)
    // keeps nothing, and the app asks again at the next start.
    storeLoad() {
      try {
        return localStorage.getItem('rinjapel-device-store');
      } catch (e) {
        return null;
      }
    },
    storeSave(text) {
      try {
        localStorage.setItem('rinjapel-device-store', text);
        return 1;
      } catch (e) {
        return 0;
      }
    },
    appEnded() {
      ended = true;
      audio.pause(true);
      canvas.hidden = true;
      bands.box.hidden = true;
      a11y?.clear();
      document.getElementById('goodbye').hidden = false;
    },
  };

  // Sound: a context at 48 kHz where the device allows, the program's
  // batches played back to back as buffer sources scheduled on the
  // context's clock (the browser mixes and resamples them itself: no script
  // runs on the audio thread), and an analyser on their output. Until the
  // first tap the context stays suspended and the program mixes silently;
  // it is suspended again while the page is hidden and while no voice is
  // there (idle 2), so that it does not run on silence (a running context
  // costs a few % of a core). While a voice is there, paused (idle 1), it
  // runs on an empty queue, so that play sounds at once; it runs on for a
  // few seconds after the last song went, while the next is chosen; and a
  // press wakes it, so that the sound a tap starts finds it running. What
  // has played is read from the context's clock against the batches'
  // places on it.
  const PRESS_RUN_MS = 1000, AFTER_SONG_RUN_MS = 5000;
  const RATE = 48000; // the program's batches
  const audio = {
    ctx: null, analyser: null, posted: 0, played: 0, gaps: 0,
    // The batches scheduled and not yet played out: {start, end} on the
    // context's clock (in seconds), with their source; where the next
    // follows on; whether sound goes on from one batch to the next (since
    // the queue was dropped) and whether any of it was heard yet.
    scheduled: [], chainEnd: 0, started: false, sounding: false,
    unlocked: false, unlockWanted: false, paused: false, idle: 0, warmUntil: 0, restTimer: 0,
    resumedAt: 0, resumeMs: [], // how long each resume took to run, for measuring
    beganAt: 0, // when sound last began after the queue was dry, on the page's clock (measuring)
    beganAtContext: null, // the same on the context's clock, while it was still to run
    messages: 0, // batches scheduled, for measuring
    async setup() {
      if (!window.AudioContext) return;
      try {
        this.ctx = new AudioContext({ sampleRate: RATE, latencyHint });
      } catch (e) {
        this.ctx = new AudioContext();
      }
      this.analyser = this.ctx.createAnalyser();
      this.analyser.fftSize = 2048;
      this.analyser.connect(this.ctx.destination);
      this.ctx.onstatechange = () => {
        if (this.ctx.state === 'running') {
          if (this.resumedAt) {
            this.resumeMs.push(performance.now() - this.resumedAt);
            this.resumedAt = 0;
          }
          if (this.beganAtContext !== null) this.beganAt = this.pageTime(this.beganAtContext);
          this.beganAtContext = null;
        }
        // A resume or a suspend finished that was asked for before the
        // other was wanted (run() asks only for a change from the state as
        // it stands): what is wanted now is asked for.
        this.run();
      };
      if (lockScreen.keepPlaying) this.routeToMedia(true);
      if (!this.unlocked) this.ctx.suspend(); // some browsers let it start untouched
      if (this.unlockWanted) this.unlock();
    },
    // Runs the context where sound is unlocked, the page shown and a voice
    // is there (or a press was just now).
    run() {
      if (!this.ctx || !this.unlocked) return;
      if (this.paused || (this.idle === 2 && performance.now() >= this.warmUntil)) {
        if (this.ctx.state === 'running') this.ctx.suspend();
      } else if (this.ctx.state !== 'running') {
        this.resumedAt = performance.now();
        this.ctx.resume();
      }
    },
    // The first gesture: the context may start, and the program's frames
    // fill the queue from now on, so the sound a tap starts is heard whole.
    unlock() {
      if (!this.ctx) this.unlockWanted = true; // a tap before the sound was set up: once it is
      if (this.unlocked || !this.ctx || !Module._web_audio_unlocked) return;
      this.unlocked = true;
      this.run();
      Module._web_audio_unlocked();
    },
    // The context runs on for a while with no voice (it takes a while to
    // start, and its first sound comes later still), in case a tap starts a
    // sound: for a second after a press, and for a few seconds once the
    // last song went (the child is choosing the next); then it is suspended.
    keepRunning(ms) {
      this.warmUntil = Math.max(this.warmUntil, performance.now() + ms);
      this.run();
      clearTimeout(this.restTimer);
      this.restTimer = setTimeout(() => this.run(), this.warmUntil - performance.now() + 100);
    },
    warm() {
      if (this.unlocked && this.idle === 2) this.keepRunning(PRESS_RUN_MS);
    },
    // A time of the context's clock on the page's.
    pageTime(contextTime) {
      return performance.now() - (this.ctx.currentTime - contextTime) * 1000;
    },
    // What has played by now: the batches played out, and the part of the
    // one playing that the context's clock has passed.
    playedNow() {
      if (!this.ctx) return this.played;
      const now = this.ctx.currentTime;
      while (this.scheduled.length && this.scheduled[0].end <= now) {
        const b = this.scheduled.shift();
        this.played += Math.round((b.end - b.start) * RATE);
      }
      const b = this.scheduled[0];
      return b && now > b.start ? this.played + Math.floor((now - b.start) * RATE) : this.played;
    },
    queued() { return this.posted - this.playedNow(); },
    // A batch, its left channel, then its right, is scheduled where the one
    // before ends, also while the context is still to run (a resume takes
    // tens of ms: the batch plays as it runs, not once the page hears that
    // it does). Where that is too late (the audio thread renders the
    // context's clock's next block now), the queue ran dry, and where sound
    // was going on, what it lacked meanwhile is a gap. The samples are a
    // view of the program's memory, read during this call only.
    push(samples) {
      if (!this.ctx) return;
      this.playedNow();
      const n = samples.length / 2, buffer = this.ctx.createBuffer(2, n, RATE);
      buffer.copyToChannel(samples.subarray(0, n), 0);
      buffer.copyToChannel(samples.subarray(n), 1);
      let start = this.chainEnd, source;
      if (start >= this.ctx.currentTime + 128 / this.ctx.sampleRate) {
        source = this.source(buffer, start);
      } else {
        [start, source] = this.startFresh(buffer);
        if (this.started) this.gaps += Math.round((start - this.chainEnd) * RATE);
        this.sounding = false;
      }
      this.scheduled.push({ start, end: start + n / RATE, source });
      this.chainEnd = start + n / RATE;
      this.posted += n;
      this.messages++;
      this.started = true;
      this.began(samples, n, start);
    },
    // A batch's source, started on the context's clock.
    source(buffer, start) {
      const source = this.ctx.createBufferSource();
      source.buffer = buffer;
      source.connect(this.analyser);
      source.onended = () => this.ended();
      source.start(start);
      return source;
    },
    // Starts the first batch after the queue ran dry at the next block the
    // audio thread renders: the context's clock is where its rendering
    // stands, and while it has not moved on once the start is set, that
    // block is still to come. Where it has moved on meanwhile (a device
    // buffer rendered at once), the batch starts a buffer and a block ahead
    // instead, so that it is never started late and the next batch never
    // overlaps it. Its start on the context's clock, and its source.
    startFresh(buffer) {
      const block = 128 / this.ctx.sampleRate, now = this.ctx.currentTime;
      const source = this.source(buffer, now + block);
      if (this.ctx.currentTime === now) return [now + block, source];
      source.onended = null;
      source.stop();
      const later = this.ctx.currentTime + (this.ctx.baseLatency || 0.01) + block;
      return [later, this.source(buffer, later)];
    },
    // The first sample that is not silence since the queue was dry or
    // dropped: when it will be heard, on the page's clock (once the context
    // runs) (measuring).
    began(s, n, start) {
      if (this.sounding) return;
      for (let i = 0; i < n; i++) {
        if (s[i] !== 0 || s[n + i] !== 0) {
          this.sounding = true;
          if (this.ctx.state === 'running') this.beganAt = this.pageTime(start + i / RATE);
          else this.beganAtContext = start + i / RATE;
          return;
        }
      }
    },
    // A batch played out. Hidden with the sound going on, these pace the
    // frames: timers are slowed to once a second in a hidden page, the
    // context's events are not.
    ended() {
      if (lockScreen.keepPlaying && document.visibilityState === 'hidden') loop(performance.now());
    },
    pause(paused) {
      if (!this.ctx || paused === this.paused) return;
      this.paused = paused;
      this.run();
    },
    // What is queued is dropped: silence, all of it.
    drop() {
      if (!this.ctx) return;
      this.playedNow();
      for (const b of this.scheduled) {
        b.source.onended = null;
        b.source.stop();
      }
      this.scheduled = [];
      this.played = this.posted;
      this.chainEnd = 0;
      this.started = this.sounding = false;
    },
    // No voice plays and all queued is silence (1, 2): the queue is dropped;
    // with no voice there at all (2) the context is suspended (a few seconds
    // later where a song was just heard), until a voice plays again (0).
    setIdle(idle, afterSound) {
      if (!this.ctx || idle === this.idle) return;
      if (idle && !this.idle) this.drop();
      this.idle = idle;
      if (idle === 2 && afterSound && this.unlocked) this.keepRunning(AFTER_SONG_RUN_MS);
      this.run();
    },
    // The sound goes to a media element as well as the context's output:
    // Chrome on Android shows its media notification, and lets a hidden page
    // play on, for a media element that plays, not for Web Audio alone.
    routeToMedia(on) {
      if (!this.ctx || !this.analyser) return;
      this.analyser.disconnect();
      if (on) {
        this.stream = this.stream || this.ctx.createMediaStreamDestination();
        this.element = this.element || new Audio();
        this.element.srcObject = this.stream.stream;
        this.analyser.connect(this.stream);
        this.element.play().catch(() => {});
      } else {
        if (this.element) this.element.pause();
        this.analyser.connect(this.ctx.destination);
      }
    },
    // The output's level just now (root mean square), for tests.
    level() {
      if (!this.analyser) return 0;
      const a = new Float32Array(this.analyser.fftSize);
      this.analyser.getFloatTimeDomainData(a);
      return Math.sqrt(a.reduce((s, v) => s + v * v, 0) / a.length);
    },
  };

  // Keeping the sound going while the screen is locked (a parent's choice,
  // off unless chosen): the page stays running while hidden, its frames
  // paced by its batches' ends, the sound also through a media element, and
  // the Media Session shows the song and takes the lock screen's buttons.
  const lockScreen = {
    keepPlaying: false, listening: false, playing: false,
    setKeepPlaying(on) {
      this.keepPlaying = on;
      audio.routeToMedia(on);
      if (!on && navigator.mediaSession) navigator.mediaSession.metadata = null;
      if (on) this.listen();
    },
    listen() {
      if (this.listening || !navigator.mediaSession) return;
      this.listening = true;
      // web_media's actions: 0 play/pause, 1 previous, 2 next, 3 seek.
      const press = (action, seconds = 0) => { Module._web_media(action, seconds); wake(); };
      const handlers = {
        play: () => { if (!this.playing) press(0); },
        pause: () => { if (this.playing) press(0); },
        previoustrack: () => press(1),
        nexttrack: () => press(2),
        seekto: (d) => press(3, d.seekTime || 0),
      };
      for (const [action, handler] of Object.entries(handlers)) {
        try {
          navigator.mediaSession.setActionHandler(action, handler);
        } catch (e) {
          // a browser without this action
        }
      }
    },
    show(title, artwork, playing, position, length) {
      this.playing = playing;
      const session = navigator.mediaSession;
      if (!session) return;
      if (!title) {
        session.metadata = null;
        session.playbackState = 'none';
        return;
      }
      if (!session.metadata || session.metadata.title !== title)
        session.metadata = new MediaMetadata({
          title, artist: 'Rinjapel', album: 'Lagu anak',
          artwork: [{ src: new URL(assetsBase + artwork, location.href).href, type: 'image/svg+xml', sizes: 'any' }],
        });
      session.playbackState = playing ? 'playing' : 'paused';
      if (session.setPositionState && length > 0)
        session.setPositionState({ duration: length, position: Math.min(position, length), playbackRate: 1 });
    },
  };

  // Songs: each fetched when the program wants it and streamed into its file
  // as it comes, the program told of every part, so that it plays from its
  // first seconds. One song at a time: the song wanted last has the line to
  // itself (every other fetch is aborted, in the page and in the service
  // worker, and taken up again from where it stopped when wanted again). A
  // fetch that breaks or is refused is tried again, later and later (1, 2, 4
  // ... 30 s), and at once when the song is wanted again or the network
  // comes back. Once the first song has come and nothing is wanted, the
  // others are fetched in the background one at a time, so that the service
  // worker keeps them all: not on Save-Data or a metered connection (where
  // the browser tells) unless a parent asks for it.
  const RETRY_MS = [1000, 2000, 4000, 8000, 16000, 30000];
  const TELL_BYTES = 16384; // the program hears of a part once this much more has come
  const songs = {
    all: new Map(), // id -> {id, url, path, bytes, have, whole, abort, tries, timer}
    byPath: new Map(), // path in the file system -> song
    current: null, // the song wanted last, until it is whole
    unreachable: false, // the latest fetch failed for want of the network
    // The song the program wants to play now: it alone is fetched. Whether
    // it begins from its head, there now.
    want(id, url, path) {
      let s = this.all.get(id);
      if (!s) {
        const listed = assetsList.songs.find((e) => '/assets/' + e.file === path);
        s = { id, url, path, bytes: listed?.bytes ?? 0, have: 0, whole: false, abort: null, tries: 0, timer: 0 };
        this.all.set(id, s);
        this.byPath.set(path, s);
      }
      if (s.whole) return false;
      const fromHead = !s.have && heads.start(s);
      this.current = s;
      for (const other of this.all.values()) if (other !== s) this.stop(other);
      background.stop();
      clearTimeout(s.timer);
      s.timer = 0;
      if (!s.abort) this.stream(s);
      return fromHead;
    },
    // Stops fetching a song (what came stays, to be taken up from there).
    stop(s) {
      clearTimeout(s.timer);
      s.timer = 0;
      if (!s.abort) return;
      s.abort.abort();
      s.abort = null;
      navigator.serviceWorker?.controller?.postMessage({ abort: new URL(s.url, location.href).href });
    },
    // The program gave a song's file back: it is fetched whole if wanted again.
    drop(path) {
      const s = this.byPath.get(path);
      if (s) {
        if (s.whole) heads.keep(s.url, Module.FS.lookupPath(path).node.contents);
        this.stop(s);
        s.have = 0;
        s.whole = false;
        if (this.current === s) this.current = null;
      }
      try { Module.FS.unlink(path); } catch (e) { /* never written */ }
    },
    // Fetches the rest of a song into its file, telling the program as it
    // comes. A song whose every byte came before its fetch was left (only
    // the stream's end was still to be read) is whole without asking again.
    async stream(s) {
      const abort = new AbortController();
      s.abort = abort;
      try {
        // A song the offline cache keeps is read from it at once, without a
        // round trip through the service worker (which may have to start);
        // asked for now, while the frame that wanted it is still drawing.
        const kept = await keptSong(s.url);
        if (!navigator.onLine && !kept && !(await cachedSong(s.url))) throw new TypeError('no network');
        if (abort.signal.aborted) return;
        if (!(s.bytes && s.have === s.bytes) && !(await this.fetchRest(s, abort.signal, kept))) return;
        if (s.bytes && s.have !== s.bytes) {
          const got = s.have;
          if (got > s.bytes) s.have = 0; // not this build's file: asked for anew
          throw new Error(`${s.url}: ${got} of ${s.bytes} bytes`);
        }
        s.abort = null;
        s.whole = true;
        wake();
        Module._web_sound_came(s.id, 1);
        if (this.current === s) this.current = null;
        background.begun = true;
        background.wake(2000); // the song just started has the line a while longer
      } catch (e) {
        if (abort.signal.aborted) return; // left for another song: taken up when wanted again
        s.abort = null;
        if (s.have) {
          wake();
          Module._web_sound_came(s.id, 0);
        }
        this.reachable(!(e instanceof TypeError) && navigator.onLine);
        this.retryLater(s, e);
      }
    },
    // Asks for the rest of a song (or reads the offline cache's answer,
    // kept) and writes it into its file as it comes; a whole answer to a
    // request for the rest skips what is there. False where the page starts
    // again on a newer build.
    async fetchRest(s, signal, kept) {
      const r = kept ?? await fetch(songUrl(s.url), { signal, headers: s.have ? { Range: `bytes=${s.have}-` } : {} });
      if (r.status === 410) { // this build is gone: start again on the new one
        location.reload();
        return false;
      }
      // Not the rest of what is there: the next try starts it anew.
      const rest = r.status !== 206 || r.headers.get('Content-Range')?.startsWith(`bytes ${s.have}-`);
      if (r.status === 416 || !rest) s.have = 0;
      if (!r.ok || !rest) throw new Error(`${s.url}: ${r.status}`);
      let skip = r.status === 206 ? 0 : s.have;
      const file = Module.FS.open(s.path, s.have ? 'a' : 'w');
      let told = s.have;
      try {
        await readParts(r.body, signal, (value) => {
          const chunk = value.subarray(Math.min(skip, value.length));
          skip -= value.length - chunk.length;
          if (!chunk.length) return;
          Module.FS.write(file, chunk, 0, chunk.length);
          roomForSong(s);
          s.have += chunk.length;
          s.tries = 0;
          this.reachable(true);
          if (s.have - told >= TELL_BYTES) {
            told = s.have;
            wake();
            Module._web_sound_came(s.id, 0);
          }
        });
      } finally {
        Module.FS.close(file);
      }
      return true;
    },
    // A song whose fetch failed is tried again later and later, while wanted.
    retryLater(s, e) {
      if (this.current !== s) return;
      if (s.tries === 0) console.warn('rinjapel: cannot fetch', s.url, e.message, '(tried again)');
      const delay = RETRY_MS[Math.min(s.tries, RETRY_MS.length - 1)];
      s.tries++;
      s.timer = setTimeout(() => { s.timer = 0; if (this.current === s && !s.abort) this.stream(s); }, delay);
    },
    // The network is back: the song wanted is tried at once.
    networkBack() {
      const s = this.current;
      if (s && !s.abort) {
        clearTimeout(s.timer);
        s.timer = 0;
        this.stream(s);
      }
      background.wake(0);
    },
    reachable(yes) {
      if (this.unreachable === !yes) return;
      this.unreachable = !yes;
      waitingSign.show();
    },
  };
  // The head of each song the offline cache keeps (its first HEAD_BYTES,
  // about half a MB for all 34), read into memory once the title screen
  // shows, and of each song played whole here, kept as its file goes: a tap
  // on such a song starts it from its head in the frame that wants it,
  // while the rest is read from the cache (which takes some tens of ms
  // more, and longer on a busy phone) or fetched.
  const HEAD_BYTES = 16384;
  const heads = {
    all: new Map(), // url -> the head's bytes
    // Reads the heads, one song at a time, in the list's order.
    async load() {
      const cache = await openKept();
      for (const e of cache ? assetsList.songs : []) {
        const url = assetsBase + e.file;
        const r = this.all.has(url) ? null : await cache.match(url).catch(() => undefined);
        if (!r?.body) continue;
        const head = new Uint8Array(HEAD_BYTES);
        let got = 0;
        const reader = r.body.getReader();
        try {
          while (got < HEAD_BYTES) {
            const { done, value } = await reader.read();
            if (done) break;
            const n = Math.min(value.length, HEAD_BYTES - got);
            head.set(value.subarray(0, n), got);
            got += n;
          }
        } catch (_) { /* storage refused: no head */ }
        reader.cancel().catch(() => {});
        if (got === HEAD_BYTES) this.all.set(url, head);
      }
    },
    keep(url, contents) {
      if (contents?.length >= HEAD_BYTES) this.all.set(url, contents.slice(0, HEAD_BYTES));
    },
    // A song wanted with nothing of it come yet begins from its head (the
    // program reads it in the frame that wanted it); the rest comes after
    // it. Whether it had a head.
    start(s) {
      const head = this.all.get(s.url);
      if (!head) return false;
      Module.FS.writeFile(s.path, head);
      roomForSong(s);
      s.have = head.length;
      return true;
    },
  };

  // Reads a response's body part by part, handing each to take(bytes): into
  // one buffer used again for every part where the body is a byte stream
  // (a fetched body is), so that a song read leaves no parts behind for the
  // collector; else in the parts the browser gives. The bytes take gets are
  // the buffer's until it returns. Once signal aborts (a song left for
  // another) the reading stops, also of a body no fetch's signal ends (the
  // offline cache's).
  const PART_BYTES = 65536;
  async function readParts(body, signal, take) {
    let reader, buffer = null;
    try {
      reader = body.getReader({ mode: 'byob' });
      buffer = new ArrayBuffer(PART_BYTES);
    } catch (e) {
      reader = body.getReader();
    }
    signal?.addEventListener('abort', () => reader.cancel().catch(() => {}));
    for (;;) {
      const { done, value } = await (buffer ? reader.read(new Uint8Array(buffer)) : reader.read());
      if (signal?.aborted) throw new DOMException('left for another song', 'AbortError');
      if (done) return;
      take(value);
      if (buffer) buffer = value.buffer;
    }
  }

  // Makes room in a song's file for the whole song at once: the file system
  // would grow it by an eighth at a time, copying it each time (megabytes of
  // garbage a song). Its size stays what has come.
  function roomForSong(s) {
    const node = Module.FS.lookupPath(s.path).node;
    if (!s.bytes || !node.contents || node.contents.length >= s.bytes) return;
    const room = new Uint8Array(s.bytes);
    room.set(node.contents.subarray(0, node.usedBytes));
    node.contents = room;
  }
  async function cachedSong(url) {
    if (!window.caches) return false;
    return (await caches.match(url, build ? { cacheName: `rinjapel-${build}` } : {})) !== undefined;
  }
  // A song as the offline cache keeps it for the build this page runs
  // (under the name the service worker gives it), or undefined. The cache is
  // opened once, ahead, so that a song's read is asked for at once; one the
  // worker has not made is not made here.
  let keptCache = null, keptOpened = null;
  function openKept() {
    if (keptCache || !window.caches || !build) return keptCache;
    const name = `rinjapel-${build}`;
    keptCache = caches.has(name).then((yes) => (yes ? caches.open(name) : null)).catch(() => null);
    keptCache.then((c) => { keptOpened = c; });
    return keptCache;
  }
  // Asked of the opened cache at once, without waiting for the task to end.
  function keptSong(url) {
    const asked = keptOpened ? keptOpened.match(url) : openKept()?.then((c) => c?.match(url));
    return (asked ?? Promise.resolve()).catch(() => undefined); // storage refused (a private window)
  }
  window.addEventListener('online', () => songs.networkBack());
  window.addEventListener('offline', () => songs.reachable(false));

  // The sign that a song waits for its file, round the player's play button
  // where the program says: a turning ring, and "Tidak ada internet" while
  // the network is not there. Drawn by the page over the canvas.
  const waitingSign = {
    waiting: false, x: 0, y: 0, size: 0,
    set(waiting, x, y, size) {
      Object.assign(this, { waiting: waiting !== 0, x, y, size });
      this.show();
    },
    show() {
      const ring = document.getElementById('waiting'), note = document.getElementById('no-internet');
      if (!ring || !note) return;
      const r = canvas.getBoundingClientRect(), k = r.width / canvas.width;
      const x = r.left + this.x * k, y = r.top + this.y * k, size = this.size * k * 1.3;
      ring.hidden = !this.waiting;
      Object.assign(ring.style, { left: `${x - size / 2}px`, top: `${y - size / 2}px`, width: `${size}px`, height: `${size}px` });
      note.hidden = !this.waiting || !(songs.unreachable || !navigator.onLine);
      Object.assign(note.style, { right: `${innerWidth - x - size / 2}px`, bottom: `${innerHeight - y + size * 0.55}px`, fontSize: `${Math.max(11, size * 0.2)}px` });
    },
  };
  window.addEventListener('resize', () => waitingSign.show());

  // The other songs, fetched in the background one at a time through the
  // service worker (which keeps them), at low priority, while nothing is
  // wanted. A parent may ask for all of them now (on any connection), or
  // that it waits while the connection is not Wi-Fi; see rinjapelSongs.
  const background = {
    begun: false, // the first song has come
    asked: false, // a parent asked for all songs now
    wifiOnly: false,
    paused: false,
    next: 0, abort: null, timer: 0, tries: 0,
    // Whether the connection allows fetching of its own accord.
    allowed() {
      const c = navigator.connection;
      if (this.paused) return false;
      if (this.wifiOnly && c?.type && c.type !== 'wifi' && c.type !== 'ethernet') return false;
      if (this.asked) return true;
      return !(c?.saveData || c?.metered || c?.type === 'cellular');
    },
    wake(ms) {
      if (!this.begun || !navigator.serviceWorker?.controller || !window.caches) return;
      clearTimeout(this.timer);
      this.timer = setTimeout(() => { this.timer = 0; this.run(); }, ms);
    },
    stop() {
      clearTimeout(this.timer);
      this.timer = 0;
      this.abort?.abort();
    },
    // Fetches the next song the worker does not keep yet, unless a song is
    // wanted, the network is gone or one is under way.
    async run() {
      const list = assetsList.songs;
      if (this.abort || songs.current || !navigator.onLine || !this.allowed()) return;
      while (this.next < list.length && (await cachedSong(assetsBase + list[this.next].file))) this.next++;
      if (this.next >= list.length || songs.current || this.abort) return progress();
      const url = assetsBase + list[this.next].file;
      this.abort = new AbortController();
      try {
        const r = await fetch(songUrl(url), { priority: 'low', signal: this.abort.signal });
        if (r.status === 410) { // this build is gone: nothing more to keep for it
          outdated = true;
          this.next = list.length;
        } else if (!r.ok) {
          throw new Error(String(r.status));
        }
        await readParts(r.body, null, () => {}); // read through, kept by the worker, not here
        await new Promise((resolve) => setTimeout(resolve, 50)); // the worker keeps it meanwhile
        this.tries = 0;
        this.next++;
        this.abort = null;
        progress();
        this.wake(0);
      } catch (e) {
        const stopped = this.abort?.signal.aborted;
        this.abort = null;
        if (stopped) return; // stopped for a song wanted: taken up later, from where it stopped
        // Tried again later and later; after three tries the next song's turn.
        if (++this.tries > 3) {
          this.tries = 0;
          this.next++;
        }
        this.wake(RETRY_MS[this.tries]);
      }
    },
  };
  navigator.connection?.addEventListener?.('change', () => background.wake(0));
  navigator.serviceWorker?.addEventListener('controllerchange', () => background.wake(2000)); // a first visit's worker

  // How many songs the worker keeps: {kept, total}; told to
  // rinjapelSongs.onprogress after each song the background fetched.
  async function keptSongs() {
    const list = assetsList?.songs ?? [];
    const kept = await Promise.all(list.map((s) => cachedSong(assetsBase + s.file)));
    return { kept: kept.filter(Boolean).length, total: list.length };
  }
  async function progress() {
    if (window.rinjapelSongs.onprogress) window.rinjapelSongs.onprogress(await keptSongs());
  }
  // The background fetcher's interface, for the parent's corner.
  window.rinjapelSongs = {
    // The files whose heads the page holds (for tests).
    heads: () => [...heads.all.keys()].map((url) => url.split('/').pop()),
    // Fetches every song not kept yet, now, whatever the connection.
    downloadAll() { Object.assign(background, { asked: true, paused: false, begun: true }); background.wake(0); },
    // Stops fetching in the background (the song under way is taken up
    // from where it stopped when fetching starts again).
    pause() { background.paused = true; background.stop(); },
    resume() { background.paused = false; background.wake(0); },
    // Background fetching only on Wi-Fi (where the browser tells the connection).
    onlyOnWifi(yes) { background.wifiOnly = !!yes; if (yes) background.stop(); background.wake(0); },
    kept: keptSongs, // a promise of {kept, total}
    onprogress: null,
  };

  // The service worker: registered once the first frame has shown, under its
  // build's version (version.txt, read each visit the network allows), so
  // that a newer build is a new worker that installs beside this one. A
  // newer build that an earlier visit installed takes over before this visit
  // loads anything, and the page starts again on it. Storage is asked to
  // last; a refusal is nobody's business on the screen.
  async function takeNewerBuild() {
    if (automation || !navigator.serviceWorker) return false;
    const reg = await navigator.serviceWorker.getRegistration().catch(() => null);
    if (!reg?.waiting || !navigator.serviceWorker.controller) return false;
    const took = await new Promise((resolve) => {
      navigator.serviceWorker.addEventListener('controllerchange', () => resolve(true), { once: true });
      setTimeout(() => resolve(false), 3000); // it did not: this build runs
      reg.waiting.postMessage('take-over');
    });
    if (took) location.reload();
    return took;
  }
  // A newer build that took over from another tab while this page runs an
  // older one: this page starts again on it the next time it is hidden.
  function followWorker() {
    const sw = navigator.serviceWorker;
    sw.addEventListener('message', (e) => {
      if (e.data === 'which-build') e.ports[0]?.postMessage(build ?? '');
    });
    sw.startMessages();
    sw.addEventListener('controllerchange', () => {
      if (build === null) build = versionOf(sw.controller); // the first worker, from this visit's server
      outdated = versionOf(sw.controller) !== build;
    });
    document.addEventListener('visibilitychange', () => {
      if (outdated && document.visibilityState === 'hidden') location.reload();
    });
  }
  // Tells the worker this page runs, so that the caches of builds no page
  // runs any more go; done when it answers (or a while has passed).
  function tellStarted() {
    if (!worker) return Promise.resolve();
    return new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = resolve;
      setTimeout(resolve, 3000);
      worker.postMessage('started', [channel.port2]);
    });
  }
  async function registerWorker() {
    if (automation || !navigator.serviceWorker) return;
    followWorker();
    await firstShown; // what the worker keeps does not delay the first frame
    await tellStarted();
    if (!navigator.onLine) return;
    try {
      // The version in a file of its own, so that the worker's script
      // itself comes only when it is registered.
      const version = (await (await fetch('version.txt', { cache: 'no-store' })).text()).trim();
      if (!/^[0-9a-f]{16}$/.test(version)) return;
      await navigator.serviceWorker.register(`service-worker.js?v=${version}`);
    } catch (e) {
      return; // offline: the worker there is stays
    }
    await navigator.serviceWorker.ready;
    if (navigator.storage?.persist && !(await navigator.storage.persisted())) await navigator.storage.persist();
  }

  // The canvas in device pixels, filling the page: its size is watched
  // (a ResizeObserver, and the display's scale by a media query), never
  // read in a callback, which would make the browser lay out the page. (The
  // observer's device-pixel box is not used: an emulated device's scale is
  // missing from it.)
  const canvasSize = { w: 1, h: 1 };
  function fitCanvas(cssWidth, cssHeight) {
    const dpr = window.devicePixelRatio || 1;
    const w = Math.max(1, Math.round(cssWidth * dpr));
    const h = Math.max(1, Math.round(cssHeight * dpr));
    if (canvas.width !== w || canvas.height !== h) {
      canvas.width = w;
      canvas.height = h;
    }
    bands.resize(w, h);
    canvasSize.w = w;
    canvasSize.h = h;
  }
  function watchSize() {
    const fromLayout = () => fitCanvas(canvas.clientWidth, canvas.clientHeight);
    fromLayout();
    const rescaled = () => {
      fromLayout();
      wake();
      matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', rescaled, { once: true });
    };
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', rescaled, { once: true });
    if (!window.ResizeObserver) {
      window.addEventListener('resize', () => { fromLayout(); wake(); });
      return;
    }
    new ResizeObserver(([entry]) => {
      fitCanvas(entry.contentRect.width, entry.contentRect.height);
      wake();
    }).observe(canvas);
  }

  // How long the program took in the latest callbacks (step and draw), in
  // milliseconds, and how many callbacks ran, for measuring.
  const frameTimes = [];
  let callbacks = 0;
  let lastNow = 0;
  function loop(now) {
    if (ended) return;
    lastNow = Math.max(lastNow, now);
    const t0 = performance.now();
    art.drew = false;
    const drawnBefore = Module._web_draw_stats(1);
    const wait = Module._web_animation_frame(lastNow, canvasSize.w, canvasSize.h);
    callbacks++;
    if (Module._web_draw_stats(1) !== drawnBefore) a11y?.afterFrame(); // the screen-reader layer follows a drawn frame
    frameTimes.push(performance.now() - t0);
    if (art.checkFirst()) firstFrameShown();
    if (frameTimes.length > 600) frameTimes.shift();
    if (wait >= 0 && document.visibilityState !== 'hidden') schedule(wait);
  }

  // The program says after each callback when the next is wanted: on the
  // display's next animation frame while the picture changes or a finger is
  // down, else after a wait (a few frames while a song plays; while the
  // screen stands still, until its next timer or ad delivery is due, at most
  // half a second). The app's frames still run at 60 a second of elapsed
  // time: those waited for run together, undrawn but the last. An input,
  // a song's or an art file's coming, a resize and the page shown again
  // wake it at once (the frames owed run first). While the page is hidden
  // nothing comes.
  const pacing = { timer: 0, frame: 0 };
  function schedule(waitMs) {
    if (ended || pacing.timer || pacing.frame) return;
    if (waitMs <= 0) pacing.frame = requestAnimationFrame((now) => { pacing.frame = 0; loop(now); });
    else pacing.timer = setTimeout(() => { pacing.timer = 0; loop(performance.now()); }, waitMs);
  }
  function wake() {
    if (ended) return;
    lastNow = Math.max(lastNow, performance.now());
    Module._web_catch_up?.(lastNow);
    if (pacing.timer) clearTimeout(pacing.timer);
    pacing.timer = 0;
    schedule(0);
  }

  // The first pointer is the app's pointer, in canvas device pixels.
  let primary = null;
  function sendPointer(type, e) {
    const r = canvas.getBoundingClientRect();
    Module._web_pointer(type, (e.clientX - r.left) * (canvas.width / r.width),
      (e.clientY - r.top) * (canvas.height / r.height));
  }
  function listen() {
    for (const t of ['pointerdown', 'pointermove', 'pointerup', 'pointercancel', 'keydown'])
      window.addEventListener(t, wake, { capture: true, passive: true });
    canvas.addEventListener('pointerdown', (e) => {
      e.preventDefault();
      audio.unlock();
      audio.warm();
      if (primary !== null) return;
      primary = e.pointerId;
      canvas.setPointerCapture?.(e.pointerId);
      sendPointer(0, e);
    });
    canvas.addEventListener('pointermove', (e) => {
      if (e.pointerId === primary) sendPointer(1, e);
    });
    const up = (e) => {
      if (e.pointerId !== primary) return;
      sendPointer(2, e);
      primary = null;
    };
    canvas.addEventListener('pointerup', up);
    canvas.addEventListener('pointercancel', up);
    // No scrolling, zooming, selection or long-press menu on the app.
    for (const t of ['contextmenu', 'selectstart', 'dragstart'])
      document.addEventListener(t, (e) => e.preventDefault());
    for (const t of ['touchstart', 'touchmove'])
      canvas.addEventListener(t, (e) => e.preventDefault(), { passive: false });
    document.addEventListener('gesturestart', (e) => e.preventDefault());
    window.addEventListener('keydown', (e) => {
      if (e.key !== 'Escape' && e.key !== 'Backspace') return;
      e.preventDefault();
      audio.unlock();
      if (!e.repeat) Module._web_back();
    });
    // The phone's back gesture: going back from the state pushed here is the
    // back key, and the state is pushed again, while the app runs. Once it
    // has ended, going back leaves the page.
    history.pushState({ rinjapel: true }, '');
    window.addEventListener('popstate', () => {
      if (ended) return;
      wake();
      Module._web_back();
      history.pushState({ rinjapel: true }, '');
    });
    document.addEventListener('visibilitychange', () => {
      const visible = document.visibilityState === 'visible';
      // Hidden, the app holds everything, unless the sound is to go on.
      Module._web_visible(visible || lockScreen.keepPlaying ? 1 : 0);
      if (visible) wake();
      if (visible && wakeLock.wanted) rj.keepAwake();
    });
    document.getElementById('again').addEventListener('click', () => location.reload());
  }

  // One art file, loaded once; its Image, or null when it cannot be (its art
  // is then drawn as the plain shape).
  function loadImage(file) {
    if (!loading.has(file)) loading.set(file, new Promise((resolve) => {
      const img = new Image();
      img.onload = () => { images.set(file, img); resolve(img); };
      img.onerror = () => { art.failed.add(file); resolve(null); };
      img.src = assetsBase + file;
    }));
    return loading.get(file);
  }

  // The art files: those the first screen drew at the last start are loaded
  // before it (all of them at a first start), the others once it shows. Art
  // composed before its file has come is composed again once it has: until
  // then the canvas of a first screen stays hidden.
  const firstArtKey = 'rinjapel-first-art';
  const art = {
    shown: false, // the first screen has shown, whole
    drew: false, // the latest frame drew on the page's canvas
    asked: new Set(), // the files the first screen drew
    waiting: new Set(), // files composed before they came
    blanks: 0, // art composed blank since the files last came
    failed: new Set(), // files that cannot be loaded
    first() {
      try {
        const files = JSON.parse(localStorage.getItem(firstArtKey));
        return Array.isArray(files) ? files : null;
      } catch (e) {
        return null;
      }
    },
    // A file composed before it came: drawn blank now, composed again later.
    awaitImage(file) {
      if (!assetsList?.art.includes(file) || this.failed.has(file)) return 0;
      if (!this.waiting.size) queueMicrotask(() => this.whenCome());
      this.waiting.add(file);
      this.blanks++;
      loadImage(file);
      return 1;
    },
    async whenCome() {
      while (this.waiting.size) {
        const files = [...this.waiting];
        await Promise.all(files.map(loadImage));
        files.forEach((f) => this.waiting.delete(f));
      }
      this.blanks = 0;
      wake();
      Module._web_art_arrived(); // everything composed again, the frame drawn whole
    },
    // After a frame: whether the first screen has now shown whole.
    checkFirst() {
      if (this.shown || !this.drew) return false;
      this.shown = this.blanks === 0 && this.waiting.size === 0;
      bands.visibility = this.shown ? '' : 'hidden';
      if (this.shown) this.firstShown();
      return this.shown;
    },
    // Remembers what the first screen drew, then loads the rest.
    firstShown() {
      const drawn = [...this.asked].sort();
      if (JSON.stringify(drawn) !== JSON.stringify(this.first())) {
        try { localStorage.setItem(firstArtKey, JSON.stringify(drawn)); } catch (e) { /* not kept */ }
      }
      setTimeout(() => assetsList.art.forEach(loadImage), 0);
    },
  };

  async function loadAssets() {
    const list = await loadAssetList();
    const first = automation ? null : art.first();
    // At a first start, those the build lists for the first screen (with
    // the program, not after it; one it drew that is not listed is asked for
    // as it draws, the canvas hidden until it has come). A script run has
    // every file first.
    const firstArt = first ?? list.first ?? [];
    const early = (automation ? list.art : list.art.filter((f) => firstArt.includes(f))).map(loadImage);
    const fonts = list.fonts.map(loadFont);
    const catalogue = fetch(assetsBase + list.catalogue).then((r) => {
      if (!r.ok) throw new Error(`${list.catalogue}: ${r.status}`);
      return r.text();
    });
    const [text, words] = await Promise.all([catalogue, fetchSongWords(list), ...early, ...fonts]);
    return { list, catalogue: text, words };
  }

  // Each song's sung-word timing, the page data beside its sound: the
  // files that came, by their path in the assets folder (one that did not
  // is named by the app, which shows that song's lyrics unlit).
  async function fetchSongWords(list) {
    const got = await Promise.all(list.songs.filter((s) => s.words).map((s) =>
      fetch(assetsBase + s.words).then((r) => (r.ok ? r.text() : null), () => null)
        .then((text) => ({ file: s.words, text }))));
    return got.filter((w) => w.text !== null);
  }

  // Whether the page runs scripts for a program that drives it: ?automation
  // and a browser under a driver's control, never a link a person follows.
  function automationAsked(query) {
    return query.has('automation') && navigator.webdriver === true;
  }

  // One font of assets.json, added to the page's fonts; one that cannot be
  // loaded (missing, damaged) is said in one console line, and its text is
  // drawn in the browser's own sans-serif.
  function loadFont(f) {
    return new FontFace(f.family, `url(${assetsBase}${f.file})`).load()
      .then((face) => document.fonts.add(face))
      .catch((e) => console.warn(`rinjapel: font ${f.file} cannot be loaded (${e.message || e}); sans-serif stands in`));
  }

  // assets.json, read and checked: its lists of art, fonts and songs, the
  // catalogue's name; it throws where the file is missing or damaged.
  async function loadAssetList() {
    const r = await fetch('assets.json');
    if (!r.ok) throw new Error(`assets.json: ${r.status}`);
    const list = await r.json();
    const strings = (a) => Array.isArray(a) && a.every((x) => typeof x === 'string');
    if (!list || !strings(list.art) || typeof list.catalogue !== 'string' || !Array.isArray(list.fonts) ||
        !list.fonts.every((f) => f && typeof f.family === 'string' && typeof f.file === 'string') ||
        !Array.isArray(list.songs))
      throw new Error('assets.json is damaged');
    list.songs = checkedSongs(list.songs);
    await Promise.all(list.songs.filter((s) => s.rate === 0).map(readOwnLength));
    return list;
  }

  // A song's length from its own file, for an entry that gave a wrong one:
  // the rate from its identification header, the sample count from its
  // last page. Where the file cannot be read either, the song stays
  // unannounced.
  async function readOwnLength(song) {
    try {
      const r = await fetch(assetsBase + song.file);
      if (!r.ok) throw new Error(String(r.status));
      const b = new Uint8Array(await r.arrayBuffer());
      const find = (text, from, back) => {
        const bytes = [...text].map((c) => c.charCodeAt(0));
        for (let i = from; back ? i >= 0 : i + bytes.length <= b.length; i += back ? -1 : 1)
          if (bytes.every((x, k) => b[i + k] === x)) return i;
        return -1;
      };
      const id = find('\x01vorbis', 0, false), last = find('OggS', b.length - 4, true);
      if (id < 0 || last < 0 || id + 16 > b.length || last + 14 > b.length) throw new Error('not an Ogg Vorbis file');
      const view = new DataView(b.buffer);
      const samples = Number(view.getBigInt64(last + 6, true)), rate = view.getUint32(id + 12, true);
      if (Number.isSafeInteger(samples) && samples > 0 && rate >= 8000 && rate <= 384000)
        Object.assign(song, { samples, rate });
    } catch (e) {
      console.warn(`rinjapel: ${song.file}: its length cannot be read (${e.message})`);
    }
  }

  // The songs of assets.json that can be fetched (a file under songs/), each
  // length a whole number of samples and each rate one the program plays;
  // what an entry gets wrong is said in one console line, and that song's
  // length is then taken from its own header when it comes.
  function checkedSongs(songs) {
    const out = [];
    for (const [i, song] of songs.entries()) {
      if (!song || typeof song.file !== 'string' || !/^songs\/[\w-]+\.ogg$/.test(song.file)) {
        console.warn(`rinjapel: assets.json: song entry ${i + 1} names no song file; it is left out`);
        continue;
      }
      const wrong = [];
      if (!(Number.isSafeInteger(song.samples) && song.samples > 0)) wrong.push(`samples ${JSON.stringify(song.samples)}`);
      if (!(Number.isInteger(song.rate) && song.rate >= 8000 && song.rate <= 384000)) wrong.push(`rate ${JSON.stringify(song.rate)}`);
      if (wrong.length) {
        console.warn(`rinjapel: assets.json: ${song.file}: ${wrong.join(', ')} is wrong; the song's own header is read instead`);
        out.push({ ...song, samples: 0, rate: 0 });
      } else {
        out.push(song);
      }
    }
    return out;
  }

  // The plain page shown where the app cannot load (its list missing or
  // damaged, the program not fetched): what happened, in Indonesian, and a
  // button that tries again. The page is never left blank.
  function showCannotLoad(e) {
    console.error('rinjapel: cannot start:', e);
    bands.visibility = 'hidden';
    document.getElementById('goodbye').hidden = true;
    const failed = document.getElementById('failed');
    failed.hidden = false;
    document.getElementById('retry').addEventListener('click', () => location.reload());
    window.rinjapelFailed = true;
  }

  // The first frame with the whole first screen on it.
  let shown;
  const firstShown = new Promise((resolve) => { shown = resolve; });
  function firstFrameShown() {
    window.rinjapelFirstFrame = performance.now(); // since navigation
    shown();
    // The web app manifest, and the icons the browser fetches for it.
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'app.webmanifest';
    document.head.appendChild(manifest);
    // Sound is set up once the title screen shows: it stays silent until
    // the first tap anyway, and the frames queue their sound meanwhile.
    openKept(); // the offline cache, ready for the first song
    audio.setup().catch((e) => console.warn('rinjapel: no sound:', e.message))
      .then(() => { window.rinjapelReady = true; })
      .then(() => heads.load());
  }

  async function fetchAllSongs(list) {
    await Promise.all(list.songs.map(async (song) => {
      const bytes = await (await fetch(assetsBase + song.file)).arrayBuffer();
      Module.FS.writeFile('/assets/' + song.file, new Uint8Array(bytes));
    }));
  }

  // The build's version, as the dump names it.
  function version() {
    return JSON.parse(Module.UTF8ToString(Module._web_dump())).version;
  }

  // What a script run prints, line by line.
  const printed = { out: [], err: [], capturing: false };

  window.Module = {
    rj,
    print(line) {
      if (printed.capturing) printed.out.push(line);
      else console.log(line);
    },
    printErr(line) {
      if (printed.capturing) printed.err.push(line);
      else console.warn(line);
    },
  };
  const runtimeReady = new Promise((resolve) => { window.Module.onRuntimeInitialized = resolve; });

  async function start() {
    const [assets] = await Promise.all([loadAssets(), runtimeReady]);
    assetsList = assets.list;
    Module.FS.mkdirTree('/assets/songs');
    Module.FS.writeFile('/assets/songs/catalogue.tsv', assets.catalogue);
    for (const w of assets.words) Module.FS.writeFile('/assets/' + w.file, w.text);
    if (automation) {
      await fetchAllSongs(assets.list);
      window.rinjapelScript = (text, scale) => {
        printed.out = [];
        printed.err = [];
        shots.length = 0;
        printed.capturing = true;
        let status;
        try {
          status = Module.ccall('web_run_script', 'number', ['string', 'number'], [text, scale || 1]);
        } finally {
          printed.capturing = false;
        }
        return { status, stdout: printed.out, stderr: printed.err, screenshots: shots.slice() };
      };
      window.rinjapelReady = true;
      return;
    }
    listen();
    for (const song of assets.list.songs)
      Module.ccall('web_announce', null, ['string', 'number', 'number'], ['/assets/' + song.file, song.samples, song.rate]);
    a11y = window.RinjapelA11y?.attach(Module, canvas, wake) ?? null;
    Module._web_start(sdkAuto ? 1 : 0, checkOn ? 1 : 0, redraw);
    // rinjapelWorkerLooked: this visit has looked for a newer build (tests).
    registerWorker().catch(() => {}).then(() => { window.rinjapelWorkerLooked = true; });
    document.getElementById('version').textContent = `Versi ${version()}`;
    window.rinjapelDump = () => JSON.parse(Module.UTF8ToString(Module._web_dump()));
    window.rinjapelFrameTimes = () => frameTimes.slice();
    // The page's callbacks (each runs the frames owed) since it started.
    window.rinjapelCallbacks = () => callbacks;
    // The frames run, drawn, and drawn in part (round what changed).
    // The page's picture on one canvas, and its bands: their rows and the
    // drawing calls each took.
    window.rinjapelPicture = () => bands.picture();
    window.rinjapelBands = () => bands.list.map((b) => ({ y: b.y, h: b.h, calls: b.calls }));
    window.rinjapelDrawStats = () => ({
      frames: Module._web_draw_stats(0), drawn: Module._web_draw_stats(1), partial: Module._web_draw_stats(2),
    });
    window.rinjapelMemory = () => ({
      wasm: Module._web_memory_bytes(),
      files: Object.values(Module.FS.lookupPath('/assets/songs').node.contents)
        .reduce((n, f) => n + (f.usedBytes || 0), 0),
    });
    window.rinjapelAudio = () => ({
      state: audio.ctx ? audio.ctx.state : 'none', rate: audio.ctx ? audio.ctx.sampleRate : 0,
      posted: audio.posted, played: audio.played, gaps: audio.gaps, level: audio.level(),
      resumeMs: audio.resumeMs.slice(), messages: audio.messages, beganAt: audio.beganAt,
      latency: audio.ctx ? [audio.ctx.baseLatency ?? 0, audio.ctx.outputLatency ?? 0] : [0, 0],
    });
    watchSize();
    requestAnimationFrame(loop);
  }

  let assetsList = null; // assets.json
  let a11y = null; // the screen reader's layer (a11y.js)
  takeNewerBuild().then((reloading) => {
    if (reloading) return;
    const script = document.createElement('script');
    script.src = 'rinjapel.js';
    document.body.appendChild(script);
    script.addEventListener('error', () => showCannotLoad(new Error('rinjapel.js cannot be fetched')));
    start().catch(showCannotLoad);
  });
})();
