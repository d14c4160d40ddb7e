// What the page costs while it stands still or plays, in headless chromium
// on a phone: no callbacks while the title screen stands still (the app's
// frames still run, together), a tap wakes it at once, a song plays
// through stalls of the main thread with no gap, in few messages, and on
// past the part of its file that came first; it is redrawn only where it
// changes, called back only as its sound needs; a tap on a song queues its
// sound at once, from its head where the page holds it.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shared = web.sharedBrowser(before, after);

async function open() {
  const { page, errors } = await web.openPage(shared.browser, shared.url, web.DEVICES.phone, '?sdk=manual');
  return { page, errors, app: web.screenTaps(page, web.DEVICES.phone) };
}
const counts = (page) => page.evaluate(() => ({ callbacks: window.rinjapelCallbacks(), frame: window.rinjapelDump().frame }));

test('the title standing still runs no frame loop, its frames still counted; a tap wakes it at once', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const { page, errors, app } = await open();
  await sleep(1000);
  const a = await counts(page);
  await sleep(3000);
  const b = await counts(page);
  // 3 s: the app's 180 frames ran, in a callback every half second or so
  // (a frame loop would have called back 90 to 180 times).
  assert.ok(b.frame - a.frame >= 150, `${b.frame - a.frame} frames in 3 s`);
  assert.ok(b.callbacks - a.callbacks <= 10, `${b.callbacks - a.callbacks} callbacks in 3 s`);
  const tapped = Date.now();
  await page.touchscreen.tap(10, 10); // any press: the frames owed run, and on at the display's rate
  await app.tapKind('o_main');
  await page.waitForFunction(() => window.rinjapelDump().screen !== 'cover', { timeout: 2000, polling: 10 });
  assert.ok(Date.now() - tapped < 1000);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a song plays through 150 ms stalls of the main thread with no gap, in at most 20 messages a second, and on past the first part of its file', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const { page, errors, app } = await open();
  await app.tapKind('o_main');
  await watchQueue(page);
  await app.tapKind('j7');
  await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 0.5), { timeout: 20000 });
  const a = await page.evaluate(() => window.rinjapelAudio());
  const t0 = Date.now();
  for (let i = 0; i < 3; i++) {
    await sleep(1500);
    await page.evaluate(() => { const end = performance.now() + 150; while (performance.now() < end); });
  }
  await sleep(500);
  const b = await page.evaluate(() => window.rinjapelAudio());
  const seconds = (Date.now() - t0) / 1000;
  assert.equal(b.state, 'running');
  assert.equal(b.gaps - a.gaps, 0, 'samples of gap');
  assert.ok(b.played - a.played >= 48000 * (seconds - 0.5), `${b.played - a.played} played in ${seconds} s`);
  assert.ok((b.messages - a.messages) / seconds <= 20, `${b.messages - a.messages} messages in ${seconds} s`);
  // Its file came in parts, the first of 64 KB (about 7 s of song 7): the
  // sound goes on past it.
  await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 9), { timeout: 20000 });
  assert.equal(await silenceAfterSound(page), 0, 'silent batches once the song was heard');
  assert.deepEqual(errors, []);
  await page.close();
});

