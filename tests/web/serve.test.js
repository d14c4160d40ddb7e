// The local server: what it sends, and that nothing outside its folder
// can be asked for, however the path is written.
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

test('a file asked again unchanged is answered 304', async () => {
  const first = await get('/index.html');
  const again = await get('/index.html', { 'If-None-Match': first.headers.etag });
  assert.equal(again.status, 304);
  assert.equal(again.body, '');
});

test('nothing outside its folder is served', async () => {
  for (const p of ['/../secret.txt', '/%2e%2e/secret.txt', '/assets/%2E%2E/%2e%2e/secret.txt',
    '/..%2fsecret.txt', '/assets/..%5c..%5csecret.txt', '/assets/link.txt', '/%00', '/%zz']) {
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
