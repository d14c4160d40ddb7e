// The web build in headless chromium, on a phone and a tablet with touch:
// it loads cleanly, taps open the list and a song, whose voice plays and is
// heard, the buttons and the back key and gesture go where the desktop app
// goes, songs are fetched only when wanted, and hiding the page holds it.
//
// What the desktop app does is asked of the headless driver (build/rinjapel)
// with the same taps at the same points.
'use strict';

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const path = require('node:path');
const web = require('./browser.js');

const HEADLESS = path.join(web.ROOT, 'build', 'rinjapel');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const shared = web.sharedBrowser(before, after);

// The centre of an element's press area, in screen pixels.
function centre(dump, kind) {
  const e = dump.elements.find((el) => el.kind === kind);
  assert.ok(e, `no ${kind} on ${dump.screen}: ${dump.elements.map((el) => el.kind).join(' ')}`);
  return { x: (e.bbox[0] + e.bbox[2]) / 2, y: (e.bbox[1] + e.bbox[3]) / 2 };
}

// What a screen holds, in a form both drivers give alike.
function contents(dump) {
  return { screen: dump.screen, kinds: dump.elements.map((e) => e.kind),
    voices: dump.voices.map((v) => `${v.sound}${v.paused ? ' paused' : ''}`) };
}

// A page on a device, with the screen's mapping into page pixels.
async function open(device) {
  const { page, errors, requests } = await web.openPage(shared.browser, shared.url, device, '?sdk=manual');
  const dpr = device.deviceScaleFactor;
  const w = device.width * dpr, h = device.height * dpr;
  const scale = Math.min(w / 480, h / 640);
  const ox = Math.floor((w - 480 * scale) / 2), oy = Math.floor((h - 640 * scale) / 2);
  const app = {
    page, errors, requests,
    dump: () => page.evaluate(() => window.rinjapelDump()),
    audio: () => page.evaluate(() => window.rinjapelAudio()),
    // A finger's tap at screen pixels, then time for the screen to change.
    async tap(p) {
      await page.touchscreen.tap((ox + p.x * scale) / dpr, (oy + p.y * scale) / dpr);
      await sleep(150);
    },
    async tapKind(kind) {
      const p = centre(await app.dump(), kind);
      await app.tap(p);
      return p;
    },
    async waitFor(pred, what) {
      for (let i = 0; i < 100; i++) {
        const d = await app.dump();
        if (pred(d)) return d;
        await sleep(50);
      }
      assert.fail(`timed out waiting for ${what}`);
    },
  };
  return app;
}

// The headless driver's dump after a script.
function headless(script) {
  const out = execFileSync(HEADLESS, ['--headless', '--script', '-'], { input: script });
  const lines = out.toString().trim().split('\n');
  return JSON.parse(lines[lines.length - 1]);
}