test('a playing song is redrawn in part, on the bands of the page it changes, and called back as its sound needs', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const { page, errors, app } = await open();
  await app.tapKind('o_main');
  await app.tapKind('j7');
  await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 1), { timeout: 20000 });
  const look = () => page.evaluate(() => ({ bands: window.rinjapelBands(), callbacks: window.rinjapelCallbacks(),
    stats: window.rinjapelDrawStats(), at: performance.now() }));
  const a = await look();
  await sleep(3000);
  const b = await look();
  const seconds = (b.at - a.at) / 1000;
  const drawn = b.stats.drawn - a.stats.drawn;
  // The knob, the time and the lit word change a few times a second, each
  // drawn once in part: never the whole picture, and not in every callback.
  assert.ok(drawn > 0 && drawn <= 10 * seconds, `${drawn} frames drawn in ${seconds} s`);
  assert.equal(b.stats.partial - a.stats.partial, drawn, 'every frame drawn in part');
  const touched = b.bands.filter((band, i) => band.calls > a.bands[i].calls);
  assert.ok(b.bands.length >= 10 && touched.length <= 6,
    `bands drawn on: ${touched.map((x) => x.y).join(', ')} of ${b.bands.length}`);
  // Between the frames drawn (each followed by one on the display's next
  // frame), a callback only when the sound's queue is due to be topped up:
  // about every 100 ms, not 50.
  const waited = b.callbacks - a.callbacks - drawn;
  assert.ok(waited <= 15 * seconds, `${waited} callbacks by the timer in ${seconds} s`);
  assert.deepEqual(errors, []);
  await page.close();
});

// How many batches of silence were queued since the first that sounded.
async function silenceAfterSound(page) {
  const queue = await page.evaluate(() => window.testQueue.filter((e) => e !== 'draw'));
  const first = queue.indexOf('sound');
  return first < 0 ? Infinity : queue.slice(first).filter((e) => e === 'silence').length;
}
// From now on, what the program queues for the page's sound and what is drawn on
// the page's picture, in order: 'sound' or 'silence' for a batch, 'draw' for
// the first art put on the picture after a batch or after the start.
function watchQueue(page) {
  return page.evaluate(() => {
    window.testQueue = [];
    const push = Module.rj.audioPush;
    Module.rj.audioPush = (samples) => {
      window.testQueue.push(samples.some((v) => v !== 0) ? 'sound' : 'silence');
      return push(samples);
    };
    const draw = CanvasRenderingContext2D.prototype.drawImage;
    CanvasRenderingContext2D.prototype.drawImage = function (...a) {
      const picture = this.canvas.id === 'screen' || this.canvas.parentElement?.id === 'bands';
      if (picture && window.testQueue.at(-1) !== 'draw') window.testQueue.push('draw');
      return draw.apply(this, a);
    };
  });
}

test('a tap on a song queues its first samples with no silence ahead, and before its page is drawn where its file is held', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const { page, errors, app } = await open();
  const playing = () => page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.sound === 'sound_7' && v.position > 0.3),
    { timeout: 20000, polling: 20 });
  await app.tapKind('o_main'); // sound unlocked; the list plays nothing
  await sleep(1000);
  await watchQueue(page);
  // Its file fetched: nothing is queued until it comes, and then its sound.
  await app.tapKind('j7');
  await playing();
  let queue = await page.evaluate(() => window.testQueue.filter((e) => e !== 'draw'));
  assert.equal(queue[0], 'sound', `queued first: ${queue.slice(0, 4)}`);
  // Its file held: queued in the frame of the tap, before the song's page
  // is put on the canvas.
  await app.tapKind('object7');
  await page.waitForFunction(() => window.rinjapelDump().voices.length === 0, { timeout: 5000 });
  await sleep(600); // the silence queued after the song played out: nothing is queued now
  await page.evaluate(() => { window.testQueue = []; });
  await app.tapKind('j7');
  await playing();
  queue = await page.evaluate(() => window.testQueue);
  assert.deepEqual(queue.slice(0, 2), ['sound', 'sound'], `after the tap: ${queue.slice(0, 6)}`);
  assert.ok(queue.indexOf('draw') > 0, `after the tap: ${queue.slice(0, 6)}`);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a song the offline cache keeps begins from its head, held in memory, plays on past it, and begins so while the cache is slow to answer', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  // Song 7 heard once on a page the worker controls, and so kept.
  let { page, app } = await open();
  await page.waitForFunction('navigator.serviceWorker.controller !== null', { timeout: 30000 }).catch(() => {});
  if (!(await page.evaluate(() => navigator.serviceWorker.controller !== null))) {
    await page.reload();
    await page.waitForFunction('window.rinjapelReady === true && navigator.serviceWorker.controller !== null', { timeout: 30000 });
  }
  await app.tapKind('o_main');
  await app.tapKind('j7');
  await page.waitForFunction(async () => (await caches.match('assets/songs/sound_7.ogg')) !== undefined, { timeout: 60000, polling: 200 });
  await page.close();
  // A new page: begun from its head, it goes on once the rest is read.
  let errors;
  ({ page, app, errors } = await open());
  await page.waitForFunction(() => window.rinjapelSongs.heads().includes('sound_7.ogg'), { timeout: 20000 });
  await app.tapKind('o_main');
  await watchQueue(page);
  await app.tapKind('j7');
  await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.sound === 'sound_7' && v.position > 3),
    { timeout: 10000, polling: 20 });
  assert.equal(await silenceAfterSound(page), 0, 'silent batches once the song was heard');
  assert.deepEqual(errors, []);
  await page.close();
  // Another: once it holds the heads, the cache and the network give
  // nothing of a song any more.
  ({ page, app, errors } = await open());
  await page.waitForFunction(() => window.rinjapelSongs.heads().includes('sound_7.ogg'), { timeout: 20000 });
  await page.evaluate(() => {
    const never = () => new Promise(() => {});
    const match = Cache.prototype.match, fetchFile = window.fetch;
    Cache.prototype.match = function (...a) { return /\.ogg/.test(String(a[0])) ? never() : match.apply(this, a); };
    window.fetch = (...a) => (/\.ogg/.test(String(a[0])) ? never() : fetchFile(...a));
  });
  await app.tapKind('o_main');
  await app.tapKind('j7');
  await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.sound === 'sound_7' && v.position > 0.3),
    { timeout: 10000, polling: 20 });
  assert.deepEqual(errors, []);
  await page.close();
});

