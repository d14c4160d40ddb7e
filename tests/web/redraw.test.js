// Frames redrawn in part on the web canvas look exactly as frames drawn
// whole: a script's screenshot after frames redrawn round what changed (a
// song playing, a knob dragged, the consent form) is the same picture as one
// drawn once from scratch, at scale 1 and at a phone's scale; and on the
// page itself, redrawn in part on its bands, the picture after a song has
// played and its knob was dragged holds the same pixels as the same frame
// drawn whole.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const web = require('./browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shared = web.sharedBrowser(before, after);

const OPEN_SONG_7 = `frames 1\n${web.tapOn('start')}frames 1\n${web.tapOn('song_7')}`;
const times = (n, stretch) => Array(n).fill(stretch);
// A phone's canvas of 1170 x 2532 device pixels shows the screen at this scale.
const PHONE_SCALE = 1170 / 480;

const cases = [
  { name: 'a song playing', before: OPEN_SONG_7, stretches: times(30, 'frames 20\n'), scale: 1 },
  { name: 'a song playing at a phone\'s scale', before: OPEN_SONG_7, stretches: times(12, 'frames 50\n'), scale: PHONE_SCALE },
  { name: 'a song whose knob is dragged', before: OPEN_SONG_7 + 'frames 60\ndown 149 533\n',
    stretches: ['move 150 533\nframes 2\n', 'move 151 533\nframes 2\n', 'move 153 533\nframes 2\n',
      'move 250 533\nframes 2\n', 'move 100 533\nframes 2\n', 'up\nframes 30\n'], scale: 1 },
  { name: 'the consent form over the title screen', before: 'frames 1\nsdk consent 2 0\nsdk new consent_information_updated\n',
    stretches: ['frames 2\n', 'sdk new consent_form_loaded\nframes 2\n', ...times(6, 'frames 30\n')], scale: 1 },
];

for (const c of cases) {
  test(`a screenshot after frames redrawn in part is the one drawn whole: ${c.name}`, async (t) => {
    if (shared.skip) return t.skip(shared.skip);
    const { page } = await web.openPage(shared.browser, shared.url, web.DEVICES.phone, '?automation');
    // Each stretch ends in a screenshot (the frame compared with the one
    // drawn before it); the other run draws only its last frame.
    let stepwise = c.before, once = c.before;
    c.stretches.forEach((s, i) => { stepwise += `${s}screenshot step${i}.png\n`; once += s; });
    once += 'screenshot once.png\n';
    const run = (script) => page.evaluate((s, scale) => window.rinjapelScript(s, scale), script, c.scale);
    const a = await run(stepwise), b = await run(once);
    assert.equal(a.status, 0, a.stderr.join('\n'));
    assert.equal(a.screenshots.length, c.stretches.length);
    const first = a.screenshots[0].png, last = a.screenshots[a.screenshots.length - 1].png;
    assert.ok(first !== last, 'the frames changed between the first screenshot and the last');
    assert.ok(last === b.screenshots[0].png, 'the last frame redrawn in part differs from it drawn whole');
    await page.close();
  });
}

// The differing pixels of the page's canvas from those kept, and their box.
function differing() {
  const c = window.rinjapelPicture();
  const now = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  const kept = window.keptPixels;
  let n = 0, box = null;
  for (let i = 0; i < now.length; i += 4) {
    if (now[i] === kept[i] && now[i + 1] === kept[i + 1] && now[i + 2] === kept[i + 2] && now[i + 3] === kept[i + 3]) continue;
    const x = (i / 4) % c.width, y = Math.floor(i / 4 / c.width);
    box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x), Math.max(box[3], y)] : [x, y, x, y];
    n++;
  }
  return { n, box };
}

test('on the page, a song played and its knob dragged, redrawn in part, is the same picture as drawn whole', async (t) => {
  if (shared.skip) return t.skip(shared.skip);
  const { page, errors } = await web.openPage(shared.browser, shared.url, web.DEVICES.phone, '?sdk=manual');
  const app = web.screenTaps(page, web.DEVICES.phone);
  const stats = () => page.evaluate(() => window.rinjapelDrawStats());
  await app.tapKind('o_main');
  await app.tapKind('j7');
  await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 2), { timeout: 20000 });
  const playing = await stats();
  await sleep(1200);
  const played = await stats();
  assert.ok(played.partial > playing.partial, 'the playing song is redrawn in part');
  // Paused, so that nothing moves but the drag, and the knob dragged along
  // the bar in small steps and long ones.
  const d = web.DEVICES.phone, dpr = d.deviceScaleFactor, scale = Math.min(d.width * dpr / 480, d.height * dpr / 640);
  const ox = Math.floor((d.width * dpr - 480 * scale) / 2), oy = Math.floor((d.height * dpr - 640 * scale) / 2);
  const cdp = await page.createCDPSession();
  const touch = (type, x, y) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: type === 'touchEnd' ? [] : [{ x: (ox + x * scale) / dpr, y: (oy + y * scale) / dpr }],
  });
  await touch('touchStart', 435, 568); // the play button
  await touch('touchEnd');
  await sleep(300);
  const before = await stats();
  await touch('touchStart', 149, 533); // on the seek bar, near its start
  for (const x of [150, 151, 153, 250, 100, 103]) {
    await touch('touchMove', x, 533);
    await sleep(80);
  }
  await touch('touchEnd');
  await sleep(300);
  const after = await stats();
  const held = await app.dump();
  assert.ok(held.voices.length === 1 && held.voices[0].paused, `the song is held: ${JSON.stringify(held.voices)}`);
  assert.ok(after.partial > before.partial, 'the drag is redrawn in part');
  assert.equal(after.drawn - after.partial, before.drawn - before.partial, 'no frame of the drag was drawn whole');
  await page.evaluate(() => {
    const c = window.rinjapelPicture();
    window.keptPixels = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  });
  // Hidden (the canvas blotted meanwhile) and shown again: the page draws
  // its next frame whole.
  const setVisible = (v) => page.evaluate((visible) => {
    Object.defineProperty(document, 'visibilityState', { value: visible ? 'visible' : 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  }, v);
  await setVisible(false);
  await page.evaluate(() => {
    for (const c of document.querySelectorAll('#bands canvas')) {
      const ctx = c.getContext('2d');
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.fillRect(0, 0, c.width, c.height);
      ctx.restore();
    }
  });
  await setVisible(true);
  await sleep(300);
  assert.ok((await stats()).drawn > after.drawn, 'drawn again once shown');
  assert.deepEqual(await page.evaluate(differing), { n: 0, box: null });
  assert.deepEqual(errors, []);
  await page.close();
});
