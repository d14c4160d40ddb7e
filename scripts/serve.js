#!/usr/bin/env node
// Serves the web build's site (build-web/site/, only what the page needs)
// over HTTP for a browser on this machine, or with --host for a phone on the
// same network:
//
//   node scripts/serve.js [--dir DIR] [--port N] [--host [ADDRESS]]
//
// It binds 127.0.0.1:8080 unless told otherwise (--port 0 takes a free
// port), sends .wasm as application/wasm, and serves nothing outside its
// folder: every file, a folder's index.html too, is checked by its real
// path. A build folder named as DIR is served by its site/ folder. A file
// that cannot be read answers that request (404 or 500) and the server goes
// on. The build's brotli or gzip copy of a file goes to a browser that
// accepts it; songs go plain, and a byte range of one (a download taken up
// where it stopped) is answered 206. The first line it prints is the address.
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
  '.webmanifest': 'application/manifest+json',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.ttf': 'font/ttf',
  '.ogg': 'audio/ogg',
  '.tsv': 'text/tab-separated-values; charset=utf-8',
};

// Whether a real path lies within root.
function within(root, real) {
  return real === root || real.startsWith(root + path.sep);
}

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
  if (!within(root, file)) return null;
  return realInside(root, file);
}

// A file's real path when it lies within root, the path itself when it is
// missing (a 404 later), or null when it leads outside.
function realInside(root, file) {
  let real;
  try {
    real = fs.realpathSync(file);
  } catch (e) {
    return file;
  }
  return within(root, real) ? real : null;
}

// The policy the page runs under: its scripts and its program from its own
// origin only (compiling WebAssembly needs 'wasm-unsafe-eval'), no inline
// script, its one inline style sheet, and never shown inside another site's
// frame.
const CONTENT_SECURITY_POLICY = [
  "default-src 'self'", "script-src 'self' 'wasm-unsafe-eval'", "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob:", "font-src 'self'", "connect-src 'self'", "media-src 'self' blob:",
  "worker-src 'self'", "manifest-src 'self'", "object-src 'none'", "base-uri 'none'",
  "form-action 'none'", "frame-ancestors 'none'",
].join('; ');

// The headers every answer carries, errors and 304s included.
const COMMON_HEADERS = {
  'X-Content-Type-Options': 'nosniff',
  'Content-Security-Policy': CONTENT_SECURITY_POLICY,
  'X-Frame-Options': 'DENY',
  'Referrer-Policy': 'no-referrer',
};

// Answers a request with a status and a short text.
function answer(res, status, text, headers = {}) {
  if (res.headersSent) {
    res.destroy();
    return;
  }
  res.writeHead(status, { ...COMMON_HEADERS, 'Content-Type': 'text/plain; charset=utf-8', ...headers });
  res.end(text);
}

