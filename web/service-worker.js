// Keeps the page's files, so that the page opens and plays again without the
// network. The build fills in the list of files and a version made from their
// contents: a new build is a new worker, which keeps the new files in a cache
// of its own and drops the old one once it takes over.
const version = '@PAGE_VERSION@';
const files = [@PAGE_FILES@];
const cacheName = 'ringsweep-' + version;

self.addEventListener('install', function(event) {
  event.waitUntil(caches.open(cacheName)
      .then(function(cache) {
        return cache.addAll(files.map(function(file) {
          return new Request(file, {cache: 'reload'});
        }));
      })
      .then(function() { return self.skipWaiting(); }));
});

self.addEventListener('activate', function(event) {
  event.waitUntil(caches.keys()
      .then(function(names) {
        return Promise.all(names.filter(function(name) { return name !== cacheName; })
                               .map(function(name) { return caches.delete(name); }));
      })
      .then(function() { return self.clients.claim(); }));
});

// Every answer must be asked for again: the browser keeps no copy of its own
// that it could take, without asking the worker, for the next build's files.
function askedForEachTime(response) {
  const headers = new Headers(response.headers);
  headers.set('Cache-Control', 'no-cache');
  return new Response(response.body,
                      {status: response.status, statusText: response.statusText, headers: headers});
}

// The server first, so that a page that reaches it always has the newest
// build's files, and past the browser's own cache, since the kept copy is
// the one that counts offline; the kept copy when the server is out of reach.
self.addEventListener('fetch', function(event) {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(fetch(request.url, {cache: 'no-store', credentials: 'same-origin'})
      .catch(function(failure) {
        return caches.open(cacheName)
            .then(function(cache) { return cache.match(request, {ignoreSearch: true}); })
            .then(function(kept) { return kept || Promise.reject(failure); });
      })
      .then(askedForEachTime));
});
