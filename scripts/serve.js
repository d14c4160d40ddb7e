#!/usr/bin/env node
// Serves the web build (build-web/) over HTTP for a browser on this machine,
// or with --host for a phone on the same network:
//
//   node scripts/serve.js [--dir DIR] [--port N] [--host [ADDRESS]]
//
// It binds 127.0.0.1:8080 unless told otherwise (--port 0 takes a free
// port), sends .wasm as application/wasm, and serves nothing outside its
// folder. The first line it prints is the address.
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.ogg': 'audio/ogg',
  '.tsv': 'text/tab-separated-values; charset=utf-8',
};

// The file a request's path names inside root, or null for anything that
// would lead outside it (.., encoded or not, a NUL, a symbolic link out).
function resolveInside(root, urlPath) {
  let decoded;
  try {
    decoded = decodeURIComponent(urlPath.split('?')[0].split('#')[0]);
  } catch (e) {
    return null;
  }
  if (decoded.includes('\0')) return null;
  const file = path.resolve(root, '.' + path.posix.normalize('/' + decoded));
  if (file !== root && !file.startsWith(root + path.sep)) return null;
  let real;
  try {
    real = fs.realpathSync(file);
  } catch (e) {
    return file; // missing: a 404 later
  }
  if (real !== root && !real.startsWith(root + path.sep)) return null;
  return real;
}

// A request handler serving the files under root.
function handler(root) {
  root = fs.realpathSync(root);
  return (req, res) => {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      res.writeHead(405, { Allow: 'GET, HEAD' }).end();
      return;
    }
    let file = resolveInside(root, req.url);
    if (file === null) {
      res.writeHead(403).end('forbidden\n');
      return;
    }
    fs.stat(file, (err, st) => {
      if (!err && st.isDirectory()) {
        file = path.join(file, 'index.html');
        st = fs.existsSync(file) ? fs.statSync(file) : null;
      }
      if (err || !st || !st.isFile()) {
        res.writeHead(404).end('not found\n');
        return;
      }
      // A file asked for again (a song fetched anew) is answered from the
      // browser's cache when it has not changed.
      const etag = `"${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}"`;
      if (req.headers['if-none-match'] === etag) {
        res.writeHead(304, { ETag: etag, 'Cache-Control': 'no-cache' }).end();
        return;
      }
      res.writeHead(200, {
        ETag: etag,
        'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
        'Content-Length': st.size,
        'Cache-Control': 'no-cache',
        'X-Content-Type-Options': 'nosniff',
      });
      if (req.method === 'HEAD') res.end();
      else fs.createReadStream(file).pipe(res);
    });
  };
}

// Starts serving; resolves to the server once it listens.
function serve({ dir, port = 8080, host = '127.0.0.1' }) {
  const server = http.createServer(handler(dir));
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, host, () => resolve(server));
  });
}

// The addresses a phone on the same network can open.
function lanAddresses() {
  return Object.values(os.networkInterfaces()).flat()
    .filter((a) => a && a.family === 'IPv4' && !a.internal).map((a) => a.address);
}

async function main(argv) {
  const opts = { dir: path.join(__dirname, '..', 'build-web'), port: 8080, host: '127.0.0.1' };
  for (let i = 0; i < argv.length; i++) {
    const a = argv[i];
    if (a === '--dir') opts.dir = argv[++i];
    else if (a === '--port') {
      opts.port = Number(argv[++i]);
      if (!Number.isInteger(opts.port) || opts.port < 0 || opts.port > 65535) {
        console.error('serve: --port takes a whole number from 0 to 65535');
        process.exit(2);
      }
    }
    else if (a === '--host') opts.host = argv[i + 1] && !argv[i + 1].startsWith('--') ? argv[++i] : '0.0.0.0';
    else {
      console.error(`serve: unknown argument ${a}\nusage: serve.js [--dir DIR] [--port N] [--host [ADDRESS]]`);
      process.exit(2);
    }
  }
  if (!fs.existsSync(path.join(opts.dir, 'index.html'))) {
    console.error(`serve: no web build in ${opts.dir} (build it with ./run --web)`);
    process.exit(1);
  }
  let server;
  try {
    server = await serve(opts);
  } catch (e) {
    if (e.code !== 'EADDRINUSE' && e.code !== 'EACCES') throw e;
    const why = e.code === 'EADDRINUSE' ? 'is taken (another server runs there)' : 'is not allowed';
    console.error(`serve: port ${opts.port} on ${opts.host} ${why}: give another, e.g. ./run --web --port ${opts.port === 8081 ? 8082 : 8081}`);
    process.exit(1);
  }
  const port = server.address().port;
  const shown = opts.host === '0.0.0.0' ? '127.0.0.1' : opts.host;
  console.log(`Rinjapel is at http://${shown}:${port}/`);
  if (opts.host === '0.0.0.0')
    for (const a of lanAddresses()) console.log(`  on this network: http://${a}:${port}/`);
}

module.exports = { serve, resolveInside };
if (require.main === module) main(process.argv.slice(2)).catch((e) => {
  console.error(`serve: ${e.message}`);
  process.exit(1);
});
