#!/usr/bin/env node
// Where a playing song's CPU goes in headless chromium on the phone
// viewport, thread by thread: every song kept by the worker first (a first
// page, left once all are), then on a new page song 7 playing, each
// chromium process's threads over SECONDS (user and system time from
// /proc, a share of one core), and the page's callbacks a second. Linux
// only. Pin it as the light benchmark is (`taskset -c 0,1`), with nothing
// else running.
//
//   node bench/web_threads.js [SECONDS [BUILD_DIR]]
'use strict';

const fs = require('fs');
const web = require('../tests/web/browser.js');

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const seconds = Number(process.argv[2] || 10);
const dir = web.siteOf(process.argv[3] || web.SITE);
const TICKS = 100; // the kernel's clock ticks a second, as /proc counts them

// A chromium process's kind from its command line: browser, renderer,
// gpu-process, or a utility by its service (audio, network, ...).
function kind(cmdline) {
  const type = cmdline.match(/--type=([a-z-]+)/)?.[1] ?? 'browser';
  const service = cmdline.match(/--utility-sub-type=(\w+)/)?.[1];
  return service ? `${type}:${service}` : type;
}

// The CPU ticks so far of every thread of the browser's processes:
// "kind pid/thread name" -> ticks.
function threadTicks(browser) {
  const ticks = new Map();
  for (const pid of web.browserProcesses(browser.process().pid)) {
    try {
      const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      for (const task of fs.readdirSync(`/proc/${pid}/task`)) {
        const stat = fs.readFileSync(`/proc/${pid}/task/${task}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        ticks.set(`${kind(cmdline)} ${pid}/${task} ${name}`, Number(fields[11]) + Number(fields[12]));
      }
    } catch (_) { /* a process or thread that ended meanwhile */ }
  }
  return ticks;
}

const share = (ticks) => `${((100 * ticks) / TICKS / seconds).toFixed(2)} %`;

(async () => {
  const { browser, reason } = await web.launch();
  if (!browser) throw new Error(`chromium cannot start: ${reason}`);
  const { server, url } = await web.serveBuild(dir);
  try {
    // A first page plays song 7, and the worker then keeps every song.
    let { page } = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual');
    let app = web.screenTaps(page, web.DEVICES.phone);
    await app.tapKind('o_main');
    await app.tapKind('j7');
    await page.waitForFunction(async () => { const k = await window.rinjapelSongs.kept(); return k.kept === k.total; },
      { timeout: 180000, polling: 1000 });
    await page.close();
    await sleep(2000); // its renderer winds down
    // A new page: song 7 from the offline cache, measured once it plays.
    ({ page } = await web.openPage(browser, url, web.DEVICES.phone, '?sdk=manual'));
    app = web.screenTaps(page, web.DEVICES.phone);
    await app.tapKind('o_main');
    await app.tapKind('j7');
    await page.waitForFunction(() => window.rinjapelDump().voices.some((v) => v.position > 2), { timeout: 30000 });
    const before = threadTicks(browser), callbacksBefore = await page.evaluate(() => window.rinjapelCallbacks());
    await sleep(seconds * 1000);
    const after = threadTicks(browser), callbacksAfter = await page.evaluate(() => window.rinjapelCallbacks());

    const threads = new Map(), processes = new Map();
    for (const [key, ticks] of after) {
      const used = ticks - (before.get(key) ?? ticks);
      if (used <= 0) continue;
      const [proc, id, ...name] = key.split(' ');
      const label = `${proc} ${id.split('/')[0]} ${name.join(' ')}`;
      threads.set(label, (threads.get(label) ?? 0) + used);
      processes.set(`${proc} ${id.split('/')[0]}`, (processes.get(`${proc} ${id.split('/')[0]}`) ?? 0) + used);
    }
    const all = [...processes.values()].reduce((a, b) => a + b, 0);
    console.log(`${dir}: song 7 playing, every chromium process over ${seconds} s (% of one core): ${share(all)}`);
    console.log(`  the page's callbacks: ${((callbacksAfter - callbacksBefore) / seconds).toFixed(1)} a second`);
    for (const [proc, used] of [...processes].sort((a, b) => b[1] - a[1])) console.log(`  ${proc}: ${share(used)}`);
    for (const [thread, used] of [...threads].sort((a, b) => b[1] - a[1]).slice(0, 12)) console.log(`    ${thread}: ${share(used)}`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
