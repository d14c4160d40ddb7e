#!/usr/bin/env node
// Writes assets.json, what the page loads from, for the assets laid out in
// a web build: the art and font files, the catalogue, and each song with
// its length (samples and rate, from its Ogg Vorbis headers and last page),
// so that a song's player knows its length before the song is fetched.
//
//   node web/manifest.js BUILD_DIR
'use strict';

const fs = require('fs');
const path = require('path');

// The sample count and rate of an Ogg Vorbis file: the rate from the
// identification header, the count from the last page's granule position.
function vorbisLength(file) {
  const b = fs.readFileSync(file);
  const id = b.indexOf(Buffer.from('\x01vorbis', 'latin1'));
  const last = b.lastIndexOf(Buffer.from('OggS', 'latin1'));
  if (id < 0 || last < 0 || last + 14 > b.length || id + 16 > b.length)
    throw new Error(`${file}: not an Ogg Vorbis file`);
  return { samples: Number(b.readBigInt64LE(last + 6)), rate: b.readUInt32LE(id + 12) };
}

function main(dir) {
  const assets = path.join(dir, 'assets');
  const list = (sub, ext) => fs.readdirSync(path.join(assets, sub)).filter((f) => f.endsWith(ext)).sort()
    .map((f) => `${sub}/${f}`);
  const songNumber = (f) => Number(f.match(/(\d+)\.ogg$/)[1]);
  const manifest = {
    art: list('art', '.svg'),
    fonts: list('fonts', '.woff2').map((f) => ({ family: 'rj-' + path.basename(f, '.woff2'), file: f })),
    catalogue: 'songs/catalogue.tsv',
    songs: list('songs', '.ogg').sort((a, b) => songNumber(a) - songNumber(b))
      .map((f) => ({ file: f, ...vorbisLength(path.join(assets, f)) })),
  };
  const out = path.join(dir, 'assets.json');
  const text = JSON.stringify(manifest, null, 1) + '\n';
  if (!fs.existsSync(out) || fs.readFileSync(out, 'utf8') !== text) fs.writeFileSync(out, text);
}

main(process.argv[2]);
