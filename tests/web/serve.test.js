// The local server: what it sends, with which headers, that nothing outside
// its folder can be asked for, however the path is written, that a build
// folder is served by its site/ alone, that a file it cannot read fails
// that one request only, its compressed copies and its byte ranges.
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { serve } = require('../../scripts/serve.js');

const outside = fs.mkdtempSync(path.join(os.tmpdir(), 'rinjapel-serve-'));
const root = path.join(outside, 'build-web');
let server, port;

before(async () => {
  fs.mkdirSync(path.join(root, 'assets'), { recursive: true });
  fs.writeFileSync(path.join(root, 'index.html'), '<!doctype html>');
  fs.writeFileSync(path.join(root, 'rinjapel.wasm'), Buffer.from([0, 0x61, 0x73, 0x6d]));
  fs.writeFileSync(path.join(outside, 'secret.txt'), 'secret');
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(root, 'assets', 'link.txt'));
  fs.mkdirSync(path.join(root, 'sub'));
  fs.symlinkSync(path.join(outside, 'secret.txt'), path.join(root, 'sub', 'index.html'));
  fs.writeFileSync(path.join(root, 'app.webmanifest'), '{}');
  server = await serve({ dir: root, port: 0 });
  port = server.address().port;
});

after(() => {
  server.close();
  fs.rmSync(outside, { recursive: true, force: true });
});

// A raw request, the path sent as written (no normalising by the client).
function get(rawPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, headers }, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('binds 127.0.0.1 by default and sends .wasm as application/wasm', async () => {
  assert.equal(server.address().address, '127.0.0.1');
  const r = await get('/rinjapel.wasm');
  assert.equal(r.status, 200);
  assert.equal(r.headers['content-type'], 'application/wasm');
  assert.equal((await get('/')).headers['content-type'], 'text/html; charset=utf-8');
});

test('a file asked again unchanged is answered 304, its tag compared weakly, in a list or as *', async () => {
  const { etag } = (await get('/index.html')).headers;
  for (const [ifNoneMatch, status] of [[etag, 304], [`W/${etag}`, 304], [`"x", ${etag}`, 304],
    [`"x",W/${etag} `, 304], ['*', 304], ['"x"', 200], ['W/"x", "y"', 200]]) {
    const again = await get('/index.html', { 'If-None-Match': ifNoneMatch });
    assert.equal(again.status, status, ifNoneMatch);
    if (status === 304) assert.equal(again.body, '', ifNoneMatch);
  }
});

test('every answer says nosniff and the page policy; the web app manifest has its own type', async () => {
  for (const [p, status] of [['/', 200], ['/missing', 404], ['/assets/link.txt', 403], ['/sub/', 403]]) {
    const r = await get(p);
    assert.equal(r.status, status, p);
    assert.equal(r.headers['x-content-type-options'], 'nosniff', p);
    const csp = r.headers['content-security-policy'];
    assert.match(csp, /frame-ancestors 'none'/, p);
    assert.match(csp, /script-src 'self' 'wasm-unsafe-eval'(;|$)/, p);
  }
  const { etag } = (await get('/')).headers;
  assert.equal((await get('/', { 'If-None-Match': etag })).headers['x-content-type-options'], 'nosniff');
  assert.equal((await get('/app.webmanifest')).headers['content-type'], 'application/manifest+json');
});

test('nothing outside its folder is served', async () => {
  for (const p of ['/../secret.txt', '/%2e%2e/secret.txt', '/assets/%2E%2E/%2e%2e/secret.txt',
    '/..%2fsecret.txt', '/assets/..%5c..%5csecret.txt', '/assets/link.txt', '/%00', '/%zz',
    '/sub/', '/sub']) {
    const r = await get(p);
    assert.notEqual(r.status, 200, p);
    assert.ok(!r.body.includes('secret'), p);
  }
});

test('a port already taken is said in one line, with the option that helps', () => {
  const { spawnSync } = require('node:child_process');
  const r = spawnSync(process.execPath, [path.join(__dirname, '..', '..', 'scripts', 'serve.js'), '--dir', root,
    '--port', String(port)], { encoding: 'utf8', timeout: 10000 });
  assert.equal(r.status, 1);
  assert.equal(r.stdout, '');
  assert.equal(r.stderr, `serve: port ${port} on 127.0.0.1 is taken (another server runs there): give another, e.g. ./run --web --port 8081\n`);
});

test('a file gone between its check and its open is a 404, and the server goes on', async () => {
  const file = path.join(root, 'gone.txt');
  fs.writeFileSync(file, 'soon gone');
  const stat = fs.stat;
  fs.stat = (p, cb) => stat(p, (err, st) => {
    if (p === file) fs.rmSync(file); // removed just after the server looked
    cb(err, st);
  });
  try {
    assert.equal((await get('/gone.txt')).status, 404);
  } finally {
    fs.stat = stat;
  }
  assert.equal((await get('/index.html')).status, 200);
});

test('a file it may not read is a 500, and the server goes on', async (t) => {
  if (process.getuid?.() === 0) return t.skip('root reads any file');
  const file = path.join(root, 'locked.txt');
  fs.writeFileSync(file, 'locked');
  fs.chmodSync(file, 0);
  assert.equal((await get('/locked.txt')).status, 500);
  assert.equal((await get('/index.html')).status, 200);
});

