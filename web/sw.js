// Keeps the build for offline play. It is registered once the game runs, and fills its cache
// from the browser's own copies of what the page fetched (no second download); then every file
// the page fetches from its own folder is cached, the network is asked first (a new build shows
// at once, confirmed by its validator without a download when nothing changed), and the cache
// answers when it fails.
const CACHE = 'blazerun';
const SHELL = ['./', 'index.html', 'blazerun.js', 'blazerun.wasm', 'blazerun.data', 'manifest.webmanifest', 'icon.svg'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE)
    .then((c) => c.addAll(SHELL.map((u) => new Request(u, { cache: 'force-cache' }))))
    .then(() => self.skipWaiting()));
});
self.addEventListener('activate', (e) => { e.waitUntil(self.clients.claim()); });
self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  if (e.request.method !== 'GET' || url.origin !== self.location.origin) return;
  e.respondWith(
    fetch(e.request)
      .then((r) => {
        if (r.ok) {
          const copy = r.clone();
          caches.open(CACHE).then((c) => c.put(e.request, copy));
        }
        return r;
      })
      .catch(() => caches.match(e.request, { ignoreSearch: true }).then((r) => r || Promise.reject(new Error('offline')))),
  );
});
