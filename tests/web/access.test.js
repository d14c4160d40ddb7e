// The screen reader's and the keyboard's way through the web build, on the
// phone: Chromium's accessibility tree (CDP Accessibility.getFullAXTree)
// names every button of each screen in Indonesian, activating one does what
// a tap on it does, Tab reaches the buttons in reading order, the arrows
// seek and Space plays and pauses; prefers-reduced-motion reaches the app.
'use strict';

const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shared = web.sharedBrowser(before, after);

// The page's accessibility tree as {role, name, pressed, value} nodes
// that a screen reader is given (ignored nodes left out).
async function tree(page) {
  const cdp = await page.createCDPSession();
  const { nodes } = await cdp.send('Accessibility.getFullAXTree');
  await cdp.detach();
  const prop = (n, name) => n.properties?.find((p) => p.name === name)?.value?.value;
  return nodes.filter((n) => !n.ignored).map((n) => ({
    role: n.role?.value, name: n.name?.value,
    pressed: prop(n, 'pressed'), value: n.value?.value,
  }));
}

async function waitFor(page, pred, what) {
  for (let i = 0; i < 100; i++) {
    const d = await page.evaluate(() => window.rinjapelDump());
    if (pred(d)) return d;
    await sleep(50);
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Activates the layer's element named name as a screen reader does (its
// click action), and waits for the app to have run a few frames.
async function activate(page, name) {
  const found = await page.evaluate((n) => {
    const el = [...document.querySelectorAll('#rj-a11y > *')].find((e) => e.textContent === n || e.getAttribute('aria-label') === n);
    if (!el) return false;
    el.click();
    return true;
  }, name);
  assert.ok(found, `no element named ${name}`);
  await sleep(200);
}

describe('the screen reader and keyboard layer', () => {
  test('names each screen\'s buttons and activating one does what a tap does', async (t) => {
    if (shared.skip) return t.skip(shared.skip);
    const { page, errors } = await web.openPage(shared.browser, shared.url, web.DEVICES.phone, '?sdk=manual');
    try {
      let ax = await tree(page);
      const names = (role) => ax.filter((n) => n.role === role).map((n) => n.name);
      assert.deepEqual(names('button').slice(0, 4), ['Keluar', 'Bagikan aplikasi ini', 'Mulai', 'Permainan']);
      assert.ok(names('button').includes('Aplikasi Torvimak'));

      await activate(page, 'Mulai');
      await waitFor(page, (d) => d.screen === 'rm_main' && d.elements.some((e) => e.kind === 'j7'), 'the list');
      await sleep(100);
      ax = await tree(page);
      const songs = names('button');
      assert.equal(songs.length, 35, songs.join(' | ')); // the home button and 34 songs
      assert.equal(songs[0], 'Kembali ke awal');
      assert.ok(songs.includes('Ka\'bah Rumah Allah'));

      await activate(page, 'Ka\'bah Rumah Allah');
      const d = await waitFor(page, (x) => x.elements.some((e) => e.kind === 'o_7'), 'song 7');
      assert.ok(d.voices.some((v) => v.sound === 'sound_7'));
      await sleep(100);
      ax = await tree(page);
      assert.ok(ax.some((n) => n.role === 'heading' && n.name === 'Lagu 7: Ka\'bah Rumah Allah'));
      assert.ok(ax.some((n) => n.role === 'StaticText' && /^\d\d:\d\d dari 02:07$/.test(n.name)));
      const slider = ax.find((n) => n.role === 'slider');
      assert.equal(slider?.name, 'Posisi lagu');
      // The time a screen reader says as the slider's value (Chromium's tree
      // gives the number it stands at).
      assert.match(await page.evaluate(() => document.querySelector('[role=slider]').getAttribute('aria-valuetext')), /^\d\d:\d\d dari 02:07$/);
      assert.ok(Number(slider?.value) < 10, `the slider stands at ${slider?.value}`);
      assert.deepEqual(names('button'), ['Ulangi lagu', 'Lagu sebelumnya', 'Daftar lagu', 'Lagu berikutnya', 'Jeda']);
      assert.equal(ax.find((n) => n.name === 'Ulangi lagu').pressed, 'false');

      await activate(page, 'Ulangi lagu');
      await waitFor(page, (x) => x.elements.find((e) => e.kind === 'oPlayer_Tavlin7')?.vars.loop === true, 'loop on');
      await sleep(100);
      assert.equal((await tree(page)).find((n) => n.name === 'Ulangi lagu').pressed, 'true');

      await activate(page, 'Lagu berikutnya');
      await waitFor(page, (x) => x.elements.some((e) => e.kind === 'o_8'), 'song 8');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  test('Tab moves through the buttons in reading order; Enter, Space and the arrows press', async (t) => {
    if (shared.skip) return t.skip(shared.skip);
    const { page, errors } = await web.openPage(shared.browser, shared.url, web.DEVICES.phone, '?sdk=manual');
    try {
      const focused = () => page.evaluate(() => document.activeElement?.textContent || document.activeElement?.getAttribute('aria-label'));
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'Keluar');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Tab');
      assert.equal(await focused(), 'Mulai');
      // The ring is drawn round the focused element.
      const outline = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
      assert.equal(outline, 'solid');
      await page.keyboard.down('Shift');
      await page.keyboard.press('Tab');
      await page.keyboard.up('Shift');
      assert.equal(await focused(), 'Bagikan aplikasi ini');
      await page.keyboard.press('Tab');
      await page.keyboard.press('Enter');
      await waitFor(page, (d) => d.screen === 'rm_main' && d.elements.some((e) => e.kind === 'j7'), 'the list');
      // The focus goes on to the new screen's first button.
      await sleep(200);
      assert.equal(await focused(), 'Kembali ke awal');

      await activate(page, 'Ka\'bah Rumah Allah');
      await waitFor(page, (x) => x.elements.some((e) => e.kind === 'o_7'), 'song 7');
      await page.evaluate(() => document.activeElement?.blur());
      await sleep(1200);
      const player = (d) => d.elements.find((e) => e.kind === 'oPlayer_Tavlin7').vars;
      const before = player(await page.evaluate(() => window.rinjapelDump())).position;
      await page.keyboard.press('ArrowRight');
      let d = await waitFor(page, (x) => player(x).position >= before + 4.5, 'a seek of 5 s on');
      assert.ok(player(d).position < before + 6.5, `${before} -> ${player(d).position}`);
      await page.keyboard.press('ArrowLeft');
      await waitFor(page, (x) => player(x).position < before + 2.5, 'a seek of 5 s back');
      await page.keyboard.press(' ');
      await waitFor(page, (x) => player(x).play === false, 'Space pauses');
      await page.keyboard.press(' ');
      await waitFor(page, (x) => player(x).play === true, 'Space plays');
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  // What a finger must hold (the parent's corner two seconds, a consent
  // choice one) a screen reader's activation holds as long; the grown-up
  // check's question and keypad are in the layer, so the check is passed
  // by activations alone.
  test('a screen reader opens the parent\'s corner, passes the check and answers the consent form', async (t) => {
    if (shared.skip) return t.skip(shared.skip);
    const { page, errors } = await web.openPage(shared.browser, shared.url, web.DEVICES.phone, '?sdk=manual');
    const dump = () => page.evaluate(() => window.rinjapelDump());
    const passCheck = async () => {
      const d = await waitFor(page, (x) => x.check.shown, 'the grown-up check');
      const ax = await tree(page);
      assert.ok(ax.some((n) => n.name?.includes(d.check.words)), 'the question with its number in words');
      for (const digit of String(d.check.number)) await activate(page, digit);
      await activate(page, 'OK');
      await waitFor(page, (x) => !x.check.shown, 'the check passed');
      await sleep(500); // the check takes every press for a moment after it closes
    };
    try {
      await activate(page, 'Pojok Orang Tua');
      await passCheck();
      assert.ok((await dump()).corner.open, 'the corner\'s page is open');
      await activate(page, 'Privasi iklan');
      await waitFor(page, (x) => x.ads.consent_form, 'the consent form');
      await sleep(500); // the corner's page, closing, takes every press for a moment
      await activate(page, 'Tidak setuju');
      await passCheck();
      const d = await dump();
      assert.equal(d.ads.consent_form, false);
      assert.equal(d.globals.ConsentType, 3);
      assert.deepEqual(errors, []);
    } finally {
      await page.close();
    }
  });

  test('the system\'s reduced motion reaches the app', async (t) => {
    if (shared.skip) return t.skip(shared.skip);
    const page = await shared.browser.newPage();
    try {
      await page.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }]);
      await page.setViewport(web.DEVICES.phone);
      await page.goto(shared.url + '?sdk=manual');
      await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
      const d = await page.evaluate(() => window.rinjapelDump());
      assert.equal(d.reduced_motion, true);
    } finally {
      await page.close();
    }
  });
});
