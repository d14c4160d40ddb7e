// Starting Debian's chromium headless on the web build, for the browser
// tests, tools/web-script and the measuring script.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../../scripts/serve.js');

const ROOT = path.join(__dirname, '..', '..');
// The web build's served folder: only what the page needs.
const SITE = path.join(ROOT, 'build-web', 'site');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const CHROMIUM = process.env.RINJAPEL_CHROMIUM || '/usr/bin/chromium';

// The two devices the tests emulate: a phone and a tablet, touch screens.
const DEVICES = {
  phone: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true },
  tablet: { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
};

// Removes a closed browser's profile; one still being written as the
// browser's last processes end is tried again a little later, then left.
function removeProfile(profile, tries = 3) {
  try {
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 5 });
  } catch (e) {
    if (tries > 1) setTimeout(() => removeProfile(profile, tries - 1), 1000);
  }
}

// Launches the browser with a fresh profile; null (with the reason) where
// it cannot start at all.
async function launch(extraArgs = []) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'rinjapel-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', `--user-data-dir=${profile}`,
    '--autoplay-policy=user-gesture-required', ...extraArgs,
  ];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  try {
    const browser = await puppeteer.launch({ executablePath: CHROMIUM, args, headless: true, userDataDir: profile });
    browser.on('disconnected', () => setTimeout(() => removeProfile(profile), 200));
    return { browser };
  } catch (e) {
    fs.rmSync(profile, { recursive: true, force: true });
    return { browser: null, reason: e.message.split('\n')[0] };
  }
}

// Launches the browser for a test file: {browser}, or {skip} saying why it
// cannot start.
async function launchForTests() {
  const launched = await launch();
  return launched.browser ? { browser: launched.browser, skip: false }
    : { browser: null, skip: `chromium cannot start: ${launched.reason}` };
}

// What a folder serves: a build folder's site/, where it has one, else the
// folder itself.
function siteOf(dir) {
  return fs.existsSync(path.join(dir, 'site', 'index.html')) ? path.join(dir, 'site') : dir;
}

// Serves build-web/site/ on a free port of 127.0.0.1; the server and its address.
async function serveBuild(dir = SITE) {
  const server = await serve({ dir, port: 0 });
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// Passes a request on to the server on 127.0.0.1:port (a test's proxy);
// answer(r) sends its answer on, piped as it is unless told otherwise.
function forward(req, res, port, answer = (r) => { res.writeHead(r.statusCode, r.headers); r.pipe(res); }) {
  const up = http.request({ host: '127.0.0.1', port, path: req.url, method: req.method,
    headers: { ...req.headers, host: `127.0.0.1:${port}` } }, answer);
  up.on('error', () => res.destroy());
  req.pipe(up);
}

// Starts a server on a free port of 127.0.0.1; its address.
async function listenLocal(server) {
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return `http://127.0.0.1:${server.address().port}/`;
}

// Opens the page on an emulated device and waits until its first frame
// (or, with ?automation, until scripts can run). Console errors and the
// paths of every request are kept.
async function openPage(browser, url, device = DEVICES.phone, query = '') {
  const page = await browser.newPage();
  const errors = [], requests = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('request', (r) => requests.push(new URL(r.url()).pathname));
  await page.setViewport(device);
  await page.goto(url + query);
  await page.waitForFunction('window.rinjapelReady === true', { timeout: 20000 });
  return { page, errors, requests };
}

// An app's screen point in the page's CSS pixels, on a page that shows the
// screen letterboxed in the whole viewport of a device.
function pagePoint(device, x, y) {
  const dpr = device.deviceScaleFactor;
  const w = device.width * dpr, h = device.height * dpr;
  const scale = Math.min(w / 480, h / 640);
  const ox = Math.floor((w - 480 * scale) / 2), oy = Math.floor((h - 640 * scale) / 2);
  return { x: (ox + x * scale) / dpr, y: (oy + y * scale) / dpr };
}

// A finger's tap through CDP at a page point: the touch's start, its end
// ms later; the page's clock at the touch's start.
async function touchTap(page, p, ms = 60) {
  const cdp = await page.createCDPSession();
  const at = await page.evaluate(() => performance.timeOrigin + performance.now());
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [p] });
  await new Promise((r) => setTimeout(r, ms));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
  return at;
}

// Taps at the app's screen points on a page that shows it letterboxed in
// the whole viewport of a device.
function screenTaps(page, device) {
  return {
    dump: () => page.evaluate(() => window.rinjapelDump()),
    // A finger's tap on the centre of an element's press area.
    async tapKind(kind) {
      const d = await page.evaluate(() => window.rinjapelDump());
      const e = d.elements.find((el) => el.kind === kind);
      if (!e) throw new Error(`no ${kind} on ${d.screen}`);
      const p = pagePoint(device, (e.bbox[0] + e.bbox[2]) / 2, (e.bbox[1] + e.bbox[3]) / 2);
      await page.touchscreen.tap(p.x, p.y);
      await new Promise((r) => setTimeout(r, 150));
    },
  };
}

