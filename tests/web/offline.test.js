// The web build installed and offline, in headless chromium on a phone: its
// manifest and icons, the service worker that controls the page, a reload
// with the network cut that starts the app and plays a kept song while a
// song never fetched waits at 00:00, a new build that replaces the whole
// cache on the next visit, and a song whose download is cut that is never
// kept. One browser; the build is served through a small proxy whose
// backend can change (a second build) and which can cut a song short.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const web = require('./browser.js');
const { serve } = require('../../scripts/serve.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let browser = null, skip = false, proxy = null, url = '';
const backends = {}; // build name -> its server's port
// cut: the path to cut short; stale: a path served from the first build
// whatever the backend
const state = { backend: 'a', cut: null, stale: null, songsOpen: 0, mostSongsOpen: 0, ranges: [] };
let tmp = '', versions = {}; // build name -> its version

// A second build beside the first: a marked page, song 5 another song's
// file and song 7 a few bytes longer, its lists and worker written anew; its
// version.
function secondBuild(from, to) {
  fs.cpSync(from, to, { recursive: true });
  const page = path.join(to, 'index.html');
  fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace('<title>', '<!-- second build --><title>'));
  const songs = path.join(to, 'assets', 'songs');
  fs.copyFileSync(path.join(songs, 'sound_6.ogg'), path.join(songs, 'sound_5.ogg'));
  fs.appendFileSync(path.join(songs, 'sound_7.ogg'), Buffer.alloc(16));
  const manifest = path.join(web.ROOT, 'web', 'manifest.js');
  execFileSync(process.execPath, [manifest, to]);
  execFileSync(process.execPath, [manifest, to, '--worker', path.join(web.ROOT, 'web', 'service-worker.js')]);
  return versionOf(to);
}
const versionOf = (dir) => fs.readFileSync(path.join(dir, 'service-worker.js'), 'utf8').match(/const VERSION = "([^"]+)"/)[1];

before(async () => {
  ({ browser, skip } = await web.launchForTests());
  if (skip) return;
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'rinjapel-builds-'));
  versions = { a: versionOf(web.SITE), b: secondBuild(web.SITE, path.join(tmp, 'b')) };
  for (const [name, dir] of [['a', web.SITE], ['b', path.join(tmp, 'b')]])
    backends[name] = { server: await serve({ dir, port: 0 }) };
  proxy = http.createServer((req, res) => {
    const port = backends[req.url === state.stale ? 'a' : state.backend].server.address().port;
    const song = req.url.endsWith('.ogg');
    if (song) state.ranges.push([req.url, req.headers.range ?? null]);
    if (song) {
      state.mostSongsOpen = Math.max(state.mostSongsOpen, ++state.songsOpen);
      res.on('close', () => state.songsOpen--);
    }
    web.forward(req, res, port, (r) => {
      res.writeHead(r.statusCode, r.headers);
      if (req.url !== state.cut) return r.pipe(res);
      // Half the song, a stall, then the connection closes: fewer bytes
      // than announced, as a phone's network drops. The socket is ended,
      // not destroyed, so that what was written reaches the browser; and
      // the stall lets the worker read it before the close, however busy
      // the machine (a body that breaks off drops what was not yet read).
      const half = Number(r.headers['content-length']) / 2;
      let sent = 0;
      r.on('data', (c) => {
        if (sent >= half) return;
        res.write(c);
        sent += c.length;
        if (sent >= half) {
          r.destroy();
          setTimeout(() => res.socket?.end(), 1500);
        }
      });
    });
  });
  url = await web.listenLocal(proxy);
});

