// The web build served with a file missing or damaged, in headless
// chromium on a phone: a damaged assets.json shows a plain page that says
// so in Indonesian and tries again; a missing or cut font falls back to
// sans-serif and the app starts; song entries with a wrong length or rate
// are said once each and their songs play at their own header's length;
// and ?automation from a link a person follows starts the app as usual.
// Each case serves its own copy of the build (files linked, the changed
// ones written anew).
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const web = require('./browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let browser = null, skip = false, tmp = '';

before(async () => {
  const launched = await web.launch();
  if (!launched.browser) {
    skip = `chromium cannot start: ${launched.reason}`;
    return;
  }
  browser = launched.browser;
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'rinjapel-faults-'));
});

after(async () => {
  if (browser) await browser.close();
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

// A copy of the build's site, every file a hard link, with `changes`
// (path -> text or bytes, or null to remove) written as new files; it is
// served, and the page is opened there. The page, its console lines and
// the server.
async function openCopy(name, changes, query = '') {
  const dir = path.join(tmp, name);
  (function link(from, to) {
    fs.mkdirSync(to, { recursive: true });
    for (const e of fs.readdirSync(from, { withFileTypes: true })) {
      if (e.isDirectory()) link(path.join(from, e.name), path.join(to, e.name));
      else fs.linkSync(path.join(from, e.name), path.join(to, e.name));
    }
  })(web.SITE, dir);
  for (const [file, bytes] of Object.entries(changes)) {
    fs.rmSync(path.join(dir, file)); // never written through the link
    if (bytes !== null) fs.writeFileSync(path.join(dir, file), bytes);
  }
  const { server, url } = await web.serveBuild(dir);
  const page = await browser.newPage();
  const lines = [], requests = [];
  page.on('console', (m) => lines.push({ type: m.type(), text: m.text() }));
  page.on('pageerror', (e) => lines.push({ type: 'pageerror', text: String(e) }));
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  await page.setViewport(web.DEVICES.phone);
  await page.goto(url + query);
  return { page, lines, requests, server, dir, close: async () => { await page.close(); server.close(); } };
}

const built = () => JSON.parse(fs.readFileSync(path.join(web.SITE, 'assets.json'), 'utf8'));

test('a damaged or missing assets.json shows a page in Indonesian whose button tries again', async (t) => {
  if (skip) return t.skip(skip);
  const cut = fs.readFileSync(path.join(web.SITE, 'assets.json'), 'utf8').slice(0, 200);
  for (const [name, text] of [['cut', cut], ['missing', null], ['wrong-shape', '{"art": 5}']]) {
    const app = await openCopy(`list-${name}`, { 'assets.json': text });
    await app.page.waitForFunction('window.rinjapelFailed === true', { timeout: 20000 });
    const shown = await app.page.evaluate(() => {
      const f = document.getElementById('failed');
      return { visible: !f.hidden && getComputedStyle(f).display !== 'none', text: f.innerText,
        lang: f.lang, canvas: getComputedStyle(document.getElementById('screen')).visibility };
    });
    assert.ok(shown.visible, name);
    assert.match(shown.text, /Aplikasi tidak dapat dimuat/, name);
    assert.match(shown.text, /Coba lagi/, name);
    assert.equal(shown.lang, 'id');
    assert.equal(shown.canvas, 'hidden', name);
    if (name === 'cut') {
      // Mended, the button starts the app.
      fs.rmSync(path.join(app.dir, 'assets.json'));
      fs.copyFileSync(path.join(web.SITE, 'assets.json'), path.join(app.dir, 'assets.json'));
      await app.page.click('#retry');
      await app.page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
      assert.equal(await app.page.evaluate(() => window.rinjapelDump().screen), 'cover');
    }
    await app.close();
  }
});

test('a missing font and a cut one fall back to sans-serif, each said once, and the app starts', async (t) => {
  if (skip) return t.skip(skip);
  const fonts = built().fonts.map((f) => f.file);
  const cut = fs.readFileSync(path.join(web.SITE, 'assets', fonts[1])).subarray(0, 300);
  const app = await openCopy('fonts', { [`assets/${fonts[0]}`]: null, [`assets/${fonts[1]}`]: cut });
  await app.page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
  assert.equal(await app.page.evaluate(() => window.rinjapelDump().screen), 'cover');
  for (const f of fonts) {
    const said = app.lines.filter((l) => l.text.includes(`font ${f} cannot be loaded`));
    assert.equal(said.length, 1, `${f}: ${JSON.stringify(app.lines)}`);
  }
  assert.ok(!app.lines.some((l) => l.text.includes('cannot start')), JSON.stringify(app.lines));
  await app.close();
});

test('song entries with a wrong rate or length are said once each and play at their own length', async (t) => {
  if (skip) return t.skip(skip);
  const list = built();
  const wrong = { 0: { rate: 0 }, 1: { rate: -44100 }, 2: { samples: 1e300 }, 6: { rate: 'fast' }, 7: { samples: -1, rate: 1e300 } };
  for (const [i, change] of Object.entries(wrong)) Object.assign(list.songs[i], change);
  const app = await openCopy('songs', { 'assets.json': JSON.stringify(list) }, '?sdk=manual');
  await app.page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
  for (const i of Object.keys(wrong)) {
    const said = app.lines.filter((l) => l.text.includes(`assets.json: ${list.songs[i].file}:`));
    assert.equal(said.length, 1, `song ${Number(i) + 1}: ${JSON.stringify(app.lines)}`);
  }
  // Song 7 (rate "fast") opened from the list plays for its whole length.
  const taps = web.screenTaps(app.page, web.DEVICES.phone);
  await taps.tapKind('o_main');
  await taps.tapKind('j7');
  let voice = null;
  for (let i = 0; i < 100 && !(voice && voice.position > 0.3); i++) {
    voice = (await taps.dump()).voices.find((v) => v.sound === 'sound_7');
    await sleep(50);
  }
  const last = await taps.dump();
  assert.ok(voice && voice.position > 0.3, JSON.stringify({ screen: last.screen, voices: last.voices, lines: app.lines }));
  assert.ok(Math.abs(voice.length - built().songs[6].samples / built().songs[6].rate) < 0.05, JSON.stringify(voice));
  assert.ok(!app.lines.some((l) => l.type === 'error' || l.type === 'pageerror'), JSON.stringify(app.lines));
  await app.close();
});

test('?automation in a browser no program drives starts the app as usual, fetching no song', async (t) => {
  if (skip) return t.skip(skip);
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => Object.defineProperty(Navigator.prototype, 'webdriver', { get: () => false }));
  const requests = [];
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  const { server, url } = await web.serveBuild();
  await page.setViewport(web.DEVICES.phone);
  await page.goto(url + '?automation');
  await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
  await sleep(1000);
  assert.equal(await page.evaluate(() => typeof window.rinjapelScript), 'undefined');
  assert.equal(await page.evaluate(() => window.rinjapelDump().screen), 'cover');
  assert.deepEqual(requests.filter((r) => r.endsWith('.ogg')), []);
  await page.close();
  server.close();
});
