// sw.js — the page's service worker: it keeps a copy of the page's files, so that after the
// first visit the saver also runs with no network. Each request goes to the network first
// (so a new build is seen at once) and the copy is refreshed with the answer; with no network,
// or no server, the copy answers. Files fetched later (whatever the page loads when it needs
// it) are kept the same way once they have been fetched.
'use strict';

const kCache = 'zandrel-page';
// What the page needs to run, fetched at installation.
// The fonts file too, which a run fetches only when it first needs text: offline, the password
// prompt needs it all the same.
// The page is one file, its style sheet and scripts put into it (cmake/web_page.cmake).
const kPageFiles = ['./', 'index.html', 'zandrel.wasm', 'zandrel-fonts.bin', 'icon.png',
                    'share.png'];

self.addEventListener('install', (ev) => {
  ev.waitUntil((async () => {
    const cache = await caches.open(kCache);
    // One file that cannot be fetched leaves the others kept.
    await Promise.all(kPageFiles.map((f) => cache.add(f).catch(() => {})));
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (ev) => ev.waitUntil(self.clients.claim()));

function withoutQuery(url) {
  const u = new URL(url);
  u.search = '';
  u.hash = '';
  return u.href;
}

self.addEventListener('fetch', (ev) => {
  const req = ev.request;
  if (req.method !== 'GET' || new URL(req.url).origin !== self.location.origin) return;
  ev.respondWith((async () => {
    const cache = await caches.open(kCache);
    try {
      const res = await fetch(req);
      // Kept beside the answer, which goes to the page at once (a stream to compile), under
      // the file's address without its query, so that one copy a file is kept.
      if (res.ok) ev.waitUntil(cache.put(withoutQuery(req.url), res.clone()));
      return res;
    } catch (e) {
      // No network: the kept copy, whatever the query (?cmd=/s, ?idle=5 and the like).
      const kept = await cache.match(req, { ignoreSearch: true });
      if (kept) return kept;
      throw e;
    }
  })());
});