after(async () => {
  if (browser) await browser.close();
  if (proxy) proxy.close();
  for (const b of Object.values(backends)) b.server.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

const keptSongs = (page) => page.evaluate(async () => {
  const names = await caches.keys();
  const out = {};
  for (const n of names) out[n] = (await (await caches.open(n)).keys()).map((r) => new URL(r.url).pathname)
    .filter((p) => p.endsWith('.ogg')).sort();
  return out;
});

// Every kept song forgotten, the shell kept.
const forgetSongs = (page) => page.evaluate(async () => {
  for (const n of await caches.keys()) {
    const c = await caches.open(n);
    for (const r of await c.keys()) if (r.url.endsWith('.ogg')) await c.delete(r);
  }
});

async function waitFor(page, fn, what, arg) {
  await page.waitForFunction(fn, { timeout: 20000, polling: 100 }, arg).catch(() => assert.fail(`timed out: ${what}`));
}

test('installable: the manifest has every field, its icons load at their sizes, the worker controls the page', async (t) => {
  if (skip) return t.skip(skip);
  const { page, errors } = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual');
  const m = await page.evaluate(async () => (await fetch('app.webmanifest')).json());
  assert.equal(m.name, 'Rinjapel');
  assert.ok(m.short_name);
  assert.ok(['standalone', 'fullscreen'].includes(m.display));
  assert.equal(m.orientation, 'portrait');
  assert.equal(m.theme_color, '#5cc2f2'); // the title screen's sky
  assert.equal(m.background_color, '#5cc2f2');
  assert.equal(m.start_url, './');
  assert.equal(m.scope, './');
  const sizes = await page.evaluate((icons) => Promise.all(icons.map((i) => new Promise((resolve) => {
    const img = new Image();
    img.onload = () => resolve(`${img.naturalWidth}x${img.naturalHeight} ${i.purpose}`);
    img.onerror = () => resolve(`${i.src} broken`);
    img.src = i.src;
  }))), m.icons);
  assert.deepEqual(sizes, ['192x192 any', '512x512 any', '512x512 maskable']);
  await waitFor(page, () => navigator.serviceWorker.controller !== null, 'the worker to control the page');
  await page.reload();
  await waitFor(page, () => window.rinjapelReady === true && navigator.serviceWorker.controller !== null, 'controlled after a reload');
  const cdp = await page.createCDPSession();
  const manifest = await cdp.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  const installability = await cdp.send('Page.getInstallabilityErrors');
  assert.deepEqual(installability.installabilityErrors, []);
  assert.match(await page.evaluate(() => window.rinjapelDump().version), /^\d+\.\d+\.\d+/);
  assert.deepEqual(errors, []);
  await page.close();
});

test('a new build replaces the whole cache on the next visit, never mixing the two', async (t) => {
  if (skip) return t.skip(skip);
  let { page, errors } = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual');
  await waitFor(page, () => navigator.serviceWorker.controller !== null, 'the worker');
  await waitFor(page, () => window.rinjapelWorkerLooked === true, 'this visit to look for a newer build');
  const first = Object.keys(await keptSongs(page));
  assert.equal(first.length, 1);
  state.backend = 'b';
  try {
    // Each visit runs one build whole: the first until the second has
    // installed beside it, then the second alone, its cache the only one.
    let visits = 0, html = '';
    do {
      await page.close(); // the app closed, opened again from the home screen
      ({ page, errors } = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual'));
      // A visit while the new worker takes over may start before it
      // controls the page: it does once it has claimed it.
      await waitFor(page, () => navigator.serviceWorker.controller !== null && window.rinjapelWorkerLooked === true, 'a visit');
      html = await page.content();
      const seen = await page.evaluate(async () => ({
        worker: navigator.serviceWorker.controller.scriptURL, keys: await caches.keys(),
      }));
      if (html.includes('second build')) {
        assert.ok(seen.worker.endsWith(`?v=${versions.b}`), seen.worker);
        assert.deepEqual(seen.keys, [`rinjapel-${versions.b}`]);
      } else {
        assert.ok(seen.worker.endsWith(`?v=${first[0].slice('rinjapel-'.length)}`), seen.worker);
      }
    } while (!html.includes('second build') && ++visits < 4);
    assert.ok(html.includes('second build'), `still the first build after ${visits} visits`);
    assert.ok(visits >= 1, 'the visit that found the new build still ran the first');
    const shell = await page.evaluate(async (v) => (await (await caches.open(`rinjapel-${v}`)).match('index.html')).text(), versions.b);
    assert.ok(shell.includes('second build'));
    assert.deepEqual(errors, []);
  } finally {
    state.backend = 'a';
    await page.close();
  }
});

// The registration once no worker is installing: its waiting and active
// workers' versions.
async function installed(page) {
  await waitFor(page, async () => !(await navigator.serviceWorker.getRegistration()).installing, 'the install to end');
  return page.evaluate(async () => {
    const reg = await navigator.serviceWorker.getRegistration();
    const v = (w) => (w ? new URL(w.scriptURL).searchParams.get('v') : null);
    return { waiting: v(reg.waiting), active: v(reg.active), caches: await caches.keys() };
  });
}

// Visits (the app closed and opened again) until a page runs that build,
// from its own active worker; that page.
async function settleOn(name) {
  for (let visit = 0; visit < 5; visit++) {
    const opened = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual');
    await waitFor(opened.page, () => navigator.serviceWorker.controller !== null && window.rinjapelWorkerLooked === true, 'a visit');
    const seen = await installed(opened.page);
    if (seen.active === versions[name] && !seen.waiting &&
        (await opened.page.content()).includes('second build') === (name === 'b')) return opened;
    await opened.page.close();
  }
  assert.fail(`no visit ran build ${name}`);
}

test('a new build whose server still serves an old shell file does not install; once right, it does', async (t) => {
  if (skip) return t.skip(skip);
  let { page } = await settleOn('a');
  await page.close();
  state.backend = 'b';
  state.stale = '/index.html'; // the first build's page under the second build's worker
  try {
    ({ page } = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual'));
    await waitFor(page, () => window.rinjapelWorkerLooked === true, 'a visit');
    assert.deepEqual(await installed(page), { waiting: null, active: versions.a, caches: [`rinjapel-${versions.a}`] });
    await page.close();
    // The next visit still runs the first build, whole, and tries again.
    ({ page } = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual'));
    await waitFor(page, () => window.rinjapelWorkerLooked === true, 'a visit');
    assert.ok(!(await page.content()).includes('second build'));
    assert.equal((await installed(page)).waiting, null);
    await page.close();
    state.stale = null;
    ({ page } = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual'));
    await waitFor(page, () => window.rinjapelWorkerLooked === true, 'a visit');
    assert.equal((await installed(page)).waiting, versions.b);
  } finally {
    state.backend = 'a';
    state.stale = null;
    await page?.close();
  }
});

test('a tab left open on the old build is served its own build\'s songs after a new one took over in another', async (t) => {
  if (skip) return t.skip(skip);
  const device = web.DEVICES.phone;
  const built = JSON.parse(fs.readFileSync(path.join(web.SITE, 'assets.json'), 'utf8'));
  const size = (n) => built.songs[n - 1].bytes;
  const old = await settleOn('a');
  await forgetSongs(old.page);
  // Song 7 kept by the old build; songs 5 and 6 not.
  await old.page.evaluate(async (v) => (await fetch(`assets/songs/sound_7.ogg?v=${v}`)).arrayBuffer(), versions.a);
  await waitFor(old.page, async () => (await caches.match('assets/songs/sound_7.ogg')) !== undefined, 'song 7 to be kept');
  state.backend = 'b';
  let fresh;
  try {
    // The new build installs in a second tab and takes over at its next visit.
    for (let visit = 0; visit < 4; visit++) {
      fresh = await web.openPage(browser, url, device, '?sdk=manual');
      await waitFor(fresh.page, () => window.rinjapelWorkerLooked === true, 'a visit');
      if ((await fresh.page.content()).includes('second build')) break;
      await fresh.page.close();
    }
    assert.ok((await fresh.page.content()).includes('second build'), 'the new build took over');
    const keys = await old.page.evaluate(() => caches.keys());
    assert.deepEqual(keys.sort(), [`rinjapel-${versions.a}`, `rinjapel-${versions.b}`].sort());
    // In the old tab: the song its build kept, then one the two builds share,
    // each its own build's file; then one the new build changed: the tab
    // starts again on the new build.
    await old.page.bringToFront(); // the parent goes back to the old tab
    const app = web.screenTaps(old.page, device);
    const fileSize = (n) => old.page.evaluate((f) => { try { return Module.FS.stat(f).size; } catch (e) { return 0; } }, `/assets/songs/sound_${n}.ogg`);
    await app.tapKind('o_main');
    for (const n of [7, 6]) {
      await app.tapKind(`j${n}`);
      await waitFor(old.page, (s) => window.rinjapelDump().voices.some((v) => v.sound === s && v.position > 0.2), `song ${n} to play`, `sound_${n}`);
      assert.equal(await fileSize(n), size(n), `song ${n}`);
      assert.ok(!(await old.page.content()).includes('second build'));
      await app.tapKind('object7'); // the list
      await waitFor(old.page, () => window.rinjapelDump().elements.some((e) => e.kind === 'j5'), 'the list');
    }
    await app.tapKind('j5');
    await waitFor(old.page, () => document.documentElement.outerHTML.includes('second build') && window.rinjapelReady === true,
      'the old tab to start again on the new build');
    await waitFor(old.page, async (v) => (await caches.keys()).join() === `rinjapel-${v}`, 'the old build\'s cache to go', versions.b);
    // The browser names each song the worker answered "gone" (410); nothing else.
    assert.deepEqual(old.errors.filter((e) => !e.includes('status of 410')), []);
    assert.ok(old.errors.length >= 1, 'song 5 was answered gone');
  } finally {
    state.backend = 'a';
    await fresh?.page.close();
    await old.page.close();
  }
});

test('a song whose download is cut halfway is not kept whole, and the next time only the rest is asked for', async (t) => {
  if (skip) return t.skip(skip);
  const { page } = await settleOn('a'); // the build the server serves, from its own worker
  await waitFor(page, () => navigator.serviceWorker.controller !== null, 'the worker');
  const song = '/assets/songs/sound_12.ogg';
  const size = (await page.evaluate(async () => (await fetch('assets.json')).json())).songs[11].bytes;
  await page.evaluate(async (s) => {
    for (const n of await caches.keys()) await (await caches.open(n)).delete(s);
  }, song);
  state.cut = song;
  try {
    const got = await page.evaluate(async (s) => {
      try { return (await (await fetch(s)).arrayBuffer()).byteLength; } catch (e) { return 'broke off'; }
    }, song);
    assert.equal(got, 'broke off');
    const kept = async () => Object.entries(await keptSongs(page)).filter(([, songs]) => songs.includes(song))
      .map(([name]) => name.replace(/-.*/, ''));
    await waitFor(page, async (s) => {
      for (const n of await caches.keys()) if (n.startsWith('rinjapel.parts-') && (await (await caches.open(n)).match(s))) return true;
      return false;
    }, 'the part to be kept', song);
    assert.deepEqual(await kept(), ['rinjapel.parts'], 'kept in part, not as a song');
  } finally {
    state.cut = null;
  }
  state.ranges = [];
  const whole = await page.evaluate(async (s) => (await (await fetch(s)).arrayBuffer()).byteLength, song);
  assert.equal(whole, size);
  const asked = state.ranges.find(([u]) => u.startsWith(song));
  const from = Number(/^bytes=(\d+)-$/.exec(asked?.[1] ?? '')?.[1]);
  assert.ok(from >= size / 4 && from <= size / 2 + 65536, `the rest asked for: ${asked?.[1]}`);
  await waitFor(page, async (s) => {
    const r = await caches.match(s);
    return r !== undefined && (await r.arrayBuffer()).byteLength > 0;
  }, 'the whole song to be kept', song);
  const kept = await page.evaluate(async (s) => (await (await caches.match(s)).arrayBuffer()).byteLength, song);
  assert.equal(kept, size);
  await page.close();
});

test('once a song has played, the others are kept in the background, one at a time', async (t) => {
  if (skip) return t.skip(skip);
  const device = web.DEVICES.phone;
  const { page, errors } = await settleOn('a'); // the build the server serves, from its own worker
  await waitFor(page, () => navigator.serviceWorker.controller !== null, 'the worker');
  await forgetSongs(page);
  await page.reload(); // a first visit, as far as the songs go
  await waitFor(page, () => window.rinjapelReady === true && navigator.serviceWorker.controller !== null, 'the app');
  state.mostSongsOpen = 0;
  const app = web.screenTaps(page, device);
  await app.tapKind('o_main');
  await app.tapKind('j7');
  await waitFor(page, async () => (await caches.keys()).length === 1 &&
    (await (await caches.open((await caches.keys())[0])).keys()).filter((r) => r.url.endsWith('.ogg')).length === 34,
  'all 34 songs to be kept');
  assert.ok(state.mostSongsOpen <= 1, `${state.mostSongsOpen} songs fetched at once`);
  assert.ok((await app.dump()).voices.some((v) => v.sound === 'sound_7' && v.position > 1), 'song 7 plays on');
  assert.deepEqual(errors, []);
  await page.close();
});

// Last: the browser's offline emulation stays with the worker after the page
// goes back online, and would hold up a new build's install.
test('offline: a reload starts the app, a kept song plays, a song never fetched waits at 00:00', async (t) => {
  if (skip) return t.skip(skip);
  const device = web.DEVICES.phone;
  const { page, errors } = await settleOn('a'); // the build the server serves, from its own worker
  await waitFor(page, () => navigator.serviceWorker.controller !== null, 'the worker');
  await forgetSongs(page);
  const app = web.screenTaps(page, device);
  await app.tapKind('o_main');
  await app.tapKind('j7');
  await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_7' && v.position > 0.2), 'song 7 to play');
  await waitFor(page, async () => (await caches.match('assets/songs/sound_7.ogg')) !== undefined, 'song 7 to be kept');
  await page.setOfflineMode(true);
  await page.reload();
  await waitFor(page, () => window.rinjapelReady === true, 'the app to start offline');
  assert.equal((await app.dump()).screen, 'cover');
  // The notice of the works the app ships is kept with the shell.
  const notice = await page.evaluate(async () => (await fetch('assets/NOTICE.txt')).text());
  assert.match(notice, /SIL Open Font License/);
  assert.match(notice, /FluidR3_GM/);
  await app.tapKind('o_main');
  await app.tapKind('j7');
  await waitFor(page, () => window.rinjapelDump().voices.some((v) => v.sound === 'sound_7' && v.position > 0.3), 'song 7 to play offline');
  // A song not kept (the background fetching may have kept a few): its
  // screen, its player at 00:00.
  const kept = Object.values(await keptSongs(page)).flat();
  const n = [...Array(34).keys()].map((i) => 34 - i).find((i) => !kept.includes(`/assets/songs/sound_${i}.ogg`));
  await app.tapKind('object7'); // the list
  await waitFor(page, (k) => window.rinjapelDump().elements.some((e) => e.kind === k), 'the list', `j${n}`);
  await app.tapKind(`j${n}`);
  await sleep(600);
  const d = await app.dump();
  assert.ok(d.elements.some((e) => e.kind === `o_${n}`), `song ${n}'s screen on ${d.screen}`);
  const voice = d.voices.find((v) => v.sound === `sound_${n}`);
  assert.ok(voice, 'its voice waits for the network');
  assert.equal(voice.position, 0);
  assert.deepEqual(errors, []);
  // Back online, the waiting song comes and plays.
  await page.setOfflineMode(false);
  await waitFor(page, (s) => window.rinjapelDump().voices.some((v) => v.sound === s && v.position > 0.2), 'the song to play once online', `sound_${n}`);
  await page.close();
});
