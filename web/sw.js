// The service worker: keeps a copy of every file the page needs, so that after one visit the game
// plays with no network.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
'use strict';
const Copy = 'zepa-game';
const Files = ['./', 'index.html', 'page.js', 'zepa.js', 'zepa.wasm', 'zepa-gothic.woff2',
  'manifest.webmanifest', 'icons/32.png', 'icons/128.png', 'icons/256.png', 'icons/scalable.svg'];

// The first visit has just fetched most of these: the browser's cache gives them again rather
// than the network.
self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(Copy).then((copy) =>
    copy.addAll(Files.map((file) => new Request(file, { cache: 'force-cache' })))));
});

// The network first, so that a new build shows as soon as it is served; the copy, refreshed by
// every answer, when the network has none.
self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((answer) => {
    if (answer.ok) {
      const kept = answer.clone();
      event.waitUntil(caches.open(Copy).then((copy) => copy.put(event.request, kept)));
    }
    return answer;
  }).catch(() => caches.match(event.request, { ignoreSearch: true })));
});
