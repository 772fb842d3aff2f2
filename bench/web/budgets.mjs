// Measures the web page against its budgets: what a first visit downloads, the first frame against
// a static page of the same canvas and controls, and the timers pending at the title.
// node budgets.mjs SITE_FOLDER; exits non-zero when a budget is missed.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
import { createRequire } from 'node:module';
import { gzipSync } from 'node:zlib';
import { copyFileSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

const tests = new URL('../../tests/web/', import.meta.url);
const require = createRequire(new URL('package.json', tests));
const { chromium } = require('playwright-core');
const { serve } = await import(new URL('serve.mjs', tests));
const { TimerCounter, Viewport } = await import(new URL('engines.mjs', tests));

const DownloadBudget = 100_000; // bytes, compressed as a server sends them
const FirstFrameBudget = 1.2; // times the static page's
const Runs = Number(process.env.WEB_BENCH_RUNS ?? 9);

const site = process.argv[2];
if (!site) {
  console.error('usage: node budgets.mjs SITE_FOLDER');
  process.exit(2);
}
// The static page is served beside the game for as long as the measurement takes.
const referencePage = join(site, 'static-reference.html');
copyFileSync(new URL('static.html', import.meta.url), referencePage);
const served = [];
const { server, url } = await serve(site, 0, (path, body) => served.push([path, body]));
const browser = await chromium.launch({
  executablePath: process.env.ZEPA_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'],
});
// When the field's pictures were put on it, from before the page's scripts run. The game puts its
// whole title, letters and all, in one picture: a contentful paint before that would be some
// placeholder's, not the game's first frame.
const FieldPictures = `(() => {
  const put = CanvasRenderingContext2D.prototype.putImageData;
  window.fieldPictures = [];
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    if (this.canvas.id === 'field') window.fieldPictures.push(performance.now());
    return put.apply(this, args);
  };
})();`;
// Chromium gives paint times to this many milliseconds, and the title's put exactly.
const PaintGrain = 4;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
let missed = 0;
const report = (what, value, budget, ok) => {
  missed += !ok;
  console.log(`${ok ? 'ok  ' : 'MISS'} ${what}: ${value} (budget ${budget})`);
};

try {
  // A first visit, cold: every byte the server sends, the service worker's copies included.
  {
    const context = await browser.newContext({ viewport: Viewport });
    await context.addInitScript(TimerCounter);
    const page = await context.newPage();
    served.length = 0;
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById('main').textContent === 'START');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await sleep(1000); // the service worker's copies
    const packed = (path, body) => (/\.(woff2|png)$/.test(path) ? body.length : gzipSync(body, { level: 9 }).length);
    const bytes = served.reduce((sum, [path, body]) => sum + packed(path, body), 0);
    const raw = served.reduce((sum, [, body]) => sum + body.length, 0);
    report(`a first visit downloads (${served.length} answers, ${raw} bytes as they are)`, `${bytes} bytes gzip-compressed`,
      `${DownloadBudget}`, bytes <= DownloadBudget);
    const pending = await page.evaluate(() => window.pendingTimers());
    report('timers pending at the title', pending, 0, pending === 0);
    await context.close();
  }
  // The first frame, each page cold in a context of its own, taken in turns; for the game, also
  // when its title reached the field, once the title is all there.
  const firstPaint = async (address, isGame) => {
    const context = await browser.newContext({ viewport: Viewport, serviceWorkers: 'block' });
    await context.addInitScript(FieldPictures);
    const page = await context.newPage();
    await page.goto(address);
    const time = await page.evaluate(() => new Promise((resolve) => {
      new PerformanceObserver((list) => {
        const paint = list.getEntriesByName('first-contentful-paint')[0];
        if (paint) resolve(paint.startTime);
      }).observe({ type: 'paint', buffered: true });
    }));
    let title = 0;
    if (isGame) {
      await page.waitForFunction(() => document.getElementById('main').textContent === 'START');
      title = await page.evaluate(() => Math.max(...window.fieldPictures));
    }
    await context.close();
    return { time, title };
  };
  const game = [], reference = [], early = [];
  for (let run = 0; run < Runs; ++run) {
    const { time, title } = await firstPaint(url, true);
    game.push(time);
    if (!(title > 0 && time >= Math.floor(title / PaintGrain) * PaintGrain))
      early.push(`${time.toFixed(1)} ms, the title at ${title.toFixed(1)} ms`);
    reference.push((await firstPaint(`${url}static-reference.html`, false)).time);
  }
  const ratio = median(game) / median(reference);
  // A paint before the title is on the field is not the game's first frame.
  if (early.length > 0) {
    missed += 1;
    console.log(`NOT MEASURED: first frame, a paint before the title was on the field: ${early.join('; ')}`);
  } else report(`first frame, median of ${Runs}: game ${median(game).toFixed(1)} ms, static page ${median(reference).toFixed(1)} ms`,
    `${ratio.toFixed(2)} times`, `${FirstFrameBudget} times`, ratio <= FirstFrameBudget);
} finally {
  await browser.close();
  server.close();
  rmSync(referencePage, { force: true });
}
process.exit(missed === 0 ? 0 : 1);