test('a build folder is served by its site/ folder alone', async () => {
  const build = path.join(outside, 'build');
  fs.mkdirSync(path.join(build, 'site'), { recursive: true });
  fs.writeFileSync(path.join(build, 'CMakeCache.txt'), 'CMAKE_HOME_DIRECTORY:INTERNAL=/home/someone');
  fs.writeFileSync(path.join(build, 'site', 'index.html'), '<!doctype html><title>site</title>');
  const other = await serve({ dir: build, port: 0 });
  try {
    const at = (p) => new Promise((resolve) => http.get({ host: '127.0.0.1', port: other.address().port, path: p }, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    }));
    assert.match((await at('/')).body, /site/);
    for (const p of ['/CMakeCache.txt', '/../CMakeCache.txt', '/%2e%2e/CMakeCache.txt'])
      assert.notEqual((await at(p)).status, 200, p);
  } finally {
    other.close();
  }
});

// A raw request whose body is kept as bytes.
function getBytes(rawPath, headers = {}) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

// A script with its brotli and gzip copies, a song, and a list whose gzip
// copy is older than the list (a copy left from an earlier build).
const script = Buffer.from('const rinjapel = "a script";\n'.repeat(200));
const song = Buffer.from(Array.from({ length: 1000 }, (_, i) => (i * 7) & 255));
function writeEncodedFiles() {
  const zlib = require('node:zlib');
  fs.writeFileSync(path.join(root, 'app.js'), script);
  fs.writeFileSync(path.join(root, 'app.js.br'), zlib.brotliCompressSync(script));
  fs.writeFileSync(path.join(root, 'app.js.gz'), zlib.gzipSync(script));
  fs.writeFileSync(path.join(root, 'assets', 'song.ogg'), song);
  fs.writeFileSync(path.join(root, 'list.json'), '{"new": true}');
  fs.writeFileSync(path.join(root, 'list.json.gz'), zlib.gzipSync('{"old": true}'));
  const past = new Date(Date.now() - 60000);
  fs.utimesSync(path.join(root, 'list.json.gz'), past, past);
}

test('a compressed copy goes to a browser that accepts it, with its encoding; songs go plain', async () => {
  writeEncodedFiles();
  const zlib = require('node:zlib');
  const tags = new Set();
  for (const [accept, encoding] of [['br, gzip', 'br'], ['gzip, deflate', 'gzip'], ['*', 'br'],
    ['gzip;q=0, br;q=0', undefined], ['', undefined], ['identity', undefined]]) {
    const r = await getBytes('/app.js', { 'Accept-Encoding': accept });
    assert.equal(r.status, 200, accept);
    assert.equal(r.headers['content-encoding'], encoding, accept);
    assert.equal(r.headers.vary, 'Accept-Encoding', accept);
    assert.equal(Number(r.headers['content-length']), r.body.length, accept);
    const plain = encoding === 'br' ? zlib.brotliDecompressSync(r.body) : encoding === 'gzip' ? zlib.gunzipSync(r.body) : r.body;
    assert.deepEqual(plain, script, accept);
    tags.add(r.headers.etag);
  }
  assert.equal(tags.size, 3, 'each encoding its own tag');
  const br = await getBytes('/app.js', { 'Accept-Encoding': 'br' });
  assert.equal((await getBytes('/app.js', { 'Accept-Encoding': 'br', 'If-None-Match': br.headers.etag })).status, 304);
  const old = await getBytes('/list.json', { 'Accept-Encoding': 'gzip' });
  assert.equal(old.headers['content-encoding'], undefined, 'a copy older than its file is not sent');
  assert.equal(old.body.toString(), '{"new": true}');
  const ogg = await getBytes('/assets/song.ogg', { 'Accept-Encoding': 'br, gzip' });
  assert.equal(ogg.headers['content-encoding'], undefined);
  assert.equal(ogg.headers['accept-ranges'], 'bytes');
  assert.deepEqual(ogg.body, song);
});

test('a byte range of a song is answered 206, one it cannot give 416, several or another unit whole', async () => {
  writeEncodedFiles();
  const { etag } = (await getBytes('/assets/song.ogg')).headers;
  for (const [range, status, from, to, extra] of [
    ['bytes=0-99', 206, 0, 99], ['bytes=900-', 206, 900, 999], ['bytes=-10', 206, 990, 999],
    ['bytes=990-5000', 206, 990, 999], ['bytes=1000-', 416], ['bytes=5-2', 416], ['bytes=-0', 416],
    ['bytes=0-1,5-6', 200, 0, 999], ['items=0-1', 200, 0, 999],
    ['bytes=100-', 200, 0, 999, { 'If-Range': '"another"' }], ['bytes=100-', 206, 100, 999, { 'If-Range': etag }],
  ]) {
    const r = await getBytes('/assets/song.ogg', { Range: range, ...extra });
    assert.equal(r.status, status, range);
    if (status === 416) {
      assert.equal(r.headers['content-range'], 'bytes */1000', range);
      continue;
    }
    assert.deepEqual(r.body, song.subarray(from, to + 1), range);
    assert.equal(Number(r.headers['content-length']), to - from + 1, range);
    assert.equal(r.headers['content-range'], status === 206 ? `bytes ${from}-${to}/1000` : undefined, range);
  }
});
