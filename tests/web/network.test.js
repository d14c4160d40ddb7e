// The web build on a network that a phone meets, in headless chromium: the
// build served through a small proxy that can hold a song's bytes at a point
// (a stalled network), answer a song 404 a few times, and that records every
// answer (its path, the Range asked, whether it was sent whole). A song is
// heard before its file has come, waits at a stall (its position held, the
// waiting sign shown) and goes on when the bytes do; a song left for another
// is no longer fetched (its request ends at the server), and one left after
// its last byte came is kept whole, not asked for again; a refused song is
// tried again until it comes; a first visit fetches each file once; on
// Save-Data nothing is fetched in the background until a parent asks;
// offline, a song not kept shows "Tidak ada internet" until the network is
// back.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const http = require('node:http');
const web = require('./browser.js');
const { serve } = require('../../scripts/serve.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let browser = null, skip = false, backend = null, proxy = null, url = '';
// hold: path -> bytes to send before holding the rest until released;
// holdEnd: paths answered without a length, every byte sent and the end
// held until released; refuse: path -> how many more times to answer 404;
// answers: what was sent.
const state = { hold: new Map(), holdEnd: new Set(), released: new Map(), refuse: new Map(), answers: [] };

before(async () => {
  ({ browser, skip } = await web.launchForTests());
  if (skip) return;
  backend = await serve({ dir: web.SITE, port: 0 });
  proxy = http.createServer((req, res) => {
    const path = req.url.split('?')[0];
    const answer = { path, range: req.headers.range ?? null, status: 0, sent: 0, length: 0, whole: false, closed: false };
    state.answers.push(answer);
    res.on('close', () => { answer.closed = true; answer.whole = res.writableFinished; });
    if (state.refuse.get(path) > 0) {
      state.refuse.set(path, state.refuse.get(path) - 1);
      answer.status = 404;
      res.writeHead(404).end('not found\n');
      return;
    }
    web.forward(req, res, backend.address().port, (r) => {
      answer.status = r.statusCode;
      answer.length = Number(r.headers['content-length'] ?? 0);
      const headers = { ...r.headers };
      if (state.holdEnd.has(path)) delete headers['content-length']; // chunked: it ends at its end only
      res.writeHead(r.statusCode, headers);
      const holdAt = state.hold.get(path);
      const held = [];
      r.on('data', (c) => {
        if (holdAt === undefined || state.released.get(path)) {
          answer.sent += c.length;
          res.write(c);
          return;
        }
        const room = Math.max(0, holdAt - answer.sent);
        if (room) res.write(c.subarray(0, room));
        answer.sent += Math.min(room, c.length);
        if (c.length > room) held.push(c.subarray(room));
      });
      r.on('end', async () => {
        while ((held.length || state.holdEnd.has(path)) && !state.released.get(path) && !res.destroyed) await sleep(50);
        for (const c of held) {
          answer.sent += c.length;
          res.write(c);
        }
        res.end();
      });
      res.on('close', () => r.destroy());
    });
  });
  url = await web.listenLocal(proxy);
});

after(async () => {
  if (browser) await browser.close();
  if (proxy) {
    proxy.close();
    proxy.closeAllConnections();
  }
  if (backend) {
    backend.close();
    backend.closeAllConnections();
  }
});

// The page in a fresh profile (no worker, no cache yet) on the phone;
// prepare(cdp) sets up the browser first.
async function fresh(prepare) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  if (prepare) await prepare(await page.createCDPSession());
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setViewport(web.DEVICES.phone);
  await page.goto(url + '?sdk=manual');
  await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
  return { context, page, errors, app: web.screenTaps(page, web.DEVICES.phone) };
}

const position = (page, sound) => page.evaluate((s) => window.rinjapelDump().voices.find((v) => v.sound === s)?.position ?? -1, sound);
const shown = (page, id) => page.evaluate((i) => !document.getElementById(i).hidden, id);
async function waitFor(page, fn, what, arg, timeout = 20000) {
  await page.waitForFunction(fn, { timeout, polling: 100 }, arg).catch(() => assert.fail(`timed out: ${what}`));
}
const songBytes = (page, n) => page.evaluate(async (i) => (await (await fetch('assets.json')).json()).songs[i - 1].bytes, n);

