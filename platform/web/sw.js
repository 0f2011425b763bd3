// The site's service worker: after one visit the magazine opens and plays with no
// network. The program's files are kept in a cache named after this version of the site
// (a digest of the files, written in when the site is built); when a visit finds a
// new version, its files are fetched into a new cache and the old cache is removed.
const VERSION = '@SITE_VERSION@';
const FILES = [@SITE_FILES@];
// The issue's own name for its caches (issue.txt's web-cache), so that another issue on
// the same site keeps its own.
const CACHE_PREFIX = '@SITE_CACHE@';
const CACHE = `${CACHE_PREFIX}-${VERSION}`;

self.addEventListener('install', (event) => {
  // Revalidated with the server, so a changed file is never taken from the browser's
  // ordinary cache. The folder's page is asked for by the folder's address, as the
  // visit that installs the worker has just loaded it (index.html by its own name
  // would be fetched a second time).
  const keep = (cache, f) => fetch(new Request(f === 'index.html' ? './' : f, { cache: 'no-cache' }))
    .then((response) => {
      if (!response.ok) throw new Error(`${f}: ${response.status}`);
      return cache.put(f, response);
    });
  event.waitUntil(caches.open(CACHE)
    .then((cache) => Promise.all(FILES.map((f) => keep(cache, f))))
    .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names.filter((n) => n.startsWith(`${CACHE_PREFIX}-`) && n !== CACHE).map((n) => caches.delete(n))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  const url = new URL(event.request.url);
  if (url.origin !== self.location.origin) return;
  // The folder's address is its index.html.
  const key = url.pathname.endsWith('/') ? new URL('index.html', url).href : url.href;
  // Kept files come from the cache; anything else (the web page, say) is
  // fetched and kept once it has been asked for.
  event.respondWith(caches.open(CACHE).then((cache) => cache.match(key, { ignoreSearch: true }).then((kept) =>
    kept || fetch(event.request).then((response) => {
      if (response.ok && response.type === 'basic') cache.put(key, response.clone());
      return response;
    }))));
});