for (const [name, device] of Object.entries({ phone: web.DEVICES.phone, tablet: web.DEVICES.tablet })) {
  describe(`on a ${name} (${device.width} x ${device.height} at ${device.deviceScaleFactor}x)`, () => {
    test('loads with no console error, fetching no song before the title screen', async (t) => {
      if (shared.skip) return t.skip(shared.skip);
      const app = await open(device);
      const d = await app.dump();
      assert.equal(d.screen, 'cover');
      assert.ok(d.frame >= 1);
      assert.deepEqual(app.errors, []);
      assert.deepEqual(app.requests.filter((r) => r.endsWith('.ogg')), []);
      await app.page.close();
    });

    test('taps open the list and a song, whose voice plays and is heard; its song is fetched first', async (t) => {
      if (shared.skip) return t.skip(shared.skip);
      const app = await open(device);
      await app.tapKind('o_main');
      assert.equal((await app.dump()).screen, 'rm_main');
      await app.tapKind('j7');
      const playing = await app.waitFor((d) => d.voices.some((v) => v.sound === 'sound_7' && v.length > 0 && v.position > 0.3),
        'song 7 to play');
      // Its song alone is asked for first (or none, where a visit before
      // kept it in the offline cache); others only come after it, fetched
      // in the background.
      const asked = app.requests.filter((r) => r.endsWith('.ogg'));
      assert.ok(asked.every((r) => r === '/assets/songs/sound_7.ogg'), `asked for ${asked}`);
      assert.ok(playing.elements.some((e) => e.kind === 'o_7'));
      let level = 0;
      for (let i = 0; i < 40 && level < 0.01; i++) {
        level = (await app.audio()).level;
        await sleep(50);
      }
      assert.ok(level >= 0.01, `the output is silent (rms ${level})`);
      assert.deepEqual(app.errors, []);
      await app.page.close();
    });

    test('next, previous, the list, home, the games menu and back go where the desktop app goes', async (t) => {
      if (shared.skip) return t.skip(shared.skip);
      const app = await open(device);
      let script = 'frames 2\n';
      const steps = [['tap', 'o_main'], ['tap', 'j7'], ['tap', 'o_next7'], ['tap', 'o_back8'],
        ['key', 'Escape'], ['tap', 'object7'], ['tap', 'object34'], ['tap', 'ogame'], ['key', 'Backspace'],
        ['tap', 'object109'], ['tap', 'olagu'], ['gesture']];
      for (const [what, arg] of steps) {
        if (what === 'tap') {
          const p = await app.tapKind(arg);
          script += `tap ${p.x} ${p.y}\nframes 8\n`;
        } else if (what === 'key') {
          await app.page.keyboard.press(arg);
          await sleep(150);
          script += 'back\nframes 8\n';
        } else {
          await app.page.goBack(); // the phone's back gesture
          await sleep(150);
          script += 'back\nframes 8\n';
        }
        const want = headless(script + 'dump\n');
        assert.deepEqual(contents(await app.dump()), contents(want), `after ${what} ${arg || ''}`);
      }
      assert.deepEqual(app.errors, []);
      await app.page.close();
    });
  });
}

test('hiding the page holds the frames and the voice; showing it goes on from there', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const app = await open(web.DEVICES.phone);
  await app.tapKind('o_main');
  await app.tapKind('j3');
  await app.waitFor((d) => d.voices.length === 1 && d.voices[0].position > 0.2, 'song 3 to play');
  const setVisible = (visible) => app.page.evaluate((v) => {
    Object.defineProperty(document, 'visibilityState', { value: v ? 'visible' : 'hidden', configurable: true });
    Object.defineProperty(document, 'hidden', { value: !v, configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, visible);
  await setVisible(false);
  await sleep(100);
  const held = await app.dump();
  await sleep(600);
  const later = await app.dump();
  assert.equal(later.frame, held.frame);
  assert.equal(later.voices[0].position, held.voices[0].position);
  await sleep(200);
  assert.equal((await app.audio()).state, 'suspended');
  await setVisible(true);
  const going = await app.waitFor((d) => d.frame > held.frame + 20, 'frames to run again');
  assert.ok(going.voices[0].position > held.voices[0].position);
  assert.ok(going.voices[0].position < held.voices[0].position + 1.5, 'it went on from where it was');
  assert.equal((await app.audio()).state, 'running');
  assert.deepEqual(app.errors, []);
  await app.page.close();
});

test('with no voice playing the sound stops running; a song started runs it again, heard with no gap', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const app = await open(web.DEVICES.phone);
  assert.equal((await app.audio()).state, 'suspended', 'before the first tap');
  await app.tapKind('o_main'); // the first tap unlocks sound; the list plays nothing
  const state = async (want, seconds = 3) => {
    for (let i = 0; i < seconds * 20 && (await app.audio()).state !== want; i++) await sleep(50);
    return (await app.audio()).state;
  };
  assert.equal(await state('suspended'), 'suspended', 'silent, it stops running');
  await app.tapKind('j7');
  await app.waitFor((d) => d.voices.some((v) => v.sound === 'sound_7' && v.position > 0.5), 'song 7 to play');
  assert.equal(await state('running'), 'running');
  let level = 0;
  for (let i = 0; i < 40 && level < 0.01; i++) {
    level = (await app.audio()).level;
    await sleep(50);
  }
  assert.ok(level >= 0.01, `the output is silent (rms ${level})`);
  const a = await app.audio();
  assert.equal(a.gaps, 0, 'no sample missing since it ran again');
  assert.ok(a.resumeMs.length >= 1);
  // Back to the list: the song ends, and the sound stops running again, a
  // few seconds later (the next song is likely to be chosen meanwhile).
  await app.tapKind('object7');
  await app.waitFor((d) => d.voices.length === 0, 'the song to stop');
  await sleep(2000);
  assert.equal((await app.audio()).state, 'running', 'running on while the next song is chosen');
  assert.equal(await state('suspended', 6), 'suspended');
  assert.deepEqual(app.errors, []);
  await app.page.close();
});

test('ending the app shows a goodbye page, in the app\'s language, whose button starts it again', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const app = await open(web.DEVICES.phone);
  assert.equal(await app.page.evaluate(() => document.documentElement.lang), 'id');
  await app.tapKind('exit_game');
  await app.page.waitForSelector('#goodbye:not([hidden])', { timeout: 5000 });
  assert.equal(await app.page.$eval('#screen', (c) => c.hidden), true);
  const words = await app.page.$eval('#goodbye', (g) => g.innerText.split('\n').filter(Boolean));
  assert.deepEqual(words.slice(0, 2), ['Sampai jumpa lagi!', 'Main lagi']);
  assert.match(words[2], /^Versi /);
  await Promise.all([app.page.waitForNavigation(), app.page.tap('#again')]);
  await app.page.waitForFunction('window.rinjapelReady === true');
  assert.equal((await app.dump()).screen, 'cover');
  await app.page.close();
});

