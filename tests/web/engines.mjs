// Each browser engine behind one small interface, driven through its own automation and input
// pipeline: Chromium by playwright-core over CDP, Firefox ESR by puppeteer-core over WebDriver
// BiDi, WebKitGTK by selenium-webdriver and WebKitWebDriver on Xvfb.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';

// The viewport every engine gets: room for the game at zoom 2.
export const Viewport = { width: 1000, height: 640 };

// Counts the page's pending timeouts, intervals and animation frames, from before its own
// scripts run: window.pendingTimers() tells how many are pending now.
export const TimerCounter = `(() => {
  const pending = new Set();
  const wrap = (set, clear, once) => {
    const originalSet = window[set], originalClear = window[clear];
    window[set] = function (callback, ...rest) {
      let id;
      const run = once ? function (...args) { pending.delete(set + id); return callback.apply(this, args); } : callback;
      id = originalSet.call(window, run, ...rest);
      pending.add(set + id);
      return id;
    };
    window[clear] = function (id) { pending.delete(set + id); return originalClear.call(window, id); };
  };
  wrap('setTimeout', 'clearTimeout', true);
  wrap('setInterval', 'clearInterval', false);
  wrap('requestAnimationFrame', 'cancelAnimationFrame', true);
  window.pendingTimers = () => pending.size;
})();`;

function findMiniBrowser() {
  for (const triplet of ['x86_64-linux-gnu', 'aarch64-linux-gnu', 'i386-linux-gnu', 'arm-linux-gnueabihf',
    'powerpc64le-linux-gnu', 's390x-linux-gnu', 'riscv64-linux-gnu']) {
    for (const api of ['webkit2gtk-4.1', 'webkit2gtk-4.0', 'webkitgtk-6.0']) {
      const path = `/usr/lib/${triplet}/${api}/MiniBrowser`;
      if (existsSync(path)) return path;
    }
  }
  throw new Error('MiniBrowser not found: apt-get install webkit2gtk-driver');
}

async function freePort() {
  const { createServer } = await import('node:net');
  return new Promise((resolve) => {
    const server = createServer().listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitForServer(url, tries = 100) {
  for (let i = 0; i < tries; ++i) {
    try {
      await fetch(url);
      return;
    } catch {
      await sleep(100);
    }
  }
  throw new Error(`${url} did not answer`);
}

const buttonNames = ['left', 'middle', 'right'];

// How a playwright page is played: CDP mouse and keys. `current` gives the page, which may be
// replaced.
function playwrightInput(current) {
  const keyName = (key) => (key === ' ' ? 'Space' : key);
  return {
    goto: (url) => current().goto(url),
    evaluate: (expression) => current().evaluate(expression),
    screenshot: () => current().screenshot(),
    move: (x, y) => current().mouse.move(x, y),
    down: (button) => current().mouse.down({ button: buttonNames[button] }),
    up: (button) => current().mouse.up({ button: buttonNames[button] }),
    key: (key) => current().keyboard.press(keyName(key)),
    type: (text) => current().keyboard.type(text),
    ctrlKey: (key) => current().keyboard.press(`Control+${key}`),
  };
}

async function chromium() {
  const { chromium: launcher } = await import('playwright-core');
  const executablePath = process.env.ZEPA_CHROMIUM ?? '/usr/bin/chromium';
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
  const browser = await launcher.launch({ executablePath, args });
  let context, page, cdp;
  const open = async (deviceScaleFactor) => {
    await context?.close();
    context = await browser.newContext({ viewport: Viewport, hasTouch: true, deviceScaleFactor });
    await context.addInitScript(TimerCounter);
    page = await context.newPage();
    cdp = await context.newCDPSession(page);
  };
  await open(1);
  return {
    ...playwrightInput(() => page),
    name: 'chromium',
    countsTimers: true,
    serviceWorkers: true,
    touch: true,
    rightButtonReleases: true,
    setRatio: open,
    // What Chromium's own accessibility tree holds, as text.
    accessibleTree: () => page.locator('body').ariaSnapshot(),
    // The page installed from its manifest in a profile of its own, as a player installs it, and
    // launched as an app in a window of its own, by Chromium's PWA domain (offered only over the
    // pipe that playwright speaks to the browser). Gives the app's window, whether it has closed,
    // and a tab of the same browser.
    installApp: async (url) => {
      const profile = mkdtempSync(join(tmpdir(), 'zepa-chromium-'));
      const context = await launcher.launchPersistentContext(profile, { executablePath, args, viewport: Viewport });
      const close = async () => {
        await context.close();
        rmSync(profile, { recursive: true, force: true });
      };
      try {
        const pwa = await context.browser().newBrowserCDPSession();
        // The manifest names no id, so its start URL, the site's root, is the app's id.
        await pwa.send('PWA.install', { manifestId: url, installUrlOrBundleUrl: url });
        // Installed so, Chromium would open it in a tab until the player asks for a window.
        await pwa.send('PWA.changeAppUserSettings', { manifestId: url, displayMode: 'standalone' });
        const [window] = await Promise.all([context.waitForEvent('page'), pwa.send('PWA.launch', { manifestId: url })]);
        // A tab opened by a page's script, which the page's script may close again.
        const opener = context.pages().find((other) => other !== window);
        const [tab] = await Promise.all([context.waitForEvent('page'), opener.evaluate((at) => { window.open(at); }, url)]);
        const driven = (one) => ({ ...playwrightInput(() => one), closed: () => one.isClosed() });
        return { app: driven(window), tab: driven(tab), close };
      } catch (error) {
        await close();
        throw error;
      }
    },
    touchStart: (x, y) => cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] }),
    touchEnd: () => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }),
    close: () => browser.close(),
  };
}

