#!/usr/bin/env node
// The phone page beside the lightest pages that could stand in for it, in
// one run of headless chromium on localhost (the phone viewport, 390 x 844
// at 3x): a static picture of the title screen, the same picture with song
// 7 in a plain <audio> element, and the same picture with song 7 decoded by
// WebAudio into a buffer source. It prints, per scene, the app's figure,
// the baseline's and their ratio:
//   - CPU of every chromium process (the browser, its renderers, GPU,
//     audio and network services) over the seconds, in % of one core: the
//     idle title screen, the consent form, the song list and song 7 playing;
//   - the renderer's memory (its private footprint, from a chromium memory
//     dump through CDP, with Blink's buffer partition) after opening all 34
//     songs, one after the other, and after 1, 5, 10 and 20 of them;
//   - tap to first sound: from the tap's touch to the first sample that is
//     not silence leaving the page's audio graph, song 7 in the offline
//     cache (a first visit after the worker kept it) and in memory (played
//     a moment before); on the app's page also when its first sample of
//     sound plays, by the context's clock (a build that reports it).
// It builds nothing: BUILD_DIR (build-web/site/ unless told; a build
// folder is served by its site/) must hold a web build, which the run
// serves beside its own baseline pages; builds named after the seconds are
// measured one after the other in the same run (an earlier build, to
// compare). With WEB_LIGHT_MEMORY_ONLY=1 only the memory is measured.
//
//   node bench/web_light.js [SECONDS [BUILD_DIR...]]
'use strict';

