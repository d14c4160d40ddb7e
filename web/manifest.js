#!/usr/bin/env node
// Writes assets.json, what the page loads from, for the assets laid out in
// a web build: the art and font files, the catalogue, and each song with
// the timing file of its sung words, its length (samples and rate, from its Ogg Vorbis headers and last page),
// so that a song's player knows its length before the song is fetched, and
// its size in bytes and SHA-256, so that a cut download, or another
// build's file, is told from this build's.
//
// With --worker it writes the service worker instead, from its template
// (and version.txt, the version alone):
// the files to keep on install (the app's shell: the page, the program, the
// art, the fonts, the icons, the lists and the notice), each with its SHA-256, checked
// when the worker installs, and the cache's version, a hash of every file
// served, songs included (assets.json lists each song's SHA-256).
//
//   node web/manifest.js BUILD_DIR
//   node web/manifest.js BUILD_DIR --worker TEMPLATE
'use strict';

const fs = require('fs');
const path = require('path');
const crypto = require('crypto');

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
    // The art the first screen draws (web/first-screen-art.json), which a
    // first visit fetches beside the program.
    first: JSON.parse(fs.readFileSync(path.join(__dirname, 'first-screen-art.json'), 'utf8'))
      .filter((f) => fs.existsSync(path.join(assets, f))),
    catalogue: 'songs/catalogue.tsv',
    songs: list('songs', '.ogg').sort((a, b) => songNumber(a) - songNumber(b))
      .map((f) => ({ file: f, ...vorbisLength(path.join(assets, f)), ...facts(path.join(assets, f)),
        ...songWords(assets, f) })),
  };
  writeIfChanged(path.join(dir, 'assets.json'), JSON.stringify(manifest, null, 1) + '\n');
}

// The timing of a song's sung words, beside its sound (sound_N.words),
// fetched with the catalogue as the song's page data.
function songWords(assets, song) {
  const words = song.replace(/\.ogg$/, '.words');
  return fs.existsSync(path.join(assets, words)) ? { words } : {};
}

// A file's size and SHA-256 (hex), by which a service worker tells this
// build's file from any other.
function facts(file) {
  const bytes = fs.readFileSync(file);
  return { bytes: bytes.length, sha256: crypto.createHash('sha256').update(bytes).digest('hex') };
}

// Writes a file only when its text changes, so that what depends on it is
// not remade.
function writeIfChanged(file, text) {
  if (!fs.existsSync(file) || fs.readFileSync(file, 'utf8') !== text) fs.writeFileSync(file, text);
}

// The service worker: the shell's files and the hash of everything served
// put into the template's two placeholders.
function writeWorker(dir, template) {
  const list = JSON.parse(fs.readFileSync(path.join(dir, 'assets.json'), 'utf8'));
  const icons = fs.readdirSync(path.join(dir, 'assets', 'icon')).filter((f) => !/\.(br|gz)$/.test(f)).sort()
    .map((f) => `assets/icon/${f}`);
  const files = ['index.html', 'rinjapel-web.js', 'a11y.js', 'rinjapel.js', 'rinjapel.wasm',
    'app.webmanifest', 'assets.json', ...icons, ...list.art.map((f) => `assets/${f}`),
    ...list.fonts.map((f) => `assets/${f.file}`), `assets/${list.catalogue}`, 'assets/NOTICE.txt',
    ...list.songs.filter((s) => s.words).map((s) => `assets/${s.words}`)];
  const shell = files.map((f) => ({ url: f, sha256: facts(path.join(dir, f)).sha256 }));
  const hash = crypto.createHash('sha256'); // assets.json holds each song's hash
  for (const f of shell) hash.update(`${f.url}\0${f.sha256}\0`);
  const text = fs.readFileSync(template, 'utf8')
    .replace("'@VERSION@'", JSON.stringify(hash.digest('hex').slice(0, 16)))
    .replace("['@SHELL@']", JSON.stringify([{ url: './', sha256: shell[0].sha256 }, ...shell], null, 1));
  writeIfChanged(path.join(dir, 'service-worker.js'), text);
  // The version alone, read by the page to register the worker under it.
  writeIfChanged(path.join(dir, 'version.txt'), `${JSON.parse(text.match(/const VERSION = ("[^"]+")/)[1])}\n`);
}

if (process.argv[3] === '--worker') writeWorker(process.argv[2], process.argv[4]);
else main(process.argv[2]);