test('sharing and every store link wait for the grown-up check; passed, sharing copies the text and says so, a link opens a new tab', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const context = shared.browser.defaultBrowserContext();
  await context.overridePermissions(shared.url, ['clipboard-read', 'clipboard-sanitized-write']);
  const app = await open(web.DEVICES.phone);
  assert.equal(await app.page.evaluate(() => typeof navigator.share), 'undefined');
  await app.page.evaluate(() => navigator.clipboard.writeText('nothing yet'));
  await app.tapKind('o_share');
  assert.equal((await app.dump()).check.shown, true);
  // Closed with its X, nothing is shared.
  await app.tap(web.POINTS.check_close);
  await sleep(400);
  assert.equal((await app.dump()).check.shown, false);
  assert.equal(await app.page.evaluate(() => navigator.clipboard.readText()), 'nothing yet');
  await app.tapKind('o_share');
  await web.answerCheck(app);
  const copied = await app.page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /^Aplikasi Rinjapel at https:\/\/play\.google\.com\/store\/apps\/details\?id=/);
  await sleep(400);
  let tabs = 0;
  const counting = () => { tabs++; };
  shared.browser.on('targetcreated', counting);
  for (let i = 1; i <= 8; i++) {
    await app.tapKind(`o_promo${i}`);
    await sleep(100);
    assert.equal(tabs, i - 1, `o_promo${i} opened a tab before the check`);
    const opened = new Promise((resolve) => shared.browser.once('targetcreated', (target) => resolve(target.url())));
    // The link opens as the finger goes down on OK, and the new tab can take
    // the screen before the finger's lift is answered: the tap is not waited
    // for past the opening.
    const answering = web.answerCheck(app).catch(() => {});
    assert.match(await opened, /^https:\/\/play\.google\.com\/store\/apps\/details\?id=com\.morvani\./);
    await Promise.race([answering, sleep(1000)]);
    await app.page.bringToFront();
    await sleep(400);
  }
  shared.browser.off('targetcreated', counting);
  assert.equal(tabs, 8);
  assert.deepEqual(app.errors, []);
  await app.page.close();
});

