#!/usr/bin/env node
// Measures the web build installed for offline use, in headless chromium on
// localhost: the cache's size once all 34 songs are kept, and the time from
// a reload with the network off to the first frame (median of 9). With
// --shots DIR it also writes the title screen on a phone with a notch (safe
// areas emulated) and in landscape.
//
//   node bench/web_offline_measure.js [--shots docs/screenshots]
'use strict';

const path = require('path');
const web = require('../tests/web/browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const shotsDir = process.argv[2] === '--shots' ? process.argv[3] : null;
const RELOADS = 9; // offline reloads timed

// The safe areas of a phone with a notch and a home indicator (CSS px):
// the browser's own override where it has one, else the page's stand-ins.
async function notch(page, insets) {
  const cdp = await page.createCDPSession();
  try {
    await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets });
    return 'Emulation.setSafeAreaInsetsOverride';
  } catch (e) {
    await page.evaluate((i) => {
      for (const side of ['top', 'right', 'bottom', 'left'])
        document.documentElement.style.setProperty(`--safe-${side}`, `${i[side]}px`);
    }, insets);
    return 'the page\'s --safe-* properties';
  }
}

async function main() {
  const { browser, reason } = await web.launch();
  if (!browser) throw new Error(`chromium cannot start: ${reason}`);
  const { server, url } = await web.serveBuild();
  try {
    const device = web.DEVICES.phone;
    const { page } = await web.openPage(browser, url, device, '?sdk=manual');
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    const app = web.screenTaps(page, device);
    await app.tapKind('o_main');
    await app.tapKind('j7');
    const t0 = Date.now();
    await page.waitForFunction(async () => {
      const c = await caches.open((await caches.keys())[0]);
      return (await c.keys()).filter((r) => r.url.endsWith('.ogg')).length === 34;
    }, { timeout: 120000, polling: 200 });
    const kept = Date.now() - t0;
    const size = await page.evaluate(async () => {
      let songs = 0, shell = 0, files = 0;
      for (const n of await caches.keys()) {
        const c = await caches.open(n);
        for (const r of await c.keys()) {
          const b = (await (await c.match(r)).arrayBuffer()).byteLength;
          if (r.url.endsWith('.ogg')) songs += b; else shell += b;
          files++;
        }
      }
      const est = navigator.storage?.estimate ? await navigator.storage.estimate() : {};
      return { songs, shell, files, usage: est.usage };
    });
    console.log(`all 34 songs kept ${(kept / 1000).toFixed(1)} s after song 7 was tapped`);
    console.log(`cache: ${size.files} files, ${(size.songs / 1e6).toFixed(1)} MB of songs + ${(size.shell / 1e6).toFixed(2)} MB of shell = ${((size.songs + size.shell) / 1e6).toFixed(1)} MB (storage estimate ${(size.usage / 1e6).toFixed(1)} MB)`);

    await page.setOfflineMode(true);
    const times = [];
    for (let i = 0; i < RELOADS; i++) {
      await page.reload();
      await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
      times.push(await page.evaluate(() => window.rinjapelFirstFrame));
    }
    times.sort((a, b) => a - b);
    const ms = (t) => t.toFixed(0);
    console.log(`offline reload to the first frame: median ${ms(times[RELOADS >> 1])} ms of ${RELOADS} (${ms(times[0])} to ${ms(times[RELOADS - 1])} ms)`);

    if (shotsDir) {
      const how = await notch(page, { top: 47, right: 0, bottom: 34, left: 0 });
      await sleep(300);
      await page.screenshot({ path: path.join(shotsDir, 'web_notch.png') });
      await page.setViewport({ ...device, width: device.height, height: device.width });
      await notch(page, { top: 0, right: 47, bottom: 21, left: 47 });
      await sleep(300);
      await page.screenshot({ path: path.join(shotsDir, 'web_landscape.png') });
      console.log(`screenshots in ${shotsDir} (safe areas by ${how})`);
    }
    await page.close();
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((e) => { console.error(e.message); process.exit(1); });
