// Rinjapel's service worker: the app offline. The shell (page, program, art,
// fonts, icons, lists) is kept on install; each song is kept the first time
// it comes whole. Everything lives in one cache named by this build's
// version, a hash of every file it serves, so a new build fills a cache of
// its own and, once it takes over, deletes the old one: the files of two
// builds are never served together.
//
// web/manifest.js writes the version and the shell's list into the copy in
// the build folder.
'use strict';

const VERSION = '@VERSION@';
const SHELL = ['@SHELL@'];
const CACHE = `rinjapel-${VERSION}`;

// Install: the whole shell, fetched past the browser's HTTP cache, or nothing.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(SHELL.map((url) => new Request(url, { cache: 'reload' })))));
});

// Activate: every other build's cache goes; the open pages are ours.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('rinjapel-') && name !== CACHE) await caches.delete(name);
    await self.clients.claim();
  })());
});

// A page that finds this build waiting lets it take over before it loads anything.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

// The size of each song as the build lists it, by its URL's path.
let songSizes = null;
async function songSize(cache, url) {
  if (!songSizes) {
    const list = await cache.match('assets.json');
    if (!list) return -1;
    songSizes = new Map((await list.json()).songs.map((s) =>
      [new URL(`assets/${s.file}`, self.registration.scope).pathname, s.bytes]));
  }
  return songSizes.get(new URL(url).pathname) ?? -1;
}

// Keeps a song once it has come whole: as many bytes as the server announced
// and the build listed. A cut or broken download is never kept.
async function keepSong(cache, url, response) {
  try {
    const bytes = await response.arrayBuffer();
    const announced = Number(response.headers.get('Content-Length') ?? bytes.byteLength);
    if (bytes.byteLength !== announced || bytes.byteLength !== await songSize(cache, url)) return;
    if (self.registration.active !== self.serviceWorker) return; // a newer build took over meanwhile
    await cache.put(url, new Response(bytes, {
      headers: { 'Content-Type': 'audio/ogg', 'Content-Length': String(bytes.byteLength) },
    }));
  } catch (e) {
    // the download broke off: nothing kept
  }
}

// A song: from the cache, else from the network (revalidated, so never an
// older build's file from the HTTP cache), kept when it is whole.
async function song(event) {
  const cache = await caches.open(CACHE);
  const url = event.request.url.split('?')[0];
  const kept = await cache.match(url);
  if (kept) return kept;
  const response = await fetch(new Request(event.request, { cache: 'no-cache' }));
  if (response.status === 200) event.waitUntil(keepSong(cache, url, response.clone()));
  return response;
}

// Anything else: this build's copy, the page for any query of its address,
// else the network.
async function shellFile(request) {
  const cache = await caches.open(CACHE);
  const kept = await cache.match(request, { ignoreSearch: true }) ??
    (request.mode === 'navigate' ? await cache.match('./') : undefined);
  return kept ?? fetch(request);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin) return;
  if (url.pathname === new URL(self.location.href).pathname) return; // the newest build's worker, from the network
  if (/\/assets\/songs\/[^/]+\.ogg$/.test(url.pathname)) event.respondWith(song(event));
  else event.respondWith(shellFile(event.request));
});
