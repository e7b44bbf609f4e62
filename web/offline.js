// The page's service worker: keeps the page's files once loaded, so that
// it opens and works without a network. Each request is answered from the
// network when there is one (so that a new build is taken at once) and from
// the kept copy when there is not.
const kCache = "nuvrel-page";
const kFiles = ["./", "index.html", "page.css", "page.js", "drawing.js", "nuvrel.js", "worker.js", "nuvrel-core.js"];

self.addEventListener("install", (event) => {
  event.waitUntil(caches.open(kCache).then((cache) => cache.addAll(kFiles)));
  self.skipWaiting();
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  if (event.request.method !== "GET") return;
  event.respondWith(
    fetch(event.request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(kCache).then((cache) => cache.put(event.request, copy));
        }
        return response;
      })
      .catch(() => caches.match(event.request, { ignoreSearch: true })),
  );
});
