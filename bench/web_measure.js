#!/usr/bin/env node
// Measures the web build in headless chromium on localhost, on the phone
// viewport (390 x 844 at 3x), and prints one line a figure:
//   - bytes transferred before the first frame (goal at most 1.5 MB);
//   - time from navigation to the first frame (median of 5; goal 1 s);
//   - the frame's cost, step and draw, on a song screen (median; goal 2 ms);
//   - gaps in the sound over 60 s of play with a 150 ms stall of the main
//     thread every 5 s (goal none);
//   - the page's memory after opening all 34 songs (goal 64 MB of JS heap
//     and wasm memory together).
// It builds nothing: build-web/ must hold a web build.
//
//   node bench/web_measure.js [--quick]   (--quick: 10 s of play, not 60)
'use strict';

const web = require('../tests/web/browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const quick = process.argv.includes('--quick');
const MB = 1024 * 1024;

function median(a) {
  const s = [...a].sort((x, y) => x - y);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
}

// A page whose network transfer is counted up to its first frame.
async function load(browser, url) {
  const page = await browser.newPage();
  await page.setViewport(web.DEVICES.phone);
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
  let bytes = 0;
  const files = [];
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  cdp.on('Network.responseReceived', (e) => files.push(new URL(e.response.url).pathname));
  await page.goto(url + '?sdk=manual');
  await page.waitForFunction('window.rinjapelReady === true');
  const firstFrame = await page.evaluate(() => window.rinjapelFirstFrame);
  return { page, cdp, bytes, files: [...files], firstFrame };
}

// A tap at screen pixels on the phone viewport.
function tapper(page) {
  const d = web.DEVICES.phone, dpr = d.deviceScaleFactor;
  const w = d.width * dpr, h = d.height * dpr, scale = Math.min(w / 480, h / 640);
  const ox = Math.floor((w - 480 * scale) / 2), oy = Math.floor((h - 640 * scale) / 2);
  return async (kind) => {
    const dump = await page.evaluate(() => window.rinjapelDump());
    const e = dump.elements.find((el) => el.kind === kind);
    if (!e) throw new Error(`no ${kind} on ${dump.screen}`);
    const x = (e.bbox[0] + e.bbox[2]) / 2, y = (e.bbox[1] + e.bbox[3]) / 2;
    await page.touchscreen.tap((ox + x * scale) / dpr, (oy + y * scale) / dpr);
    await sleep(120);
  };
}

async function main() {
  const { browser, reason } = await web.launch(['--enable-precise-memory-info']);
  if (!browser) throw new Error(`chromium cannot start: ${reason}`);
  const { server, url } = await web.serveBuild();
  try {
    const loads = [];
    for (let i = 0; i < 5; i++) {
      const l = await load(browser, url);
      loads.push(l);
      if (i < 4) await l.page.close();
    }
    const first = loads[0];
    console.log(`bytes before the first frame: ${first.bytes} (${(first.bytes / MB).toFixed(2)} MB) in ${first.files.length} files: ${first.files.join(' ')}`);
    console.log(`navigation to first frame: median ${median(loads.map((l) => l.firstFrame)).toFixed(0)} ms of ${loads.map((l) => l.firstFrame.toFixed(0)).join(', ')}`);

    const { page } = loads[4];
    const tap = tapper(page);
    await tap('o_main');
    await tap('j7');
    await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 0.5));
    await sleep(2000);
    const times = await page.evaluate(() => window.rinjapelFrameTimes());
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`frame cost (step and draw, song screen playing): median ${median(times).toFixed(3)} ms, 95th percentile ${sorted[Math.floor(sorted.length * 0.95)].toFixed(3)} ms over ${times.length} frames`);

    const seconds = quick ? 10 : 60;
    const before = await page.evaluate(() => window.rinjapelAudio());
    for (let t = 0; t < seconds; t += 5) {
      await sleep(5000);
      await page.evaluate(() => { const end = performance.now() + 150; while (performance.now() < end); });
    }
    const after = await page.evaluate(() => window.rinjapelAudio());
    console.log(`sound over ${seconds} s with a 150 ms stall every 5 s: ${after.gaps - before.gaps} samples of gap, ${after.played - before.played} played, context ${after.state} at ${after.rate} Hz`);

    for (let n = 1; n <= 34; n++) {
      await tap('object7');
      await tap(`j${n}`);
      await page.waitForFunction((s) => window.rinjapelDump().voices.some((v) => v.sound === s && v.position > 0),
        { timeout: 10000 }, `sound_${n}`);
    }
    await sleep(500);
    const heap = await page.evaluate(() => performance.memory.usedJSHeapSize);
    const mem = await page.evaluate(() => window.rinjapelMemory());
    console.log(`memory after opening all 34 songs: JS heap ${(heap / MB).toFixed(1)} MB + wasm memory ${(mem.wasm / MB).toFixed(1)} MB = ${((heap + mem.wasm) / MB).toFixed(1)} MB (the song files held, at most 4, ${(mem.files / MB).toFixed(1)} MB of the JS heap)`);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(`web_measure: ${e.message}`);
  process.exit(1);
});