// One browser and the build served, for a test file: launched before its
// tests and closed after them; skip says why where chromium cannot start.
function sharedBrowser(before, after) {
  const shared = { browser: null, server: null, url: '', skip: false };
  before(async () => {
    ({ browser: shared.browser, skip: shared.skip } = await launchForTests());
    if (shared.skip) return;
    ({ server: shared.server, url: shared.url } = await serveBuild());
  });
  after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.server) shared.server.close();
  });
  return shared;
}

// A tap at a named point of tests/screen_points.json, as a script line.
const POINTS = require('../screen_points.json').points;
function tapOn(name) {
  const p = POINTS[name];
  if (!p) throw new Error(`no screen point ${name}`);
  return `tap ${p.x} ${p.y}\n`;
}

// Types the number the grown-up check shows on its keypad with the finger,
// then OK: app.waitFor(pred, what) reads the dump, app.tap(point) taps.
async function answerCheck(app) {
  const check = (await app.waitFor((d) => d.check.shown, 'the grown-up check')).check;
  for (const key of [`check_${Math.floor(check.number / 10)}`, `check_${check.number % 10}`, 'check_ok'])
    await app.tap(POINTS[key]);
}

// A memory dump of every process, through the browser's CDP session; for
// the largest renderer (the page's, where it is the only page open) its
// private footprint, Blink's buffer and array buffer partitions and its
// canvases, in MB.
async function rendererMemory(browser) {
  const MB = 1024 * 1024;
  const cdp = await browser.target().createCDPSession();
  const events = [];
  cdp.on('Tracing.dataCollected', (e) => events.push(...e.value));
  const done = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
  await cdp.send('Tracing.start', {
    traceConfig: { includedCategories: ['disabled-by-default-memory-infra'], memoryDumpConfig: { triggers: [] } },
    transferMode: 'ReportEvents',
  });
  await sleep(200);
  const dump = await cdp.send('Tracing.requestMemoryDump', { deterministic: true, levelOfDetail: 'detailed' });
  await cdp.send('Tracing.end');
  await done;
  await cdp.detach();
  if (!dump.success) throw new Error('the memory dump failed');
  // A process's totals and its allocators come in events of their own.
  const byPid = new Map();
  for (const e of events.filter((ev) => ev.ph === 'v' && ev.args?.dumps))
    byPid.set(e.pid, Object.assign(byPid.get(e.pid) || {}, e.args.dumps));
  // The page's renderer: the largest (the other pages are closed, a blank
  // tab is left).
  const renderers = [...byPid].filter(([pid, d]) => d.process_totals && isRenderer(pid)).map(([, d]) => d);
  const mine = renderers.sort((x, y) => footprint(y) - footprint(x))[0];
  const size = (name) => Number.parseInt(mine.allocators?.[name]?.attrs?.size?.value ?? '0', 16) / MB;
  return { footprint: footprint(mine) / MB, buffer: size('partition_alloc/partitions/buffer'),
    arrayBuffer: size('partition_alloc/partitions/array_buffer'), canvas: size('canvas') };
}
// Turns DevTools' network agent off for a page, for measuring its memory:
// puppeteer turns it on for every page it opens, and while it is on the
// renderer keeps a copy of the body of every response (every song fetched,
// tens of MB after all 34) for DevTools to show, which a phone's browser
// does not. The page's requests are no longer seen afterwards.
async function quietNetwork(page) {
  await page._client().send('Network.disable');
}
// Collects the garbage of a page and of its service worker (a worker of
// its origin runs in its renderer), so that the renderer's memory read next
// is what they keep, not what a collection would give back some time later.
async function collectGarbage(browser, page) {
  const origin = new URL(page.url()).origin;
  const workers = browser.targets().filter((t) => t.type() === 'service_worker' && t.url().startsWith(origin));
  for (const session of [await page.createCDPSession(), ...(await Promise.all(workers.map((w) => w.createCDPSession())))]) {
    await session.send('HeapProfiler.collectGarbage');
    await session.detach();
  }
}
function footprint(d) {
  const t = d.process_totals;
  return Number.parseInt(t.private_footprint_bytes ?? t.resident_set_bytes, 16);
}
// Every process the browser started, itself included (Linux: from /proc).
function browserProcesses(browserPid) {
  const parent = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      parent.set(pid, fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
    } catch (_) { /* gone */ }
  }
  const out = [];
  for (const pid of parent.keys()) {
    for (let p = pid, i = 0; i < 10 && p && p !== '1'; i++, p = parent.get(p)) {
      if (p === String(browserPid)) { out.push(pid); break; }
    }
  }
  return out;
}

function isRenderer(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer');
  } catch (_) {
    return false;
  }
}

module.exports = { DEVICES, launch, launchForTests, siteOf, serveBuild, forward, listenLocal, openPage, pagePoint, touchTap, screenTaps, sharedBrowser, tapOn, POINTS, answerCheck, rendererMemory, quietNetwork, collectGarbage, browserProcesses, ROOT, SITE };