test('the renderer\'s memory after opening all 34 songs stays within its bound, and flat after the first 10', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const { page, errors, app } = await open();
  await web.quietNetwork(page); // DevTools' copy of every song fetched is not the page's
  await app.tapKind('o_main');
  // What the page and its worker keep after 4, 10 and 34 songs, each heard
  // from its start, their garbage collected.
  const marks = {};
  const mark = async (n) => {
    await web.collectGarbage(shared.browser, page);
    marks[n] = await web.rendererMemory(shared.browser);
  };
  for (let n = 1; n <= 34; n++) {
    await app.tapKind(`j${n}`);
    await page.waitForFunction((s) => window.rinjapelDump().voices.some((v) => v.sound === s && v.position > 0),
      { timeout: 15000, polling: 20 }, `sound_${n}`);
    await app.tapKind('object7');
    if (n === 4 || n === 10 || n === 34) await mark(n);
  }
  const m = await page.evaluate(() => window.rinjapelMemory());
  const mb = (n) => marks[n].footprint.toFixed(1);
  // The four song files the page holds, and the renderer's footprint: its
  // bound, and the growth from 10 songs to 34 (every song file kept, or a
  // copy of each song fetched, goes past either).
  assert.ok(m.files <= 4 * 2.5 * 1024 * 1024, `song files held: ${m.files} bytes`);
  assert.ok(marks[34].footprint <= 140, `renderer ${mb(34)} MB after 34 songs`);
  assert.ok(marks[34].footprint <= marks[10].footprint + 15, `renderer ${mb(10)} MB after 10 songs, ${mb(34)} after 34`);
  assert.ok(marks[34].buffer <= marks[4].buffer + 4, `Blink's buffers ${marks[4].buffer.toFixed(1)} MB after 4 songs, ${marks[34].buffer.toFixed(1)} after 34`);
  assert.ok(marks[34].canvas <= marks[4].canvas + 8, `canvases ${marks[4].canvas.toFixed(1)} MB after 4 songs, ${marks[34].canvas.toFixed(1)} after 34`);
  assert.deepEqual(errors, []);
  await page.close();
});
