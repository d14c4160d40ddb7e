// The grown-up check and the parent's corner in the page, on a phone with
// touch: the icon held two seconds, the check typed with the finger, the
// choice to keep playing with the screen locked, then the Media Session the
// page sets up: the song's title, the lock screen's buttons pressing the
// player's own, and the sound going on while the page is hidden.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shared = web.sharedBrowser(before, after);
const device = web.DEVICES.phone;

// Hides the page for real, behind another tab brought to the front, for ms:
// the song's position before, its voice after, and the other tab.
async function hiddenFor(app, ms) {
  const other = await shared.browser.newPage();
  await other.bringToFront();
  await sleep(300);
  assert.equal(await app.page.evaluate(() => document.visibilityState), 'hidden');
  const before = (await app.dump()).voices[0].position;
  await sleep(ms);
  return { before, after: (await app.dump()).voices[0], other };
}

async function open() {
  const browser = shared.browser;
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  // The handlers the page gives the Media Session, kept for the test to call
  // as the lock screen would.
  await page.evaluateOnNewDocument(() => {
    try {
      localStorage.removeItem('rinjapel-device-store'); // each test starts from the defaults
    } catch (e) {
      // a document with no storage
    }
    window.mediaHandlers = {};
    if (!navigator.mediaSession) return;
    const set = navigator.mediaSession.setActionHandler.bind(navigator.mediaSession);
    navigator.mediaSession.setActionHandler = (action, handler) => {
      window.mediaHandlers[action] = handler;
      set(action, handler);
    };
  });
  await page.setViewport(device);
  await page.goto(shared.url + '?sdk=manual');
  await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
  const w = device.width * device.deviceScaleFactor, h = device.height * device.deviceScaleFactor;
  const scale = Math.min(w / 480, h / 640);
  const ox = Math.floor((w - 480 * scale) / 2), oy = Math.floor((h - 640 * scale) / 2);
  const at = (p) => [(ox + p.x * scale) / device.deviceScaleFactor, (oy + p.y * scale) / device.deviceScaleFactor];
  const app = {
    page, errors,
    dump: () => page.evaluate(() => window.rinjapelDump()),
    async tap(p) {
      await page.touchscreen.tap(...at(p));
      await sleep(150);
    },
    async hold(p, ms) {
      const [x, y] = at(p);
      await page.touchscreen.touchStart(x, y);
      await sleep(ms);
      await page.touchscreen.touchEnd();
      await sleep(100);
    },
    async waitFor(pred, what) {
      for (let i = 0; i < 100; i++) {
        const d = await app.dump();
        if (pred(d)) return d;
        await sleep(50);
      }
      throw new Error(`waited for ${what}`);
    },
  };
  return app;
}

test('the corner opens from a two-second hold past the check; keeping the sound on with the screen locked sets up the Media Session, whose buttons press the player', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const app = await open();
  // A short press opens nothing.
  await app.hold(web.POINTS.corner_icon, 300);
  assert.equal((await app.dump()).check.shown, false);
  await app.hold(web.POINTS.corner_icon, 2300);
  await web.answerCheck(app);
  await app.waitFor((d) => d.corner.open, 'the corner');
  await sleep(450); // the check's guard after it closes
  assert.equal((await app.dump()).corner.keep_playing, false);
  await app.tap(web.POINTS.corner_keep_playing);
  assert.equal((await app.dump()).corner.keep_playing, true);
  assert.equal(await app.page.evaluate(() => localStorage.getItem('rinjapel-device-store').includes('parents.keep_playing')), true);
  await app.tap(web.POINTS.corner_close);
  await sleep(450);
  assert.equal((await app.dump()).corner.open, false);

  // Song 7, playing: the lock screen names it and shows it playing.
  await app.tap(web.POINTS.start);
  await app.tap(web.POINTS.song_7);
  await app.waitFor((d) => d.voices.length === 1 && d.voices[0].position > 0.5, 'song 7 playing');
  const session = () => app.page.evaluate(() => ({
    title: navigator.mediaSession.metadata && navigator.mediaSession.metadata.title,
    artwork: navigator.mediaSession.metadata && navigator.mediaSession.metadata.artwork[0].src,
    state: navigator.mediaSession.playbackState,
    handlers: Object.keys(window.mediaHandlers).sort(),
  }));
  let s = await session();
  const title7 = (await app.dump()).elements.find((e) => e.kind === 'oPlayer_Tavlin7') && s.title;
  assert.ok(title7, 'a title for song 7');
  assert.match(s.artwork, /\/assets\/art\/page_\w+\.svg$/);
  assert.equal(s.state, 'playing');
  assert.deepEqual(s.handlers, ['nexttrack', 'pause', 'play', 'previoustrack', 'seekto']);

  // The lock screen's buttons press the player's own.
  const call = (name, arg) => app.page.evaluate((n, a) => window.mediaHandlers[n](a), name, arg);
  await call('pause');
  let d = await app.waitFor((x) => x.voices[0].paused, 'paused by the lock screen');
  await sleep(300);
  assert.equal((await session()).state, 'paused');
  await call('play');
  d = await app.waitFor((x) => !x.voices[0].paused, 'playing again');
  await call('seekto', { seekTime: 60 });
  d = await app.waitFor((x) => x.voices[0].position > 59 && x.voices[0].position < 62, 'at a minute');
  await call('nexttrack');
  d = await app.waitFor((x) => x.elements.some((e) => e.kind === 'oPlayer_Tavlin8'), 'song 8');
  await sleep(300);
  assert.notEqual((await session()).title, title7);
  await call('previoustrack');
  await app.waitFor((x) => x.elements.some((e) => e.kind === 'oPlayer_Tavlin7'), 'song 7 again');

  // Hidden (the screen locked), the song goes on.
  await app.waitFor((x) => x.voices.length === 1 && x.voices[0].position > 0.5, 'song 7 playing again');
  // No animation frames come to a hidden page: the ends of the sound's
  // batches pace the frames.
  const { before, after: later, other } = await hiddenFor(app, 1500);
  assert.equal(later.paused, false);
  assert.ok(later.position - before > 1, `went on while hidden: ${before} -> ${later.position}`);
  // Heard: the output's level, looked at up to ten times (one look may fall
  // in a breath of the tune).
  const level = await app.page.evaluate(async () => {
    let most = 0;
    for (let i = 0; i < 10 && most <= 0.01; i++, await new Promise((r) => setTimeout(r, 50))) most = Math.max(most, window.rinjapelAudio().level);
    return most;
  });
  assert.ok(level > 0.01, `heard while hidden: level ${level}`);
  await other.close();
  assert.deepEqual(app.errors, []);
  await app.page.close();
});

test('with keeping the sound off (as it starts), hiding the page holds the song and sets no Media Session', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const app = await open();
  await app.tap(web.POINTS.start);
  await app.tap(web.POINTS.song_7);
  await app.waitFor((d) => d.voices.length === 1 && d.voices[0].position > 0.5, 'song 7 playing');
  assert.equal(await app.page.evaluate(() => navigator.mediaSession.metadata), null);
  const { before, after, other } = await hiddenFor(app, 1000);
  assert.ok(Math.abs(after.position - before) < 0.05);
  await other.close();
  await app.page.close();
});