test('a song is heard before its file has come, waits at a stall with its sign shown, and goes on', async (t) => {
  if (skip) return t.skip(skip);
  const song = '/assets/songs/sound_7.ogg';
  state.hold.set(song, 150000); // of about 1.2 MB: its first 15 s or so
  const { context, page, app, errors } = await fresh();
  try {
    await app.tapKind('o_main');
    await app.tapKind('j7');
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_7' && v.position > 1),
      'song 7 to be heard while most of it has not come');
    const answer = state.answers.find((a) => a.path === song);
    assert.ok(answer.sent <= 150000 && answer.length > 6 * 150000, `${answer.sent} of ${answer.length} bytes sent`);
    // At the stall the voice waits: its position stops, the sign shows.
    await waitFor(page, () => !document.getElementById('waiting').hidden, 'the waiting sign', undefined, 60000);
    await sleep(300); // the last of what came (the sign shows with less than a block left)
    const stall = await position(page, 'sound_7');
    await sleep(1000);
    assert.equal(await position(page, 'sound_7'), stall, 'the position does not run ahead of the sound');
    assert.ok(stall > 3 && stall < 20, `waits at ${stall} s`);
    assert.equal(await shown(page, 'no-internet'), false, 'the network is there, only slow');
    state.released.set(song, true);
    await waitFor(page, (s) => window.rinjapelDump().voices.some((v) => v.sound === 'sound_7' && v.position > s + 1),
      'song 7 to go on', stall);
    await waitFor(page, () => document.getElementById('waiting').hidden, 'the sign to go');
    assert.deepEqual(errors, []);
  } finally {
    state.hold.clear();
    state.released.clear();
    await context.close();
  }
});

test('a song left for another is no longer fetched: its request ends at the server', async (t) => {
  if (skip) return t.skip(skip);
  const left = '/assets/songs/sound_20.ogg';
  state.hold.set(left, 60000); // it never comes whole while wanted
  const { context, page, app, errors } = await fresh();
  try {
    await app.tapKind('o_main');
    await app.tapKind('j20');
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_20'), 'song 20 to start');
    await sleep(500);
    await app.tapKind('object7'); // the list
    await app.tapKind('j30');
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_30' && v.position > 0.5), 'song 30 to play');
    const ended = () => state.answers.filter((a) => a.path === left).every((a) => a.closed && !a.whole);
    for (let i = 0; i < 40 && !ended(); i++) await sleep(50);
    assert.ok(ended(), 'song 20\'s download ended at the server, cut');
    // Wanted again, it is taken up from where it stopped (the browser may
    // first check what its HTTP cache kept with a range of its own).
    state.released.set(left, true);
    const before = state.answers.length;
    await app.tapKind('object7');
    await app.tapKind('j20');
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_20' && v.position > 0.5), 'song 20 to play');
    const again = state.answers.slice(before).filter((a) => a.path === left);
    assert.ok(again.length >= 1 && again.every((a) => /^bytes=[1-9]\d*-\d*$/.test(a.range)), `taken up: ${JSON.stringify(again)}`);
    assert.deepEqual(errors, []);
  } finally {
    state.hold.clear();
    state.released.clear();
    await context.close();
  }
});

test('a song left after its last byte came, before its end, is kept whole and not asked for again', async (t) => {
  if (skip) return t.skip(skip);
  const left = '/assets/songs/sound_12.ogg';
  state.holdEnd.add(left);
  const { context, page, app, errors } = await fresh();
  const ranged = [];
  page.on('request', (r) => { if (r.url().includes('sound_12') && r.headers().range) ranged.push(r.headers().range); });
  try {
    await waitFor(page, () => navigator.serviceWorker.controller !== null, 'the worker to take the page');
    await app.tapKind('o_main');
    await app.tapKind('j12');
    const sent = () => state.answers.some((a) => a.path === left && a.length > 0 && a.sent === a.length);
    for (let i = 0; i < 100 && !sent(); i++) await sleep(50);
    assert.ok(sent(), 'song 12 sent to its last byte');
    await sleep(500); // come to the page; its end still held
    await app.tapKind('object7');
    await app.tapKind('j13');
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_13' && v.position > 0.3), 'song 13 to play');
    const bytes = await songBytes(page, 12);
    // In the build's cache, not in the cache of parts.
    await waitFor(page, async (n) => {
      const build = (await caches.keys()).find((k) => k.startsWith('rinjapel-'));
      const kept = build && (await (await caches.open(build)).match('assets/songs/sound_12.ogg'));
      return kept ? (await kept.arrayBuffer()).byteLength === n : false;
    }, 'song 12 kept whole by the worker', bytes);
    await app.tapKind('object7');
    await app.tapKind('j12');
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_12' && v.position > 0.5), 'song 12 to play');
    assert.deepEqual(ranged, [], 'nothing of song 12 asked for again');
    assert.deepEqual(errors, []);
  } finally {
    state.holdEnd.clear();
    state.released.clear();
    await context.close();
  }
});

test('a song answered 404 is tried again, the sign shown meanwhile, until it comes', async (t) => {
  if (skip) return t.skip(skip);
  const song = '/assets/songs/sound_9.ogg';
  state.refuse.set(song, 2);
  const { context, page, app } = await fresh();
  try {
    await app.tapKind('o_main');
    await app.tapKind('j9');
    await waitFor(page, () => !document.getElementById('waiting').hidden, 'the waiting sign');
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_9' && v.position > 0.3),
      'song 9 to play once the server has it', undefined, 15000);
    assert.equal(state.answers.filter((a) => a.path === song && a.status === 404).length, 2);
    assert.equal(await shown(page, 'waiting'), false);
  } finally {
    state.refuse.clear();
    await context.close();
  }
});

