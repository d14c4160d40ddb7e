#!/usr/bin/env node
// Where the time from a tap on a song to its first sound goes, in headless
// chromium on the phone viewport: for song 7 in the offline cache (a new
// page) and in memory (played a moment before), the page's clock at each
// step after the touch's start, in ms: the press reaching the page, each
// callback into the program (how long it took, the frames it ran), the
// song's file asked for, read from the offline cache or fetched, its parts
// handed to the program (and how long the program took with them), each
// batch queued (sound or silence), the context's resumes and states, and
// the first sample of sound (by the context's clock, as the page scheduled
// it), with the output's latency beyond it. Nothing polls the
// page meanwhile, so the steps are as a tap leaves them.
//
//   node bench/web_tap_trace.js [RUNS [BUILD_DIR]]
'use strict';

const web = require('../tests/web/browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const runs = Number(process.argv[2] || 3);
const dir = web.siteOf(process.argv[3] || web.SITE);

// Runs in the page before its own scripts: marks each step on the page's
// clock while armed.
function hooks() {
  const now = () => performance.timeOrigin + performance.now();
  const trace = { armed: false, steps: [] };
  window.benchTrace = trace;
  const mark = (what) => { if (trace.armed) trace.steps.push([now(), what]); };
  const timed = (what, call) => (...a) => {
    const t0 = now();
    const r = call(...a);
    if (trace.armed) trace.steps.push([t0, `${what(...a)} (${(now() - t0).toFixed(1)} ms)`]);
    return r;
  };
  addEventListener('pointerdown', () => mark('pointerdown'), { capture: true });
  const Context = window.AudioContext;
  window.AudioContext = function (...a) {
    const c = new Context(...a);
    const resume = c.resume.bind(c);
    c.resume = () => { mark('context resume()'); return resume(); };
    c.addEventListener('statechange', () => mark(`context ${c.state}`));
    window.benchContext = c;
    return c;
  };
  const match = Cache.prototype.match;
  Cache.prototype.match = async function (...a) {
    const song = /\.ogg/.test(String(a[0]));
    if (song) mark('offline cache read asked');
    const r = await match.apply(this, a);
    if (song) mark(`offline cache answered (${r ? 'kept' : 'not kept'})`);
    return r;
  };
  const read = ReadableStreamDefaultReader.prototype.read;
  ReadableStreamDefaultReader.prototype.read = async function (...a) {
    const r = await read.apply(this, a);
    if (r.value?.length) mark(`${r.value.length} bytes read`);
    return r;
  };
  const fetchFile = window.fetch;
  window.fetch = (...a) => {
    if (/\.ogg/.test(String(a[0]))) mark('fetched through the worker');
    return fetchFile(...a);
  };
  // The program's calls, once it runs (its exports are in place by then).
  const wrap = () => {
    if (!window.rinjapelReady) return setTimeout(wrap, 5);
    const frames = () => Module._web_draw_stats(0);
    for (const [name, what] of [
      ['_web_animation_frame', () => 'callback'], ['_web_catch_up', () => 'frames caught up'],
      ['_web_sound_came', (id, whole) => `program told of ${whole ? 'the whole file' : 'a part'}`]]) {
      const call = Module[name];
      Module[name] = (...a) => {
        const f0 = frames();
        return timed((...b) => `${what(...b)}, ${frames() - f0} frames`, call)(...a);
      };
    }
    const ask = Module.rj.fetchSound;
    Module.rj.fetchSound = (...a) => { mark('file asked for'); return ask(...a); };
    const push = Module.rj.audioPush;
    Module.rj.audioPush = (m) => { mark(m.some((v) => v !== 0) ? 'batch of sound queued' : 'batch of silence queued'); return push(m); };
    const drop = Module.rj.audioDrop;
    Module.rj.audioDrop = () => { mark('queue dropped'); return drop(); };
  };
  wrap();
}

// A finger's tap on an element (60 ms down); the page's clock at its start.
async function tap(page, kind) {
  const e = (await page.evaluate(() => window.rinjapelDump())).elements.find((el) => el.kind === kind);
  return web.touchTap(page, web.pagePoint(web.DEVICES.phone, (e.bbox[0] + e.bbox[2]) / 2, (e.bbox[1] + e.bbox[3]) / 2));
}

// Taps song 7 and prints the steps until its first sound.
async function traced(page, label) {
  const began = await page.evaluate(() => { window.benchTrace.steps = []; window.benchTrace.armed = true; return window.rinjapelAudio().beganAt; });
  const at = await tap(page, 'j7');
  await page.waitForFunction((b) => window.rinjapelAudio().beganAt !== b, { timeout: 10000 }, began);
  await sleep(300);
  const r = await page.evaluate(() => {
    window.benchTrace.armed = false;
    const a = window.rinjapelAudio();
    return { steps: window.benchTrace.steps, began: performance.timeOrigin + a.beganAt, latency: a.latency };
  });
  const steps = [...r.steps, [r.began, 'the first sample of sound plays']].sort((x, y) => x[0] - y[0]);
  console.log(`${label}: first sound ${(r.began - at).toFixed(0)} ms after the touch, and the output's latency beyond it ${r.latency.map((v) => (v * 1000).toFixed(0)).join(' + ')} ms`);
  let posts = 0;
  for (const [t, what] of steps) {
    if (t > r.began + 50) break;
    if (what.startsWith('batch') && ++posts > 3) continue; // the first few
    console.log(`  ${(t - at).toFixed(1).padStart(7)}  ${what}`);
  }
}

async function main() {
  const { server, url } = await web.serveBuild(dir);
  const { browser, reason } = await web.launch(['--autoplay-policy=no-user-gesture-required']);
  if (!browser) throw new Error(`chromium cannot start: ${reason}`);
  try {
    // Song 7 in the offline cache: played once on a page the worker controls.
    let page = await browser.newPage();
    await page.setViewport(web.DEVICES.phone);
    await page.goto(url + '?sdk=manual');
    await page.waitForFunction('window.rinjapelReady === true && navigator.serviceWorker.controller !== null', { timeout: 30000 })
      .catch(async () => { await page.reload(); await page.waitForFunction('window.rinjapelReady === true', { timeout: 30000 }); });
    await tap(page, 'o_main');
    await sleep(300);
    await tap(page, 'j7');
    await page.waitForFunction(async () => (await caches.keys()).length > 0 &&
      (await caches.match('assets/songs/sound_7.ogg')) !== undefined, { timeout: 60000, polling: 200 });
    await page.close();
    for (let i = 0; i < runs; i++) {
      page = await browser.newPage();
      await page.evaluateOnNewDocument(hooks);
      await page.setViewport(web.DEVICES.phone);
      await page.goto(url + '?sdk=manual');
      await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
      await tap(page, 'o_main');
      await sleep(1500);
      await traced(page, 'song 7 in the offline cache');
      await sleep(1000);
      await tap(page, 'object7');
      await sleep(2000);
      await traced(page, 'song 7 in memory');
      await page.close();
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => { console.error(e); process.exit(1); });
