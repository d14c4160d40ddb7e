#!/usr/bin/env node
// What the web build costs, in headless chromium on localhost (the phone
// viewport, 390 x 844 at 3x): CPU time of the page's renderer processes over
// 20 s on the idle title screen, with song 7 playing and with its knob
// dragged to and fro; for the page as it is (a frame changed a little
// redrawn only round what changed, on the bands of the page it touches),
// with changed frames drawn whole (?redraw=whole), with every frame drawn
// whole (?redraw=every) and with the media players' longer sound buffer
// (?latency=playback);
// with how many frames were drawn, and of those how many in part, and how
// long the audio context took to run again each time it was resumed. It
// builds nothing: build-web/ must hold a web build; other builds named after
// the seconds are measured in the same run, one after the other (an earlier
// build, to compare).
//
//   node bench/web_battery.js [SECONDS [BUILD_DIR...]]
'use strict';

const fs = require('fs');
const path = require('path');
const web = require('../tests/web/browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const seconds = Number(process.argv[2] || 20);
const builds = process.argv.length > 3 ? process.argv.slice(3) : [web.SITE];
const TICKS = 100; // clock ticks a second in /proc/PID/stat

// The browser's renderer processes: children of its process whose command
// line says so.
function renderers(browserPid) {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer')) continue;
      let p = pid;
      for (let i = 0; i < 8 && p !== '1'; i++) {
        p = fs.readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ')[1];
        if (p === String(browserPid)) { out.push(pid); break; }
      }
    } catch (_) { /* gone */ }
  }
  return out;
}

// User and system time of the processes, in seconds.
function cpu(pids) {
  let t = 0;
  for (const pid of pids) {
    try {
      const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      t += (Number(f[11]) + Number(f[12])) / TICKS;
    } catch (_) { /* gone */ }
  }
  return t;
}

// The renderers' share of one core over the seconds, and the frames drawn
// meanwhile (where the page counts them).
async function share(browser, page, meanwhile = () => sleep(seconds * 1000)) {
  const pids = renderers(browser.process().pid);
  const stats = () => page.evaluate(() => (window.rinjapelDrawStats ? window.rinjapelDrawStats() : null));
  const a = cpu(pids), s0 = await stats();
  await meanwhile();
  const used = ((cpu(pids) - a) / seconds * 100).toFixed(2), s1 = await stats();
  if (!s0) return used;
  return `${used} (${s1.drawn - s0.drawn} drawn of ${s1.frames - s0.frames} frames looked at, ${s1.partial - s0.partial} in part)`;
}

// Screen pixels to the phone viewport's page pixels.
function pagePoint(x, y) {
  const d = web.DEVICES.phone, dpr = d.deviceScaleFactor;
  const w = d.width * dpr, h = d.height * dpr, scale = Math.min(w / 480, h / 640);
  const ox = Math.floor((w - 480 * scale) / 2), oy = Math.floor((h - 640 * scale) / 2);
  return { x: (ox + x * scale) / dpr, y: (oy + y * scale) / dpr };
}

// A finger on the seek bar, going to and fro along it for the seconds.
async function dragKnob(page) {
  const cdp = await page.createCDPSession();
  const touch = (type, x) => cdp.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [pagePoint(x, 533)] });
  await touch('touchStart', 150);
  const end = Date.now() + seconds * 1000;
  for (let i = 0; Date.now() < end; i++) {
    await touch('touchMove', 150 + 100 * Math.abs(((i / 120) % 2) - 1));
    await sleep(16);
  }
  await touch('touchEnd');
}

// A tap on the first element of a kind, on the phone viewport.
async function tap(page, kind) {
  const dump = await page.evaluate(() => window.rinjapelDump());
  const e = dump.elements.find((el) => el.kind === kind);
  if (!e) throw new Error(`no ${kind} on ${dump.screen}`);
  const p = pagePoint((e.bbox[0] + e.bbox[2]) / 2, (e.bbox[1] + e.bbox[3]) / 2);
  await page.touchscreen.tap(p.x, p.y);
  await sleep(150);
}

async function measure(dir) {
  const { server, url } = await web.serveBuild(dir);
  try {
    for (const [name, query] of [['as it runs (changed frames redrawn in part)', '?sdk=manual'],
      ['changed frames drawn whole', '?sdk=manual&redraw=whole'],
      ['every frame drawn', '?sdk=manual&redraw=every'],
      ['the longer sound buffer', '?sdk=manual&latency=playback']]) {
      const { browser, reason } = await web.launch();
      if (!browser) throw new Error(`chromium cannot start: ${reason}`);
      const { page } = await web.openPage(browser, url, web.DEVICES.phone, query);
      await sleep(2000);
      const title = await share(browser, page);
      await tap(page, 'o_main');
      await tap(page, 'j7');
      await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 0.5), { timeout: 20000 });
      const playing = await share(browser, page);
      const dragged = await share(browser, page, () => dragKnob(page));
      const resumed = (await page.evaluate(() => window.rinjapelAudio().resumeMs)) || [];
      console.log(`${dir}: renderer CPU over ${seconds} s (% of one core), ${name}: idle title screen ${title}, song 7 playing ${playing}, its knob dragged ${dragged}` +
        (resumed.length ? `; the sound ran again in ${resumed.map((ms) => ms.toFixed(1)).join(', ')} ms` : ''));
      await browser.close();
    }
  } finally {
    server.close();
  }
}

async function main() {
  for (const dir of builds) await measure(dir);
}

main().catch((e) => { console.error(e); process.exit(1); });