// Whether an If-None-Match header names the tag: "*", or a list of tags
// compared weakly (W/"x" matches "x"), as HTTP says for GET and HEAD.
function tagMatches(header, etag) {
  if (!header) return false;
  if (header.trim() === '*') return true;
  const bare = (t) => t.trim().replace(/^W\//, '');
  return header.split(',').some((t) => bare(t) === bare(etag));
}

// The files that have compressed copies beside them (FILE.br, FILE.gz,
// written by the build's web/compress.js), and the encodings, best first.
const COMPRESSIBLE = new Set(['.wasm', '.js', '.svg', '.json', '.webmanifest', '.html', '.tsv', '.txt']);
const ENCODINGS = [{ name: 'br', ext: '.br' }, { name: 'gzip', ext: '.gz' }];

// The encodings an Accept-Encoding header accepts (q above 0).
function accepted(header) {
  const names = new Set();
  for (const part of (header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';');
    const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
    if (name && !(q && Number(q.slice(2)) === 0)) names.add(name);
  }
  return names;
}

// The compressed copy of a file to send for a request, or null: one the
// browser accepts, inside root, a regular file, and not older than the file.
function encodedCopy(root, req, file, st) {
  if (!COMPRESSIBLE.has(path.extname(file).toLowerCase()) || req.headers.range) return null;
  const names = accepted(req.headers['accept-encoding']);
  for (const e of ENCODINGS) {
    if (!names.has(e.name) && !names.has('*')) continue;
    const copy = realInside(root, file + e.ext);
    if (copy === null) continue;
    let cst;
    try {
      cst = fs.statSync(copy);
    } catch (err) {
      continue;
    }
    if (cst.isFile() && cst.mtimeMs >= st.mtimeMs) return { file: copy, st: cst, encoding: e.name };
  }
  return null;
}

// The one byte range a Range header asks of a file of size bytes: {start,
// end} (inclusive), 'unsatisfiable', or null to send the whole file (no
// header, another unit, or several ranges, which HTTP lets a server answer
// whole).
function byteRange(header, size) {
  const m = /^bytes=(\d*)-(\d*)$/.exec((header || '').trim());
  if (!m || (m[1] === '' && m[2] === '')) return null;
  let start, end;
  if (m[1] === '') {
    const last = Number(m[2]);
    if (last === 0) return 'unsatisfiable';
    start = Math.max(0, size - last);
    end = size - 1;
  } else {
    start = Number(m[1]);
    end = m[2] === '' ? size - 1 : Math.min(Number(m[2]), size - 1);
  }
  if (start >= size || start > end) return 'unsatisfiable';
  return { start, end };
}

// Sends a file that has been found and checked, by an opened descriptor so
// that a file removed or made unreadable since is an error for this request
// only: 404 when it has gone, 500 for anything else. A compressed copy goes
// to a browser that accepts it (with its Content-Encoding; Vary on every
// answer of a file that has copies); a Range of the plain file is answered
// 206 (or 416), unless If-Range names another version.
function sendFile(root, req, res, file, st) {
  const tag = `${st.size.toString(16)}-${Math.floor(st.mtimeMs).toString(16)}`;
  const copy = encodedCopy(root, req, file, st);
  const etag = copy ? `"${tag}-${copy.encoding}"` : `"${tag}"`;
  const headers = {
    ...COMMON_HEADERS,
    ETag: etag,
    'Content-Type': TYPES[path.extname(file).toLowerCase()] || 'application/octet-stream',
    'Cache-Control': 'no-cache',
  };
  if (COMPRESSIBLE.has(path.extname(file).toLowerCase())) headers.Vary = 'Accept-Encoding';
  else headers['Accept-Ranges'] = 'bytes';
  // A file asked for again (a song fetched anew) is answered from the
  // browser's cache when it has not changed.
  if (tagMatches(req.headers['if-none-match'], etag)) {
    delete headers['Content-Type'];
    res.writeHead(304, headers).end();
    return;
  }
  let status = 200, size = st.size, range = null;
  if (copy) {
    headers['Content-Encoding'] = copy.encoding;
    size = copy.st.size;
  } else if (!COMPRESSIBLE.has(path.extname(file).toLowerCase())) {
    const ifRange = req.headers['if-range'];
    range = ifRange && ifRange.trim() !== etag ? null : byteRange(req.headers.range, st.size);
    if (range === 'unsatisfiable') {
      answer(res, 416, 'range not satisfiable\n', { 'Content-Range': `bytes */${st.size}` });
      return;
    }
    if (range) {
      status = 206;
      headers['Content-Range'] = `bytes ${range.start}-${range.end}/${st.size}`;
      size = range.end - range.start + 1;
    }
  }
  headers['Content-Length'] = size;
  const stream = fs.createReadStream(copy ? copy.file : file, range ?? {});
  stream.on('error', (err) => {
    answer(res, err.code === 'ENOENT' ? 404 : 500, err.code === 'ENOENT' ? 'not found\n' : 'cannot read\n');
  });
  stream.on('open', () => {
    res.writeHead(status, headers);
    if (req.method === 'HEAD') {
      stream.destroy();
      res.end();
    } else {
      stream.pipe(res);
    }
  });
  res.on('close', () => stream.destroy());
}

// A request handler serving the files under root.
function handler(root) {
  root = fs.realpathSync(root);
  return (req, res) => {
    try {
      serveRequest(req, res);
    } catch (e) {
      answer(res, 500, 'cannot read\n');
    }
  };
  // Answers one request.
  function serveRequest(req, res) {
    if (req.method !== 'GET' && req.method !== 'HEAD') {
      answer(res, 405, 'method not allowed\n', { Allow: 'GET, HEAD' });
      return;
    }
    let file = resolveInside(root, req.url);
    if (file === null) {
      answer(res, 403, 'forbidden\n');
      return;
    }
    fs.stat(file, (err, st) => {
      if (!err && st.isDirectory()) {
        // A folder's index passes the same check as any other file.
        file = realInside(root, path.join(file, 'index.html'));
        if (file === null) {
          answer(res, 403, 'forbidden\n');
          return;
        }
        fs.stat(file, (err2, st2) => found(err2, st2));
        return;
      }
      found(err, st);
    });
    // Sends the file once it is known to be a regular file.
    function found(err, st) {
      if (err || !st.isFile()) answer(res, 404, 'not found\n');
      else sendFile(root, req, res, file, st);
    }
  }
}

// The folder to serve for DIR: a build folder (with CMakeCache.txt) is
// served by its site/ folder, never whole.
function siteOf(dir) {
  if (fs.existsSync(path.join(dir, 'CMakeCache.txt'))) return path.join(dir, 'site');
  return dir;
}

// Starts serving; resolves to the server once it listens.
function serve({ dir, port = 8080, host = '127.0.0.1' }) {
  const server = http.createServer(handler(siteOf(dir)));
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
  const opts = { dir: path.join(__dirname, '..', 'build-web', 'site'), port: 8080, host: '127.0.0.1' };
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
  if (!fs.existsSync(path.join(siteOf(opts.dir), 'index.html'))) {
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

module.exports = { serve, resolveInside, tagMatches, byteRange, accepted, CONTENT_SECURITY_POLICY };
if (require.main === module) main(process.argv.slice(2)).catch((e) => {
  console.error(`serve: ${e.message}`);
  process.exit(1);
});
