// Keeps the game's files so the page plays offline once it has loaded. The network comes first
// (a new build is taken as soon as there is one); the kept copy answers when it fails.
'use strict';
const CACHE = 'schildwacht';
const FILES = ['./', 'index.html', 'schildwacht.js', 'schildwacht.wasm', 'schildwacht.data',
               'manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(CACHE).then((cache) => cache.addAll(FILES)).then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(self.clients.claim()));
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(CACHE).then((cache) => cache.put(event.request, copy));
    }
    return response;
  }).catch(() => caches.match(event.request, {ignoreSearch: true})));
});