const fs = require('fs');
const os = require('os');
const path = require('path');
const web = require('../tests/web/browser.js');
const { serve } = require('../scripts/serve.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const seconds = Number(process.argv[2] || 10);
const builds = process.argv.length > 3 ? process.argv.slice(3) : [web.SITE];
// WEB_LIGHT_MEMORY_ONLY=1: the memory scene alone.
const memoryOnly = process.env.WEB_LIGHT_MEMORY_ONLY === '1';
const TICKS = 100; // clock ticks a second in /proc/PID/stat
const MB = 1024 * 1024;

// User and system time of each of the processes, in seconds.
function cpu(pids) {
  const t = new Map();
  for (const pid of pids) {
    try {
      const f = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      t.set(pid, (Number(f[11]) + Number(f[12])) / TICKS);
    } catch (_) { /* gone */ }
  }
  return t;
}

// Every chromium process's share of one core over the seconds, in %: the
// time each process alive at the end used since the start (a process that
// started meanwhile, all its time; one that ended, none).
async function cpuShare(browser) {
  const a = cpu(web.browserProcesses(browser.process().pid)), t0 = Date.now();
  await sleep(seconds * 1000);
  const b = cpu(web.browserProcesses(browser.process().pid));
  let used = 0;
  for (const [pid, t] of b) used += t - (a.get(pid) ?? 0);
  return (used / ((Date.now() - t0) / 1000)) * 100;
}

// Closes a page and waits while its renderer winds down, so that a dying
// page's work is not counted in the next scene's.
async function closePage(page) {
  await page.close();
  await sleep(2000);
}

// Screen pixels to the phone viewport's page pixels; a finger's tap there.
const pagePoint = (x, y) => web.pagePoint(web.DEVICES.phone, x, y);
const touchTap = (page, p) => web.touchTap(page, p);
async function tapKind(page, kind) {
  const dump = await page.evaluate(() => window.rinjapelDump());
  const e = dump.elements.find((el) => el.kind === kind);
  if (!e) throw new Error(`no ${kind} on ${dump.screen}`);
  const at = await touchTap(page, pagePoint((e.bbox[0] + e.bbox[2]) / 2, (e.bbox[1] + e.bbox[3]) / 2));
  await sleep(150);
  return at;
}

// Listens for the first sound on the app's page: the level of its output
// (an analyser on its output) looked at as often as the main thread can
// (a loop of message-channel turns); the page's wall clock at the first
// look that finds it above silence.
async function armSoundWatch(page) {
  await page.evaluate(() => {
    window.benchFirstSound = null;
    window.benchBegan = window.rinjapelAudio().beganAt;
    // A suspended context's analyser holds its last samples: only a level
    // other than that counts.
    const stale = window.rinjapelAudio().level;
    const ch = new MessageChannel();
    ch.port1.onmessage = () => {
      const level = window.rinjapelAudio().level;
      if (level > 1e-4 && level !== stale) {
        window.benchFirstSound = performance.timeOrigin + performance.now();
        return;
      }
      ch.port2.postMessage(0);
    };
    ch.port2.postMessage(0);
  });
}

// The baseline pages: the title screen's picture, alone, with song 7 in
// an <audio> element, and with it decoded into a WebAudio buffer source.
// A tap starts the sound; window.benchFirstSound is when it is first heard.
function writeBaselines(dir, picture, songsDir) {
  fs.mkdirSync(path.join(dir, 'songs'), { recursive: true });
  fs.writeFileSync(path.join(dir, 'title.png'), picture);
  for (const f of fs.readdirSync(songsDir).filter((f) => f.endsWith('.ogg'))) fs.copyFileSync(path.join(songsDir, f), path.join(dir, 'songs', f));
  const head = `<!doctype html><meta name="viewport" content="width=device-width,initial-scale=1">
<style>html,body{margin:0;height:100%;background:#5cc2f2;overflow:hidden}img{width:100%;height:100%;object-fit:contain;display:block}</style>
<img src="title.png" alt="">`;
  // Each page's script is a file of its own (the server's content security
  // policy runs no inline script).
  const page = (name, html, script) => {
    fs.writeFileSync(path.join(dir, `${name}.js`), script);
    fs.writeFileSync(path.join(dir, `${name}.html`), `${head}${html}<script src="${name}.js"></script>`);
  };
  page('static', '', 'window.benchReady = true;\n');
  // <audio>: preloaded; a tap plays it; the clock moving tells the first sound.
  page('audio', '<audio id="a" src="songs/sound_7.ogg" preload="auto"></audio>', `
const a = document.getElementById('a');
window.benchPlay = (file) => { a.src = 'songs/' + file; a.play(); };
if (a.readyState >= 4) window.benchReady = true;
a.addEventListener('canplaythrough', () => { window.benchReady = true; }, { once: true });
addEventListener('pointerdown', () => {
  window.benchFirstSound = null;
  a.play();
  const look = () => { if (a.currentTime > 0) window.benchFirstSound = performance.timeOrigin + performance.now(); else requestAnimationFrame(look); };
  look();
});
`);
  // WebAudio: decoded at load; a tap starts a buffer source at once.
  page('webaudio', '', `
const ctx = new AudioContext({ sampleRate: 48000 });
let buffer = null;
fetch('songs/sound_7.ogg').then((r) => r.arrayBuffer()).then((b) => ctx.decodeAudioData(b)).then((d) => { buffer = d; window.benchReady = true; });
addEventListener('pointerdown', () => {
  ctx.resume();
  const s = ctx.createBufferSource();
  s.buffer = buffer;
  s.connect(ctx.destination);
  s.start();
  const t = performance.timeOrigin + performance.now();
  const look = () => { if (ctx.state === 'running' && ctx.currentTime > 0) window.benchFirstSound = t + (ctx.outputLatency || 0) * 1000; else setTimeout(look, 1); };
  look();
});
`);
}

async function openBaseline(browser, url) {
  const page = await browser.newPage();
  await page.setViewport(web.DEVICES.phone);
  await page.goto(url);
  await page.waitForFunction('window.benchReady === true', { timeout: 20000 });
  return page;
}

async function waitFirstSound(page, at) {
  await page.waitForFunction('window.benchFirstSound', { timeout: 10000 });
  return (await page.evaluate(() => window.benchFirstSound)) - at;
}
// On the app's page: when its first sample that is not silence plays, by
// the context's clock on the page's (the look above
// runs on the main thread, which the song page's first drawing holds).
async function contextFirstSound(page, at) {
  if (await page.evaluate(() => window.rinjapelAudio().beganAt === undefined)) return NaN; // an earlier build
  await page.waitForFunction((b) => window.rinjapelAudio().beganAt !== b, { timeout: 10000 }, await page.evaluate(() => window.benchBegan));
  return (await page.evaluate(() => performance.timeOrigin + window.rinjapelAudio().beganAt)) - at;
}

async function openApp(browser, url, query) {
  const { page } = await web.openPage(browser, url, web.DEVICES.phone, query);
  return page;
}

// The songs after which the renderer's memory is read, opening them in turn.
const MARKS = [1, 5, 10, 20, 34];

// Opens each of the songs from the list in turn, each heard from its start;
// the renderer's memory after each of MARKS.
async function openAllSongs(browser, page) {
  const marks = {};
  for (let n = 1; n <= 34; n++) {
    await tapKind(page, `j${n}`);
    await page.waitForFunction((s) => window.rinjapelDump().voices.some((v) => v.sound === s && v.position > 0.2),
      { timeout: 15000 }, `sound_${n}`);
    await tapKind(page, 'object7');
    if (n === 34) await sleep(1000);
    if (MARKS.includes(n)) marks[n] = await web.rendererMemory(browser);
  }
  return marks;
}
async function playAllSongs(browser, page) {
  const marks = {};
  for (let n = 1; n <= 34; n++) {
    await page.evaluate((f) => window.benchPlay(f), `sound_${n}.ogg`);
    await page.waitForFunction(() => document.getElementById('a').currentTime > 0.2, { timeout: 15000 });
    if (n === 34) await sleep(1000);
    if (MARKS.includes(n)) marks[n] = await web.rendererMemory(browser);
  }
  return marks;
}

const fmt = (v, d = 1) => v.toFixed(d);
function row(scene, app, base, baseName, unit, d = 2) {
  console.log(`| ${scene} | ${fmt(app, d)}${unit} | ${baseName} ${fmt(base, d)}${unit} | ${fmt(app / base, 1)}x |`);
}
const median = (a) => [...a].sort((x, y) => x - y)[Math.floor(a.length / 2)];

// The renderer's memory after all 34 songs, the app's page and the
// <audio> page each in a page of its own, with DevTools' network agent off
// in both (with it on, the renderer keeps a copy of every response's body
// for DevTools, as a phone's browser does not).
async function measureMemory(browser, url, base) {
  let page = await openApp(browser, url, '?sdk=manual');
  await web.quietNetwork(page);
  const appTitle = await web.rendererMemory(browser);
  await tapKind(page, 'o_main');
  const appMarks = await openAllSongs(browser, page);
  await page.close();
  page = await openBaseline(browser, base + 'audio.html');
  await web.quietNetwork(page);
  const audioMarks = await playAllSongs(browser, page);
  await page.close();
  row('renderer memory after all 34 songs', appMarks[34].footprint, audioMarks[34].footprint, '`<audio>` page', ' MB', 1);
  const curve = (marks, key) => MARKS.map((n) => fmt(marks[n][key])).join(', ');
  console.log(`  (app: ${fmt(appTitle.footprint)} MB on the title; after ${MARKS.join(', ')} songs ${curve(appMarks, 'footprint')} MB, ` +
    `Blink's buffers ${curve(appMarks, 'buffer')} MB, array buffers ${curve(appMarks, 'arrayBuffer')} MB, canvases ${curve(appMarks, 'canvas')} MB; ` +
    `<audio> page after the same ${curve(audioMarks, 'footprint')} MB, Blink's buffers ${curve(audioMarks, 'buffer')} MB)`);
}

async function measure(dir) {
  dir = web.siteOf(dir);
  const { server, url } = await web.serveBuild(dir);
  const baseDir = fs.mkdtempSync(path.join(os.tmpdir(), 'rinjapel-light-'));
  const { browser, reason } = await web.launch(['--autoplay-policy=no-user-gesture-required']);
  if (!browser) throw new Error(`chromium cannot start: ${reason}`);
  let baseServer;
  try {
    // The title screen's picture, from the app itself.
    let page = await openApp(browser, url, '?sdk=manual');
    await sleep(1500);
    writeBaselines(baseDir, await page.screenshot({ type: 'png' }), path.join(dir, 'assets', 'songs'));
    baseServer = await serve({ dir: baseDir, port: 0 });
    const base = `http://127.0.0.1:${baseServer.address().port}/`;

    console.log(`${dir}: every chromium process's CPU over ${seconds} s (% of one core), memory by a chromium memory dump`);
    console.log('| scene | Rinjapel | baseline | ratio |\n|---|---|---|---|');
    // Every song in the offline cache first (a page the worker controls
    // fetches them in the background once the first has come), so that none
    // is fetched while measuring.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null ||
      navigator.serviceWorker.ready.then(() => false), { timeout: 30000, polling: 200 }).catch(() => {});
    await page.reload();
    await page.waitForFunction('window.rinjapelReady === true && navigator.serviceWorker.controller !== null', { timeout: 30000 });
    await tapKind(page, 'o_main');
    await tapKind(page, 'j7');
    await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 0.5), { timeout: 20000 });
    await page.waitForFunction(async () => {
      const keys = await caches.keys();
      const counts = await Promise.all(keys.map(async (k) => (await (await caches.open(k)).keys()).filter((r) => /\/songs\/sound_\d+\.ogg$/.test(r.url)).length));
      return counts.some((n) => n >= 34);
    }, { timeout: 120000, polling: 500 });
    await closePage(page);
    if (memoryOnly) return await measureMemory(browser, url, base);
    page = await openApp(browser, url, '?sdk=manual');
    await sleep(3000); // the title standing still: its art composed, its fonts in
    const title = await cpuShare(browser);
    await tapKind(page, 'o_main');
    await sleep(1000);
    const list = await cpuShare(browser); // the sound still running a second after the press
    const listStill = await cpuShare(browser);
    await tapKind(page, 'j7');
    await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 0.5), { timeout: 20000 });
    const playing = await cpuShare(browser);
    await closePage(page);

    page = await openApp(browser, url, '');
    await sleep(3000); // the simulated SDK shows its consent form after a short delay
    const consent = await cpuShare(browser);
    await closePage(page);

    page = await openBaseline(browser, base + 'static.html');
    await sleep(1000);
    const still = await cpuShare(browser);
    await closePage(page);
    page = await openBaseline(browser, base + 'audio.html');
    await touchTap(page, { x: 100, y: 100 });
    await sleep(500);
    const audioPlaying = await cpuShare(browser);
    await closePage(page);
    page = await openBaseline(browser, base + 'webaudio.html');
    await touchTap(page, { x: 100, y: 100 });
    await sleep(500);
    const bufferPlaying = await cpuShare(browser);
    await closePage(page);

    row('idle title screen', title, still, 'static picture', ' %');
    row('consent form shown', consent, still, 'static picture', ' %');
    row('song list, from a second after the tap', list, still, 'static picture', ' %');
    row('song list, standing still', listStill, still, 'static picture', ' %');
    row('song 7 playing', playing, audioPlaying, '`<audio>`', ' %');
    row('song 7 playing', playing, bufferPlaying, 'WebAudio buffer', ' %');

    // Tap to first sound: song 7 from the offline cache (a new page, the
    // worker holding every song), then in memory (back to the list, again).
    const taps = { cached: [], memory: [], audio: [], buffer: [], cachedContext: [], memoryContext: [] };
    for (let i = 0; i < 3; i++) {
      page = await openApp(browser, url, '?sdk=manual');
      await tapKind(page, 'o_main');
      await sleep(1500); // the list's picture and the sound set up
      await armSoundWatch(page);
      let at = await tapKind(page, 'j7');
      taps.cached.push(await waitFirstSound(page, at));
      taps.cachedContext.push(await contextFirstSound(page, at));
      await sleep(1000);
      await tapKind(page, 'object7');
      await sleep(2000); // silent: the context rests
      await armSoundWatch(page);
      at = await tapKind(page, 'j7');
      taps.memory.push(await waitFirstSound(page, at));
      taps.memoryContext.push(await contextFirstSound(page, at));
      taps.latency = await page.evaluate(() => window.rinjapelAudio().latency ?? [0, 0]);
      await closePage(page);
      page = await openBaseline(browser, base + 'audio.html');
      await page.evaluate(() => { window.benchFirstSound = null; });
      at = await touchTap(page, { x: 100, y: 100 });
      taps.audio.push(await waitFirstSound(page, at));
      await closePage(page);
      page = await openBaseline(browser, base + 'webaudio.html');
      at = await touchTap(page, { x: 100, y: 100 });
      taps.buffer.push(await waitFirstSound(page, at));
      await closePage(page);
    }
    row('tap to first sound, song 7 cached (median of 3)', median(taps.cached), median(taps.audio), '`<audio>` preloaded', ' ms', 0);
    row('tap to first sound, song 7 in memory (median of 3)', median(taps.memory), median(taps.audio), '`<audio>` preloaded', ' ms', 0);
    console.log(`  (taps: cached ${taps.cached.map((v) => fmt(v, 0)).join(', ')}; in memory ${taps.memory.map((v) => fmt(v, 0)).join(', ')}; <audio> ${taps.audio.map((v) => fmt(v, 0)).join(', ')}; WebAudio buffer ${taps.buffer.map((v) => fmt(v, 0)).join(', ')} ms)`);
    if (taps.cachedContext.every((v) => Number.isFinite(v) && v > 0)) {
      console.log(`  (the first sample of sound, on the context's clock: cached ${fmt(median(taps.cachedContext), 0)} ms (${taps.cachedContext.map((v) => fmt(v, 0)).join(', ')}), ` +
        `in memory ${fmt(median(taps.memoryContext), 0)} ms (${taps.memoryContext.map((v) => fmt(v, 0)).join(', ')}); the output's latency beyond it ${taps.latency.map((v) => fmt(v * 1000, 0)).join(' + ')} ms)`);
    }

    await measureMemory(browser, url, base);
  } finally {
    await browser.close();
    server.close();
    baseServer?.close();
    fs.rmSync(baseDir, { recursive: true, force: true });
  }
}

async function main() {
  for (const dir of builds) await measure(dir);
}

main().catch((e) => { console.error(e); process.exit(1); });
