#!/usr/bin/env node
// Writes a gzip and a brotli copy beside every file of a web build's site
// that compresses (the program, the scripts, the art, the lists, the page and
// the web app manifest): FILE.gz and FILE.br, for a server that sends them
// to a browser that accepts them (scripts/serve.js, or nginx's gzip_static
// and brotli_static). Songs, fonts and pictures are compressed already and
// get none. A copy newer than its file is kept; one that would not be
// smaller than the file is not written (and an older one removed).
//
//   node web/compress.js SITE_DIR [STAMP]
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const COMPRESSED = new Set(['.wasm', '.js', '.svg', '.json', '.webmanifest', '.html', '.tsv', '.txt']);
const ENCODINGS = [
  { ext: '.br', make: (b) => zlib.brotliCompressSync(b, { params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: b.length } }) },
  { ext: '.gz', make: (b) => zlib.gzipSync(b, { level: 9 }) },
];

// Every file under dir, its path.
function walk(dir) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? walk(p) : e.isFile() ? [p] : [];
  });
}

function main(site, stamp) {
  for (const file of walk(site)) {
    if (!COMPRESSED.has(path.extname(file).toLowerCase())) continue;
    const st = fs.statSync(file);
    let bytes = null;
    for (const { ext, make } of ENCODINGS) {
      const copy = file + ext;
      if (fs.existsSync(copy) && fs.statSync(copy).mtimeMs >= st.mtimeMs) continue;
      bytes ??= fs.readFileSync(file);
      const packed = make(bytes);
      if (packed.length < bytes.length) fs.writeFileSync(copy, packed);
      else fs.rmSync(copy, { force: true });
    }
  }
  if (stamp) fs.writeFileSync(stamp, '');
}

main(process.argv[2], process.argv[3]);