test('a first visit fetches each file once, compressed where it compresses, the first screen\'s art with the program', async (t) => {
  if (skip) return t.skip(skip);
  state.answers = [];
  const { context, page } = await fresh();
  try {
    await page.evaluate(() => navigator.serviceWorker.ready);
    await waitFor(page, () => navigator.serviceWorker.controller !== null, 'the worker to control the page');
    const sent = state.answers.filter((a) => a.status === 200 || a.status === 206);
    const count = new Map();
    for (const a of sent) count.set(a.path, (count.get(a.path) ?? 0) + 1);
    const twice = [...count].filter(([, n]) => n > 1);
    assert.deepEqual(twice, [], 'files sent more than once');
    assert.ok(count.has('/rinjapel.wasm') && count.has('/service-worker.js'));
    const wasm = sent.find((a) => a.path === '/rinjapel.wasm');
    assert.ok(wasm.length < 250000, `the program went out at ${wasm.length} bytes`);
    assert.ok(!sent.some((a) => a.path.endsWith('.ogg')), 'no song before one is wanted');
    // The art the build lists for the first screen, fetched beside the
    // program, is what that screen drew.
    const [drawn, listed] = await page.evaluate(async () => [JSON.parse(localStorage.getItem('rinjapel-first-art')),
      (await (await fetch('assets.json')).json()).first]);
    assert.deepEqual(listed, drawn);
  } finally {
    await context.close();
  }
});

test('on Save-Data no other song is fetched by itself, until a parent asks for all; a pause stops it', async (t) => {
  if (skip) return t.skip(skip);
  const { context, page, app } = await fresh((cdp) => cdp.send('Emulation.setDataSaverOverride', { dataSaverEnabled: true }));
  try {
    assert.equal(await page.evaluate(() => navigator.connection.saveData), true);
    await waitFor(page, () => navigator.serviceWorker.controller !== null, 'the worker to control the page');
    const songsAsked = () => new Set(state.answers.filter((a) => a.path.endsWith('.ogg')).map((a) => a.path));
    const before = songsAsked();
    await app.tapKind('o_main');
    await app.tapKind('j3');
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_3' && v.position > 0.5), 'song 3 to play');
    await sleep(3500); // the background would have begun 2 s after the song came
    const asked = [...songsAsked()].filter((p) => !before.has(p));
    assert.deepEqual(asked, ['/assets/songs/sound_3.ogg']);
    await page.evaluate(() => window.rinjapelSongs.downloadAll());
    await waitFor(page, async () => (await window.rinjapelSongs.kept()).kept >= 3, 'two more songs kept');
    const kept = await page.evaluate(() => window.rinjapelSongs.kept());
    assert.equal(kept.total, 34);
    await page.evaluate(() => window.rinjapelSongs.pause());
    await sleep(300);
    const paused = state.answers.length;
    await sleep(1500);
    assert.equal(state.answers.slice(paused).filter((a) => a.path.endsWith('.ogg')).length, 0, 'nothing fetched while paused');
  } finally {
    await context.close();
  }
});

// Last: the browser's offline emulation stays with the worker.
test('offline, a song not kept says "Tidak ada internet" by its player, and plays once the network is back', async (t) => {
  if (skip) return t.skip(skip);
  const { context, page, app } = await fresh();
  try {
    await app.tapKind('o_main');
    await page.setOfflineMode(true);
    await app.tapKind('j11');
    await waitFor(page, () => !document.getElementById('no-internet').hidden, 'the no-internet sign');
    assert.equal(await page.evaluate(() => document.getElementById('no-internet').textContent), 'Tidak ada internet');
    assert.equal(await shown(page, 'waiting'), true);
    // By the player's play button, on the canvas.
    const box = await page.evaluate(() => {
      const r = document.getElementById('waiting').getBoundingClientRect(), c = document.getElementById('screen').getBoundingClientRect();
      return { x: (r.left + r.right) / 2 - c.left, y: (r.top + r.bottom) / 2 - c.top, w: c.width, h: c.height };
    });
    const scale = Math.min(box.w / 480, box.h / 640), oy = (box.h - 640 * scale) / 2, ox = (box.w - 480 * scale) / 2;
    assert.ok(Math.abs((box.x - ox) / scale - 435) < 2 && Math.abs((box.y - oy) / scale - 568) < 2, JSON.stringify(box));
    assert.equal(await position(page, 'sound_11'), 0);
    await page.setOfflineMode(false);
    await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_11' && v.position > 0.3),
      'song 11 to play once online');
    await waitFor(page, () => document.getElementById('no-internet').hidden && document.getElementById('waiting').hidden,
      'the signs to go');
  } finally {
    await context.close();
  }
});
