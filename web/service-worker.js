// Rinjapel's service worker: the app offline. The shell (page, program, art,
// fonts, icons, lists) is kept on install, each file checked against this
// build's list; each song is streamed to the page as it comes and kept the
// first time it has come whole (one cut off is kept in part, and taken up
// from there by Range; one the page leaves ends at once). A build's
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
// Songs that came in part (a download left or broken off), to be taken up
// from where they stopped: a cache of their own per build.
const PARTS_PREFIX = 'rinjapel.parts-';
const PARTS = PARTS_PREFIX + VERSION;

// The hex SHA-256 of some bytes.
async function sha256(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return Array.from(digest, (b) => b.toString(16).padStart(2, '0')).join('');
}

// Install: the whole shell, each file as this build lists it, or nothing: a
// file that does not match (a server or a proxy still serving an older one)
// fails the install and the build running stays. The files are asked of the
// browser's HTTP cache, revalidated with the server (the page fetched them a
// moment ago: the server answers "not modified", nothing comes twice). The
// shell's files are then served from the cache by the browser itself,
// without waking this worker.
self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const asked = new Map(); // the page's address is index.html: asked for once
    const ask = (url) => {
      const key = url === './' ? 'index.html' : url;
      if (!asked.has(key)) asked.set(key, fetch(new Request(key, { cache: 'no-cache' })));
      return asked.get(key).then((r) => r.clone());
    };
    const files = await Promise.all(SHELL.map(async (f) => {
      const response = await ask(f.url);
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
  for (const name of await caches.keys()) {
    const prefix = [PREFIX, PARTS_PREFIX].find((p) => name.startsWith(p));
    if (prefix && !builds.has(name.slice(prefix.length))) await caches.delete(name);
  }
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
  if (event.data?.abort) downloads.get(event.data.abort)?.abort(); // the page left that song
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
  if (bytes.byteLength !== announced) return null;
  return (await listed(cacheName, url, bytes)) ? bytes : null;
}

// Whether bytes are a song's file as a build lists it.
async function listed(cacheName, url, bytes) {
  const facts = await songFacts(cacheName, url);
  if (!facts || bytes.byteLength !== facts.bytes) return false;
  return (await sha256(bytes)) === facts.sha256;
}

function songResponse(bytes) {
  return new Response(bytes, { headers: { 'Content-Type': 'audio/ogg', 'Content-Length': String(bytes.byteLength) } });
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

// The songs being fetched from the network, by URL: the page that wants
// another song aborts them (its request's signal, or a message).
const downloads = new Map();

// What comes of a song, gathered as it comes: copied into one buffer of the
// size announced, each part let go at once (the page has its own copy), so
// that the worker holds the song once; where no size was announced, or more
// comes, the parts are kept and joined at the end.
function gathered(had, announced) {
  let whole = announced > 0 ? new Uint8Array(had.byteLength + announced) : null;
  let at = 0;
  const parts = [];
  const add = (part) => {
    if (whole && at + part.byteLength <= whole.byteLength) {
      whole.set(part, at);
      at += part.byteLength;
      return;
    }
    if (whole) parts.push(whole.subarray(0, at));
    whole = null;
    parts.push(part);
  };
  add(had);
  const bytes = () => {
    if (whole) return whole.subarray(0, at);
    const out = new Uint8Array(parts.reduce((n, c) => n + c.byteLength, 0));
    let to = 0;
    for (const c of parts) {
      out.set(c, to);
      to += c.byteLength;
    }
    return out;
  };
  return { add, bytes };
}

// A song, for the build the page runs (named in its query; this one when
// not): from the cache, else from the network (revalidated, so never an
// older build's file from the HTTP cache), whole. It streams to the page as
// it comes, and is kept once it has come whole and as listed; one that
// breaks off, or that the page leaves, is kept in part and taken up from
// there (HTTP Range) the next time. A download that came after a newer build
// took over is kept nowhere. The page's own Range, if any, is not passed on:
// the page skips what it has.
async function song(event, settled) {
  const url = event.request.url.split('?')[0];
  const build = new URL(event.request.url).searchParams.get('v') || VERSION;
  if (build !== VERSION) return settled(olderBuildSong(build, url));
  const cache = await caches.open(CACHE);
  const kept = await cache.match(url);
  if (kept) return settled(kept);
  // The cache of parts is made only when a part is kept.
  const parts = { match: async (u) => ((await caches.has(PARTS)) ? (await caches.open(PARTS)).match(u) : undefined),
    put: async (u, r) => (await caches.open(PARTS)).put(u, r),
    async delete(u) { // and the cache with its last part
      if (!(await caches.has(PARTS))) return;
      const c = await caches.open(PARTS);
      await c.delete(u);
      if (!(await c.keys()).length) await caches.delete(PARTS);
    } };
  const part = await parts.match(url);
  let had = part ? new Uint8Array(await part.arrayBuffer()) : new Uint8Array(0);
  downloads.get(url)?.abort();
  const abort = new AbortController();
  downloads.set(url, abort);
  event.request.signal?.addEventListener('abort', () => abort.abort());
  let response;
  try {
    response = await fetch(url, {
      cache: 'no-cache', signal: abort.signal, headers: had.length ? { Range: `bytes=${had.length}-` } : {},
    });
  } catch (e) {
    downloads.delete(url);
    settled();
    throw e;
  }
  if (had.length && response.status === 200) had = new Uint8Array(0); // the server sent it whole
  const from = had.length && response.status === 206 && response.headers.get('Content-Range');
  if (!response.ok || (had.length && !from?.startsWith(`bytes ${had.length}-`))) {
    if (had.length) await parts.delete(url); // not the rest of what was kept: begun again next time
    downloads.delete(url);
    return settled(response);
  }
  const length = Number(response.headers.get('Content-Length'));
  const came = gathered(had, length);
  const reader = response.body.getReader();
  // Keeps what came: whole (also when it was left or broke off after its
  // last byte, before its end was read), or in part to be taken up later.
  let finished = false;
  const finish = async (whole) => {
    if (finished) return;
    finished = true;
    if (downloads.get(url) === abort) downloads.delete(url);
    try {
      const bytes = came.bytes();
      if (self.registration.active !== self.serviceWorker) return;
      if (await listed(CACHE, url, bytes)) {
        await cache.put(url, songResponse(bytes));
        await parts.delete(url);
      } else if (!whole && bytes.byteLength) {
        await parts.put(url, new Response(bytes));
      }
    } finally {
      settled();
    }
  };
  const body = new ReadableStream({
    start(controller) {
      if (had.length) controller.enqueue(had);
    },
    async pull(controller) {
      try {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          await finish(true);
          return;
        }
        came.add(value);
        controller.enqueue(value);
      } catch (e) {
        controller.error(e);
        await finish(false);
      }
    },
    cancel() {
      abort.abort(); // the page has gone from it: so does the download
      return finish(false);
    },
  });
  const headers = { 'Content-Type': 'audio/ogg' };
  if (length) headers['Content-Length'] = String(had.length + length);
  return new Response(body, { status: 200, headers });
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
  if (url.pathname === new URL('version.txt', self.registration.scope).pathname) return; // and its version
  if (/\/assets\/songs\/[^/]+\.ogg$/.test(url.pathname)) {
    // The worker lives until what came of the song is kept.
    let settled;
    event.waitUntil(new Promise((resolve) => { settled = resolve; }));
    event.respondWith(song(event, (r) => { settled(); return r; }));
  } else {
    event.respondWith(shellFile(event.request));
  }
});
