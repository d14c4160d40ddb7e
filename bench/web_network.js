#!/usr/bin/env node
// Measures the web build on a phone's network: headless chromium at the
// phone's size, its page and its service worker throttled by the browser
// (CDP Network.emulateNetworkConditions), a fresh profile for each of two
// networks, and prints one line a figure:
//   - a first visit, navigation to the first frame;
//   - the bytes the server sent for that visit, the shell only (until the
//     service worker is installed and the network has been quiet a while,
//     before any song is asked for), and how many files went out twice;
//   - a song never fetched (song 7), tap to first sound;
//   - the third of three songs never fetched, tapped 3 s apart (20, 25,
//     30), tap to sound.
// The first sound is the moment the song's voice has moved on (its position
// in the dump is past 0): a voice moves only as it is mixed out.
//
//   node bench/web_network.js [--dir BUILD] [--only fast|slow]
//
// It builds nothing: BUILD (build-web/ by default) must hold a web build.
'use strict';

const path = require('path');
const web = require('../tests/web/browser.js');
const { serve } = require('../scripts/serve.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const NETWORKS = [
  { name: 'fast', label: '1.6 Mbps, 150 ms', down: 1.6e6, up: 750e3, latency: 150 },
  { name: 'slow', label: '400 kbps, 400 ms', down: 400e3, up: 400e3, latency: 400 },
];

function option(name, fallback) {
  const i = process.argv.indexOf(name);
  return i > 0 ? process.argv[i + 1] : fallback;
}

// The server, counting the bytes it sends (headers included) and the paths
// asked for, until reset.
async function countingServer(dir) {
  const server = await serve({ dir, port: 0 });
  const count = { bytes: 0, open: 0, lastActive: Date.now(), paths: [] };
  const sockets = new Set();
  server.on('connection', (s) => {
    s.counted = 0;
    sockets.add(s);
    s.on('close', () => sockets.delete(s));
  });
  server.on('request', (req, res) => {
    count.open++;
    count.lastActive = Date.now();
    res.on('close', () => {
      count.open--;
      count.lastActive = Date.now();
      if (res.statusCode !== 304) count.paths.push(req.url.split('?')[0]); // a body was sent
    });
  });
  // Bytes written on every socket since the last reset.
  count.sent = () => {
    let n = count.bytes;
    for (const s of sockets) n += s.bytesWritten - s.counted;
    return n;
  };
  count.reset = () => {
    for (const s of sockets) s.counted = s.bytesWritten;
    count.bytes = 0;
    count.paths = [];
  };
  server.on('connection', (s) => s.on('close', () => { count.bytes += s.bytesWritten - s.counted; s.counted = s.bytesWritten; }));
  return { server, count };
}

// Throttles a CDP session's network.
async function throttle(session, net) {
  await session.send('Network.enable');
  await session.send('Network.emulateNetworkConditions', {
    offline: false, latency: net.latency, downloadThroughput: net.down / 8, uploadThroughput: net.up / 8,
  });
}

// Waits until pred() is true, polling; the time it became so, or null.
async function waitFor(pred, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (Date.now() < end) {
    if (await pred()) return Date.now();
    await sleep(25);
  }
  return null;
}

async function measure(browser, url, count, net) {
  const context = await browser.createBrowserContext();
  // The service worker is throttled as the page is, as soon as it exists.
  const workers = [];
  const onTarget = async (t) => {
    if (t.type() !== 'service_worker' || t.browserContext() !== context) return;
    const s = await t.createCDPSession().catch(() => null);
    if (s) workers.push(throttle(s, net).catch(() => {}));
  };
  browser.on('targetcreated', onTarget);
  const page = await context.newPage();
  await page.setViewport(web.DEVICES.phone);
  await throttle(await page.createCDPSession(), net);
  count.reset();
  await page.goto(url + '?sdk=manual');
  await page.waitForFunction('window.rinjapelReady === true', { timeout: 120000 });
  const firstFrame = await page.evaluate(() => window.rinjapelFirstFrame);
  const firstBytes = count.sent();
  // The shell: until the worker is active and the server has been quiet 2 s.
  await page.evaluate(() => navigator.serviceWorker?.ready);
  await waitFor(() => count.open === 0 && Date.now() - count.lastActive > 2000, 120000);
  const shellBytes = count.sent();
  const seen = new Map();
  for (const p of count.paths) seen.set(p, (seen.get(p) ?? 0) + 1);
  const twice = [...seen].filter(([, n]) => n > 1).map(([p, n]) => `${p} x${n}`);

  const taps = web.screenTaps(page, web.DEVICES.phone);
  const heard = (sound) => page.evaluate((s) => window.rinjapelDump().voices
    .some((v) => v.sound === s && v.position > 0), sound);
  await taps.tapKind('o_main');
  let t0 = Date.now();
  await taps.tapKind('j7');
  const first = await waitFor(() => heard('sound_7'), 180000);
  const song7 = first === null ? null : first - t0;
  await sleep(3000);

  let third = null;
  for (const n of [20, 25, 30]) {
    await taps.tapKind('object7'); // back to the list
    t0 = Date.now();
    await taps.tapKind(`j${n}`);
    if (n !== 30) await sleep(Math.max(0, 3000 - (Date.now() - t0)));
  }
  const at = await waitFor(() => heard('sound_30'), 180000);
  third = at === null ? null : at - t0;
  browser.off('targetcreated', onTarget);
  await Promise.all(workers);
  await context.close();
  return { firstFrame, firstBytes, shellBytes, twice, song7, third };
}

async function main() {
  const dir = path.resolve(option('--dir', path.join(web.ROOT, 'build-web')));
  const only = option('--only', null);
  const { browser, reason } = await web.launch();
  if (!browser) throw new Error(`chromium cannot start: ${reason}`);
  const { server, count } = await countingServer(dir);
  const url = `http://127.0.0.1:${server.address().port}/`;
  const seconds = (ms) => (ms === null ? 'not heard' : `${(ms / 1000).toFixed(1)} s`);
  try {
    for (const net of NETWORKS) {
      if (only && net.name !== only) continue;
      const r = await measure(browser, url, count, net);
      console.log(`${net.label}: first visit, navigation to first frame: ${seconds(r.firstFrame)} (${(r.firstBytes / 1024).toFixed(0)} KB sent by then)`);
      console.log(`${net.label}: first visit, shell only, bytes sent: ${(r.shellBytes / 1024).toFixed(0)} KB` +
        (r.twice.length ? `; ${r.twice.length} files sent more than once (${r.twice.slice(0, 4).join(' ')} ...)` : '; no file sent twice (a second ask answered "not modified")'));
      console.log(`${net.label}: song 7 never fetched, tap to first sound: ${seconds(r.song7)}`);
      console.log(`${net.label}: third of songs 20, 25, 30 tapped 3 s apart, tap to sound: ${seconds(r.third)}`);
    }
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => {
  console.error(`web_network: ${e.message}`);
  process.exit(1);
});
