// Lets the installed game start without a network: every file the page fetched is kept, the
// network is asked first so an update arrives at once, and the kept copy answers when it is out.
const CACHE = "crowdforge";

self.addEventListener("install", (event) => {
  event.waitUntil(
    caches.open(CACHE).then((cache) =>
      cache.addAll(["./", "index.html", "page.js", "crowdforge.js", "crowdforge.wasm",
                    "crowdforge.data", "manifest.webmanifest", "icon.svg", "icon-192.png",
                    "icon-512.png"])).then(() => self.skipWaiting()));
});

self.addEventListener("activate", (event) => event.waitUntil(self.clients.claim()));

self.addEventListener("fetch", (event) => {
  const request = event.request;
  if (request.method !== "GET" || new URL(request.url).origin !== self.location.origin) return;
  event.respondWith(
    fetch(request)
      .then((response) => {
        if (response.ok) {
          const copy = response.clone();
          caches.open(CACHE).then((cache) => cache.put(request, copy));
        }
        return response;
      })
      .catch(() => caches.match(request, { ignoreSearch: true })));
});
