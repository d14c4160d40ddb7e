// Rinjapel's service worker: the app offline. The shell (page, program, art,
// fonts, icons, lists) is kept on install, each file checked against this
// build's list; each song is kept the first time it comes whole. A build's
// files live in one cache named by its version, a hash of every file it
// serves, so a new build fills a cache of its own. A page is only ever served
// the files of the build it runs: a page still running an older build when
// this one took over (another tab) is served from that build's cache, which
// is kept until no open page runs it.
//
// web/manifest.js writes the version and the shell's list (each file's
// SHA-256) into the copy in the build folder.
'use strict';

const VERSION = '@VERSION@';
const SHELL = ['@SHELL@'];
const PREFIX = 'rinjapel-';
const CACHE = PREFIX + VERSION;

// The hex SHA-256 of some bytes.
async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Install: the whole shell, fetched past the browser's HTTP cache, each file
// as this build lists it, or nothing: a file that does not match (a server or
// a proxy still serving an older one) fails the install and the build
// running stays. The shell's files are then served from the cache by the
// browser itself, without waking this worker.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const files = await Promise.all(SHELL.map(async (f) => {
      const response = await fetch(new Request(f.url, { cache: 'reload' }));
      const bytes = await response.clone().arrayBuffer();
      if (!response.ok || (await sha256(bytes)) !== f.sha256)
        throw new Error(`${f.url}: not this build's file (${response.status}, ${bytes.byteLength} bytes)`);
      return [f.url, response];
    }));
    const cache = await caches.open(CACHE);
    try {
      for (const [url, response] of files) await cache.put(url, response);
    } catch (e) {
      await caches.delete(CACHE);
      throw e;
    }
  })());
  if (!event.addRoutes) return; // the fetch handler below serves them as well
  const paths = SHELL.filter((f) => f.url !== './').map((f) => new URL(f.url, self.registration.scope).pathname);
  event.waitUntil(event.addRoutes({
    condition: { or: paths.map((pathname) => ({ urlPattern: new URLPattern({ pathname, search: '' }) })) },
    source: { cacheName: CACHE },
  }));
});

// The builds the open pages run, asked of each page, with this one and any
// newer one installing or waiting; null when a page does not answer (it may
// run any build).
async function buildsInUse() {
  const reg = self.registration;
  const builds = new Set([VERSION]);
  for (const w of [reg.installing, reg.waiting]) if (w) builds.add(new URL(w.scriptURL).searchParams.get('v'));
  for (const client of await self.clients.matchAll({ type: 'window', includeUncontrolled: true })) {
    const build = await new Promise((resolve) => {
      const channel = new MessageChannel();
      channel.port1.onmessage = (e) => resolve(e.data);
      setTimeout(() => resolve(null), 1000);
      client.postMessage('which-build', [channel.port2]);
    });
    if (build === null) return null;
    if (build) builds.add(build);
  }
  return builds;
}

// The active worker deletes the cache of every other build that no open page
// runs.
async function prune() {
  if (self.registration.active !== self.serviceWorker) return;
  const builds = await buildsInUse();
  if (!builds) return;
  for (const name of await caches.keys())
    if (name.startsWith(PREFIX) && !builds.has(name.slice(PREFIX.length))) await caches.delete(name);
}

// Activate: the caches no page needs go; the open pages are ours.
self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    await prune();
    await self.clients.claim();
  })());
});

// A page that finds this build waiting lets it take over before it loads
// anything; a page that starts has older builds' caches pruned, and is told
// when that is done.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
  if (event.data === 'started') event.waitUntil(prune().finally(() => event.ports[0]?.postMessage('pruned')));
});

// A song's size and SHA-256 as a build lists them, by its URL's path.
const songLists = new Map(); // cache name -> Map(path -> {bytes, sha256})
async function songFacts(cacheName, url) {
  if (!songLists.has(cacheName)) {
    const list = await (await caches.open(cacheName)).match('assets.json');
    if (!list) return null;
    songLists.set(cacheName, new Map((await list.json()).songs.map((s) =>
      [new URL(`assets/${s.file}`, self.registration.scope).pathname, s])));
  }
  return songLists.get(cacheName).get(new URL(url).pathname) ?? null;
}

// A song's bytes when they are that build's file: as many as announced, and
// the size and SHA-256 the build lists; else null.
async function asListed(cacheName, url, response) {
  const bytes = await response.arrayBuffer();
  const announced = Number(response.headers.get('Content-Length') ?? bytes.byteLength);
  const facts = await songFacts(cacheName, url);
  if (!facts || bytes.byteLength !== announced || bytes.byteLength !== facts.bytes) return null;
  return (await sha256(bytes)) === facts.sha256 ? bytes : null;
}

function songResponse(bytes) {
  return new Response(bytes, { headers: { 'Content-Type': 'audio/ogg', 'Content-Length': String(bytes.byteLength) } });
}

// Keeps a song once it has come whole and as listed; a cut or broken
// download is never kept, nor one that came after a newer build took over.
async function keepSong(cache, url, response) {
  try {
    const bytes = await asListed(CACHE, url, response);
    if (!bytes || self.registration.active !== self.serviceWorker) return;
    await cache.put(url, songResponse(bytes));
  } catch (e) {
    // the download broke off: nothing kept
  }
}

// A page still running an older build gets that build's song: from its
// cache, else the network's file when it is the very file that build lists
// (a song the two builds share). Anything else is gone (410): the page then
// starts again on this build.
async function olderBuildSong(build, url) {
  const name = PREFIX + build;
  const gone = new Response('', { status: 410, statusText: 'Gone: this build was replaced' });
  if (!(await caches.has(name))) return gone;
  const cache = await caches.open(name);
  const kept = await cache.match(url);
  if (kept) return kept;
  const bytes = await asListed(name, url, await fetch(url, { cache: 'no-cache' }));
  if (!bytes) return gone;
  await cache.put(url, songResponse(bytes));
  return songResponse(bytes);
}

// A song, for the build the page runs (named in its query; this one when
// not): from the cache, else from the network (revalidated, so never an
// older build's file from the HTTP cache), kept when it is whole.
async function song(event) {
  const url = event.request.url.split('?')[0];
  const build = new URL(event.request.url).searchParams.get('v') || VERSION;
  if (build !== VERSION) return olderBuildSong(build, url);
  const cache = await caches.open(CACHE);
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