// On phones, landscape and portrait, with and without a notch (the screen at
// a fractional scale), the screen's art meets the sky-blue letterbox: no
// column or row of the screen's clear colour shows beside it.
test('the letterbox continues the screen\'s backdrop, with no dark column or row at its edges', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const notch = { top: 0, right: 47, bottom: 21, left: 47 }, portraitNotch = { top: 47, right: 0, bottom: 34, left: 0 };
  for (const [width, height, dpr, insets] of [[844, 390, 3, notch], [740, 360, 2, null], [667, 375, 2, null],
    [390, 844, 3, portraitNotch]]) {
    const device = { width, height, deviceScaleFactor: dpr, isMobile: true, hasTouch: true };
    const { page, errors } = await web.openPage(shared.browser, shared.url, device, '?sdk=manual');
    if (insets) await (await page.createCDPSession()).send('Emulation.setSafeAreaInsetsOverride', { insets });
    await sleep(300);
    const edges = await page.evaluate(() => {
      const c = window.rinjapelPicture();
      const s = Math.min(c.width / 480, c.height / 640);
      const ox = Math.floor((c.width - 480 * s) / 2), oy = Math.floor((c.height - 640 * s) / 2);
      const right = ox + Math.round(480 * s), bottom = oy + Math.round(640 * s);
      const px = (x, y) => Array.from(c.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3)).join(',');
      const out = [];
      // Beside the screen (where the canvas has room) and above and below it,
      // along its length, next to the screen and at the canvas's edge: the
      // screen's own edge pixel there (the banner, drawn over the backdrop
      // at the bottom left, excepted).
      for (let i = 1; i < 8; i++) {
        const y = Math.floor(oy + (bottom - oy) * i / 8), x = Math.floor(ox + (right - ox) * i / 8);
        if (right < c.width) out.push([`right ${y}`, px(right - 1, y), px(right, y), px(c.width - 1, y)]);
        if (ox > 0) out.push([`left ${y}`, px(ox, y), px(ox - 1, y), px(0, y)]);
        if (oy > 0) out.push([`top ${x}`, px(x, oy), px(x, oy - 1), px(x, 0)]);
        if (bottom < c.height && i >= 6) out.push([`bottom ${x}`, px(x, bottom - 1), px(x, bottom), px(x, c.height - 1)]);
      }
      return out;
    });
    assert.ok(edges.length > 0);
    // Alike within the little that the stretch's smoothing gives.
    const alike = (a, b) => a.split(',').every((v, i) => Math.abs(v - b.split(',')[i]) <= 4);
    for (const [where, inside, next, far] of edges) {
      const what = `${width}x${height} at ${dpr}x, ${where}: ${inside} inside, ${next} next to it, ${far} at the edge`;
      assert.ok(alike(next, inside) && alike(far, inside), what);
    }
    assert.deepEqual(errors, []);
    await page.close();
  }
});

// The first frame shown is the whole title screen however much of its art
// was loaded before it: all at a first start, what the title screen drew the
// last time, nothing, or the wrong files. The screen at its first visible
// frame (downscaled) matches the screen a second later.
test('the first frame shown is the whole title screen, whichever art was loaded before it', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const device = web.DEVICES.phone;
  const page = await shared.browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.evaluateOnNewDocument(() => {
    const small = () => {
      const c = window.rinjapelPicture(), s = document.createElement('canvas');
      s.width = 48;
      s.height = 64;
      s.getContext('2d').drawImage(c, 0, 0, 48, 64);
      return Array.from(s.getContext('2d').getImageData(0, 0, 48, 64).data);
    };
    window.screenNow = small;
    const raf = window.requestAnimationFrame.bind(window);
    window.requestAnimationFrame = (cb) => raf((now) => {
      cb(now);
      if (!window.firstShown && window.rinjapelFirstFrame) window.firstShown = small(); // the frame the page shows first
    });
  });
  await page.setViewport(device);
  await page.goto(shared.url + '?sdk=manual');
  const remembered = await page.evaluate(async () => {
    while (!window.rinjapelReady) await new Promise((r) => setTimeout(r, 50));
    return localStorage.getItem('rinjapel-first-art');
  });
  assert.ok(JSON.parse(remembered).includes('art/backgr_title.svg'), remembered);
  for (const [what, list] of [['the first start', null], ['what it drew', remembered], ['nothing', '[]'],
    ['the wrong files', '["art/back.svg","art/nothing.svg"]']]) {
    await page.evaluate((l) => (l === null ? localStorage.clear() : localStorage.setItem('rinjapel-first-art', l)), list);
    await page.reload();
    await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
    await sleep(1000);
    const [first, later] = await page.evaluate(() => [window.firstShown, window.screenNow()]);
    assert.ok(first, `${what}: no frame shown`);
    const diff = first.reduce((sum, v, i) => sum + Math.abs(v - later[i]), 0) / first.length;
    assert.ok(diff < 6, `${what}: the first frame shown differs from the screen by ${diff.toFixed(1)} a channel`);
  }
  assert.deepEqual(errors, []);
  await page.close();
});