async function firefox() {
  const { default: puppeteer } = await import('puppeteer-core');
  const profile = mkdtempSync(join(tmpdir(), 'zepa-firefox-'));
  const browser = await puppeteer.launch({
    browser: 'firefox',
    protocol: 'webDriverBiDi',
    executablePath: process.env.ZEPA_FIREFOX ?? '/usr/bin/firefox-esr',
    headless: true,
    userDataDir: profile,
    defaultViewport: Viewport,
  });
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(TimerCounter);
  return {
    name: 'firefox',
    countsTimers: true,
    serviceWorkers: true,
    touch: true,
    rightButtonReleases: true,
    setRatio: (deviceScaleFactor) => page.setViewport({ ...Viewport, deviceScaleFactor }),
    goto: (url) => page.goto(url),
    evaluate: (expression) => page.evaluate(expression),
    screenshot: async () => Buffer.from(await page.screenshot()),
    move: (x, y) => page.mouse.move(x, y),
    down: (button) => page.mouse.down({ button: buttonNames[button] }),
    up: (button) => page.mouse.up({ button: buttonNames[button] }),
    // Over BiDi the Space key is ' ': puppeteer's 'Space' is unknown there.
    key: (key) => page.keyboard.press(key),
    type: (text) => page.keyboard.type(text),
    ctrlKey: async (key) => {
      await page.keyboard.down('Control');
      await page.keyboard.press(key);
      await page.keyboard.up('Control');
    },
    touchStart: async (x, y) => {
      await page.touchscreen.touchStart(x, y);
    },
    touchEnd: () => page.touchscreen.touchEnd(),
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function webkit() {
  const { Builder, Key, Origin, Button } = await import('selenium-webdriver');
  const children = [];
  // MiniBrowser has no headless mode: it gets an X server of its own.
  let display = process.env.ZEPA_WEBKIT_DISPLAY;
  if (!display) {
    // Xvfb picks a free display itself and tells its number once it is ready.
    const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    children.push(xvfb);
    display = await new Promise((resolve, reject) => {
      let told = '';
      xvfb.stdio[3].on('data', (data) => {
        told += data;
        if (told.includes('\n')) resolve(`:${told.trim()}`);
      });
      xvfb.on('exit', () => reject(new Error('Xvfb did not start')));
    });
  }
  const port = await freePort();
  const driverProcess = spawn('WebKitWebDriver', [`--port=${port}`], {
    stdio: 'ignore',
    env: { ...process.env, DISPLAY: display },
  });
  children.push(driverProcess);
  await waitForServer(`http://127.0.0.1:${port}/status`);
  const driver = await new Builder()
    .usingServer(`http://127.0.0.1:${port}`)
    .withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: findMiniBrowser(), args: ['--automation'] },
    })
    .build();
  await driver.manage().window().setRect({ width: Viewport.width, height: Viewport.height + 120 });
  const buttons = [Button.LEFT, Button.MIDDLE, Button.RIGHT];
  const keys = { ' ': Key.SPACE, '+': '+', '=': '=', '-': '-', '0': '0' };
  const actions = () => driver.actions({ async: true });
  return {
    name: 'webkit',
    serviceWorkers: true,
    // No preload scripts without BiDi, which WebKitWebDriver refuses.
    countsTimers: false,
    touch: false,
    // Its automation turns a right-button release into a left one, with a click.
    rightButtonReleases: false,
    goto: (url) => driver.get(url),
    evaluate: (expression) => driver.executeScript(`return ${expression};`),
    screenshot: async () => Buffer.from(await driver.takeScreenshot(), 'base64'),
    move: (x, y) => actions().move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT }).perform(),
    down: (button) => actions().press(buttons[button]).perform(),
    up: (button) => actions().release(buttons[button]).perform(),
    key: (key) => actions().sendKeys(keys[key] ?? key).perform(),
    type: (text) => actions().sendKeys(text).perform(),
    ctrlKey: (key) => actions().keyDown(Key.CONTROL).sendKeys(keys[key] ?? key).keyUp(Key.CONTROL).perform(),
    close: async () => {
      try {
        await driver.quit();
      } finally {
        for (const child of children.reverse()) child.kill();
      }
    },
  };
}

export const engines = { chromium, firefox, webkit };
