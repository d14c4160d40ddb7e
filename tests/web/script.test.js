// tools/web-script against the headless driver: the same script gives the
// same output (screens, elements, voices and their positions, links, shares,
// SDK calls), the same messages and the same exit status.
'use strict';

const { test, before } = require('node:test');
const assert = require('node:assert/strict');
const { spawnSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const web = require('./browser.js');

const HEADLESS = path.join(web.ROOT, 'build', 'rinjapel');
const WEB_SCRIPT = path.join(web.ROOT, 'tools', 'web-script');
const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'rinjapel-web-script-'));
let skip = false;

before(async () => {
  const { browser, reason } = await web.launch();
  if (!browser) skip = `chromium cannot start: ${reason}`;
  else await browser.close();
});

// Both drivers' stdout, stderr and status for one script.
function both(name, script, args = []) {
  const file = path.join(dir, `${name}.txt`);
  fs.writeFileSync(file, script);
  const run = (cmd, a) => {
    const r = spawnSync(cmd, a, { cwd: dir, encoding: 'utf8', timeout: 60000 });
    return { status: r.status, stdout: r.stdout, stderr: r.stderr };
  };
  return {
    headless: run(HEADLESS, ['--headless', '--script', file, ...args]),
    web: run(WEB_SCRIPT, [...args, file]),
  };
}

const START = web.tapOn('start');
const SONG_7 = web.tapOn('song_7');
const cases = [
  ['a song, listened to for ten seconds',
    `frames 1\n${START}frames 1\n${SONG_7}frames 600\ndump\n`],
  ['the lists, previous and next, the games menu and back',
    `frames 2\n${START}frames 2\ndump\n${SONG_7}frames 30\n${web.tapOn('next')}frames 30\ndump\n` +
    'tap 130 560\nframes 5\ndump\nback\nframes 3\ntap 455 20\nframes 3\ndump\ntap 240 400\nframes 3\n' +
    'dump\ntap 230 560\nframes 3\ndump\nback\nframes 3\ndump\n'],
  ['a drag on the seek bar, the loop button, sharing, a link and ad notifications',
    `frames 1\n${START}frames 1\n${SONG_7}frames 60\ndown 200 533\nframes 2\nmove 260 533\nframes 2\n` +
    'up\nframes 30\ntap 45 569\nframes 10\ndump\ntap 230 560\nframes 3\ntap 455 20\nframes 3\n' +
    'tap 440 40\nframes 3\ntap 21 556\nframes 3\ndump\nsdk new consent_form_loaded\n' +
    'sdk old interstitial_load loaded=1\nframes 5\ndump\n'],
];

for (const [name, script] of cases) {
  test(`the same output for ${name}`, (t) => {
    if (skip) return t.skip(skip);
    const r = both(name.replace(/\W+/g, '_'), script);
    assert.equal(r.headless.status, 0, r.headless.stderr);
    assert.ok(r.headless.stdout.split('\n').length > 1, 'the headless driver printed its dumps');
    assert.deepEqual(r.web, r.headless);
  });
}

test('the same word lit as the song plays and after a jump', (t) => {
  if (skip) return t.skip(skip);
  // Song 1: "Sebelum" at 5.5 s; a tap on the bar jumps to 12 s, "Bismillah".
  const r = both('sing_along', 'frames 1\ntap 240 200\nframes 1\ntap 30 54\nframes 330\ndump\n' +
    'tap 172 533\nframes 1\ndump\n');
  assert.equal(r.headless.status, 0, r.headless.stderr);
  const lit = r.headless.stdout.trim().split('\n').map((line) => {
    const page = JSON.parse(line).elements.find((e) => e.kind === 'o_1');
    return [page.vars.lit_line, page.vars.lit_word];
  });
  assert.deepEqual(lit, [[0, 0], [1, 1]]);
  assert.deepEqual(r.web, r.headless);
});

test('a bad line: the same message naming it, exit status 2, nothing run', (t) => {
  if (skip) return t.skip(skip);
  const r = both('bad', 'frames 1\ndump\ntap 10\n');
  assert.equal(r.headless.status, 2);
  assert.match(r.headless.stderr, /line 3/);
  assert.deepEqual(r.web, r.headless);
});

test('the app ending ends the script with status 0', (t) => {
  if (skip) return t.skip(skip);
  const r = both('end', 'frames 2\ndump\ntap 40 40\nframes 5\ndump\n');
  assert.equal(r.headless.status, 0);
  assert.equal(r.headless.stdout.trim().split('\n').length, 1, 'nothing runs after the app ended');
  assert.deepEqual(r.web, r.headless);
});

test('a screenshot at scale 2 is the canvas as a PNG of 960 x 1280', (t) => {
  if (skip) return t.skip(skip);
  const r = both('shot', 'frames 2\nscreenshot shot.png\n', ['--scale', '2']);
  assert.equal(r.web.status, 0, r.web.stderr);
  const png = fs.readFileSync(path.join(dir, 'shot.png'));
  assert.equal(png.toString('latin1', 1, 4), 'PNG');
  assert.equal(png.readUInt32BE(16), 960);
  assert.equal(png.readUInt32BE(20), 1280);
});
