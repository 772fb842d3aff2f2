// Starts the game once its face and module are loaded, and hands it the page's events.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
'use strict';
// Installable, and playable offline after one visit.
if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
(async () => {
  // The title's letters are part of the picture, so the face must be there before they are
  // written; it loads while the module compiles.
  const [zepa] = await Promise.all([createZepa(), ...[...document.fonts].map((face) => face.load())]);
  const game = new zepa.Game();
  const main = document.getElementById('main');
  // Any button's press and release, from pointer events: a finger's come as it lands and lifts,
  // its compatibility mouse events only after. Captured, a release off the button still
  // reaches it.
  main.addEventListener('pointerdown', (event) => {
    main.setPointerCapture(event.pointerId);
    game.mainDown();
  });
  main.addEventListener('pointerup', () => game.mainUp());
  // A left click or the keyboard.
  main.addEventListener('click', () => game.mainClick());
  document.getElementById('exit').addEventListener('click', () => game.exitClick());
  document.getElementById('game').addEventListener('contextmenu', (event) => event.preventDefault());
  // Ctrl+Plus (or Ctrl+=), Ctrl+Minus and Ctrl+0 zoom the game, not the page.
  const zoomKeys = { '+': 'zoomIn', '=': 'zoomIn', '-': 'zoomOut', '0': 'zoomReset' };
  addEventListener('keydown', (event) => {
    const action = zoomKeys[event.key];
    if (action && (event.ctrlKey || event.metaKey) && !event.altKey) {
      event.preventDefault();
      game[action]();
    }
  });
  addEventListener('resize', () => game.relayout());
})();
