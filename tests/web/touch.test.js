// A phone's finger on the page, through the browser's own touch events:
// the seek knob dragged in small steps with pauses between them, and the
// consent form, which a child's taps do not answer, answered by a held
// press and remembered across reloads.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shared = web.sharedBrowser(before, after);

// Touches at the app's screen points on a page on the phone.
async function finger(page) {
  const d = web.DEVICES.phone, dpr = d.deviceScaleFactor;
  const scale = Math.min(d.width * dpr / 480, d.height * dpr / 640);
  const ox = Math.floor((d.width * dpr - 480 * scale) / 2), oy = Math.floor((d.height * dpr - 640 * scale) / 2);
  const cdp = await page.createCDPSession();
  return (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: (ox + x * scale) / dpr, y: (oy + y * scale) / dpr }],
  });
}

const dump = (page) => page.evaluate(() => window.rinjapelDump());
const player = async (page) => (await dump(page)).elements.find((e) => e.kind === 'oPlayer_Tavlin7').vars;

test('the knob dragged in small steps stays under the finger, and the song goes on from where it was let go', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const { page, errors } = await web.openPage(shared.browser, shared.url, web.DEVICES.phone, '?sdk=manual');
  const app = web.screenTaps(page, web.DEVICES.phone);
  await app.tapKind('o_main');
  await app.tapKind('j7');
  await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 3), { timeout: 20000 });
  const p = await player(page);
  const at = (x) => (x - p.x_bar) / p.size_bar_x * p.length;  // the song's time under a knob at x
  const touch = await finger(page);
  let x = p.btn;
  await touch('touchStart', x, p.y_bar);
  await sleep(100);
  for (let i = 0; i < 8; i++) {
    x += 10;
    await touch('touchMove', x, p.y_bar);
    await sleep(120); // frames with no event between the moves
    const mid = await player(page);
    assert.ok(Math.abs(mid.btn - x) < 0.01, `move ${i}: the knob at ${mid.btn}, the finger at ${x}`);
    assert.ok(mid.position > at(x - 10) - 0.05 && mid.position < at(x) + 0.5,
      `move ${i}: the song at ${mid.position} s, the knob at ${at(x)} s`);
  }
  await touch('touchEnd');
  await sleep(500);
  const released = await player(page);
  assert.equal(released.a0, false);
  assert.ok(released.position > at(x - 10) && released.position < at(x) + 1,
    `after the release the song is at ${released.position} s, let go at ${at(x)} s`);
  assert.ok(Math.abs(released.btn - (p.x_bar + released.position / p.length * p.size_bar_x)) < 0.5,
    'the knob follows the song again');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the consent form ignores a child\'s taps, takes a held press and is not asked again after a reload', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const { page, errors } = await web.openPage(shared.browser, shared.url, web.DEVICES.phone);
  await page.waitForFunction(() => window.rinjapelDump().ads.consent_form, { timeout: 20000 });
  const touch = await finger(page);
  // Quick taps all over the form and on its two choices.
  for (const [x, y] of [[240, 400], [240, 456], [100, 456], [300, 400], [240, 300], [400, 456], [240, 456], [60, 600]]) {
    await touch('touchStart', x, y);
    await sleep(40);
    await touch('touchEnd');
    await sleep(40);
  }
  await sleep(200);
  assert.equal((await dump(page)).ads.consent_form, true, 'a tap answered the form');
  // Held on "Tidak setuju": it fills, then the form goes.
  await touch('touchStart', 240, 456);
  await sleep(500);
  const half = (await dump(page)).ads;
  assert.ok(half.consent_form && half.consent_hold > 0.2 && half.consent_hold < 0.9, JSON.stringify(half));
  await sleep(800);
  await touch('touchEnd');
  const answered = await dump(page);
  assert.equal(answered.ads.consent_form, false);
  assert.equal(answered.globals.ConsentType, 3);
  // Reloaded: the kept answer is reported, so no form comes.
  await page.reload();
  await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
  await sleep(2500);
  assert.equal((await dump(page)).ads.consent_form, false, 'the form came again after a reload');
  // A store damaged by something else asks again, and no error shows.
  await page.evaluate(() => localStorage.setItem('rinjapel-device-store', 'rinjapel-device-store 1\nads.cons'));
  await page.reload();
  await page.waitForFunction(() => window.rinjapelReady === true && window.rinjapelDump().ads.consent_form, { timeout: 20000 });
  await page.evaluate(() => localStorage.clear());
  assert.deepEqual(errors, []);
  await page.close();
});
