// What a player does and sees on the page, written once and played in every engine.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { serve } from './serve.mjs';
import { setTimeout as sleep } from 'node:timers/promises';
import {
  Colours, Field, FirstStepBand, Gauge, GaugeSegments, Goal, Height, Places, ResultLabel, StartBlock,
  StartingJumper, Width, WholeSurface, canvasPicture, devicePictures, layout, litSegments, shownPicture, waitFor,
} from './seen.mjs';

const { Navy, DarkGreen, Lime, Red, Magenta, White } = Colours;
const FlightWait = 20000; // the highest arc is about 60 steps of 80 ms
const StrongCharge = 11; // lit segments of 18
const Left = 0;
const Right = 2;

// Two places on the main button, in surface pixels, far enough apart that a press on one and
// then on the other is never taken for a double-click.
const ButtonLeftPart = [40, 240];
const ButtonRightPart = [140, 250];

// What a scenario that cannot be played answers, instead of nothing: why it was skipped.
const NotOffered = 'not offered by this engine\'s automation';

// One page of the game in one engine, and what the scenarios do on it.
export class Player {
  constructor(engine, url, site) {
    this.engine = engine;
    this.url = url;
    this.site = site;
  }

  async open() {
    await this.engine.goto(this.url);
    const ready = await waitFor(() => layout(this.engine), (s) => s.main.text === 'START');
    assert.equal(ready.main.text, 'START', 'the game did not start');
    this.zoom = ready.canvas.width / Width;
    this.face = (await canvasPicture(this.engine, [0, 0, 1, 1])).at(0, 0);
    return ready;
  }

  // A point on the surface, in the viewport's CSS pixels.
  async point([c, r]) {
    const { canvas } = await layout(this.engine);
    return [canvas.left + (c * canvas.width) / Width, canvas.top + (r * canvas.height) / Height];
  }

  async press(at, button = Left) {
    const [x, y] = await this.point(at);
    await this.engine.move(x, y);
    await this.engine.down(button);
  }

  async release(button = Left) {
    await this.engine.up(button);
  }

  async click(at, button = Left) {
    await this.press(at, button);
    await this.release(button);
  }

  async clickControl(name) {
    const seen = (await layout(this.engine))[name];
    await this.engine.move(seen.left + seen.width / 2, seen.top + seen.height / 2);
    await this.engine.down(Left);
    await this.engine.up(Left);
  }

  lit() {
    return canvasPicture(this.engine, Gauge).then((p) => litSegments(p, this.face));
  }

  // Waits for a fresh course, with the jumper on the start block.
  async waitForCourse() {
    const course = await waitFor(() => canvasPicture(this.engine), (p) => courseShown(p));
    assert.ok(courseShown(course), 'no course showed');
    return course;
  }

  async startRound(at = ButtonRightPart) {
    await this.click(at);
    return this.waitForCourse();
  }

  // Waits for a strong charge: two thirds of the gauge or so. The press reaches the page some
  // ticks after the picture was read (over BiDi up to three), and a press meant for a full gauge
  // could come after it has started again from the left, for a hop that ends nowhere.
  strongCharge(seen = new Set()) {
    return waitFor(() => this.lit(), (n) => { seen.add(n); return n >= StrongCharge && n <= StrongCharge + 2; });
  }

  // JUMP from Resting, and the gauge running.
  async startCharging(at = ButtonLeftPart) {
    await this.click(at);
    const lit = await waitFor(() => this.lit(), (n) => n > 0);
    assert.ok(lit > 0, 'the gauge did not run');
  }
}

function courseShown(p) {
  return p.count(StartBlock, DarkGreen) > 0 && p.count(Goal, Magenta) > 0 && p.at(Field[0] + 100, Field[1]) === White;
}

const jumperArea = StartingJumper[2] * StartingJumper[3];
const inFlight = (p) => p.count(FirstStepBand, (c) => c === Navy || c === Red) > 0;

// Every colour on a fresh course is one the game paints, in the places the design gives.
function expectFreshCourse(course, face) {
  assert.equal(course.count(WholeSurface, (c) => c !== face, [Field, Places.main]), 0,
    'the field does not stand where the pixel mapping puts it');
  const colours = new Set([White, DarkGreen, Lime, Magenta, Navy, Red]);
  assert.equal(course.count(Field, (c) => !colours.has(c)), 0, 'colours the game never paints');
  assert.equal(course.count(Goal, Magenta), Goal[2] * Goal[3]);
  assert.ok(course.count(Field, Lime) > 1000, 'too few platforms');
  assert.ok([Navy, Red].some((c) => course.count(StartingJumper, c) === jumperArea), 'no jumper on the start');
}

// The first jump's trail as a player sees it: squares in flight Blue stepping right from the
// start, rising to one peak and falling from it.
function expectArc(picture) {
  const rows = [];
  for (let c = StartingJumper[0] + StartingJumper[2]; c < Field[0] + Field[2]; ++c) {
    const navy = [];
    for (let r = Field[1]; r < Field[1] + Field[3]; ++r) if (picture.at(c, r) === Navy) navy.push(r);
    if (navy.length) rows.push([c, navy.reduce((a, b) => a + b) / navy.length]);
  }
  assert.ok(rows.length >= 8, `a trail of ${rows.length} columns`);
  assert.ok(rows[0][0] - (StartingJumper[0] + StartingJumper[2]) <= 4, 'the trail does not start at the jumper');
  const peak = rows.reduce((best, at, i) => (at[1] < rows[best][1] ? i : best), 0);
  // Up to the peak the squares climb (rows shrink) and after it they fall; a square's own height
  // lets neighbouring columns differ by a pixel or two either way.
  const Slack = 3;
  for (let i = 1; i < rows.length; ++i) {
    const [c, r] = rows[i], previous = rows[i - 1][1];
    assert.ok(i <= peak ? r <= previous + Slack : r >= previous - Slack,
      `the trail is no arc at column ${c}: ${JSON.stringify(rows.map(([x, y]) => [x, Math.round(y)]))}`);
  }
}

// The ink of a label as a player reads it: how wide the text stands in its box.
function inkWidth(picture, [l, t, w, h], paper) {
  let first = Infinity, last = -Infinity;
  for (let c = l; c < l + w; ++c)
    for (let r = t; r < t + h; ++r)
      if (picture.at(c, r) !== paper) {
        first = Math.min(first, c);
        last = Math.max(last, c);
      }
  return last >= first ? last - first + 1 : 0;
}

// Each channel the same share of the way from the background to the text, give or take 2.
function textShade(c, background, text) {
  const ch = (v, s) => (v >> s) & 0xff;
  const widest = [16, 8, 0].reduce((a, s) => (Math.abs(ch(text, s) - ch(background, s)) > Math.abs(ch(text, a) - ch(background, a)) ? s : a));
  const span = ch(text, widest) - ch(background, widest);
  const share = span === 0 ? 0 : (ch(c, widest) - ch(background, widest)) / span;
  if (share < 0 || share > 1) return false;
  return [16, 8, 0].every((s) => Math.abs(ch(background, s) + share * (ch(text, s) - ch(background, s)) - ch(c, s)) <= 2);
}

// The controls and the focus ring that may show around one.
const Controls = [Places.main, Places.exit, Places.level].map(([l, t, w, h]) => [l - 3, t - 3, w + 6, h + 6]);

const near = (a, b) => Math.abs(a - b) < 0.5;
function expectAt(seen, place, zoom, what) {
  const [l, t, w, h] = place;
  const { canvas } = seen;
  assert.ok(near(seen.left - canvas.left, l * zoom) && near(seen.top - canvas.top, t * zoom) &&
    near(seen.width, w * zoom) && near(seen.height, h * zoom), `${what} is not at its place: ${JSON.stringify(seen)}`);
}

function expectControlsAt(seen, zoom) {
  for (const name of ['main', 'exit', 'level']) expectAt({ ...seen[name], canvas: seen.canvas }, Places[name], zoom, name);
}

async function buttonText(engine) {
  return engine.evaluate(`(() => { const e = document.createElement('span'); e.style.color = 'ButtonText';
    document.body.append(e); const [r, g, b] = getComputedStyle(e).color.match(/\\d+/g).map(Number); e.remove();
    return (r << 16) | (g << 8) | b; })()`);
}

// axe-core, the accessibility rules that browsers' own tools apply.
const axeSource = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');

async function axeViolations(engine) {
  await engine.evaluate(`(() => { ${axeSource}; return true; })()`).catch(() => engine.evaluate(axeSource));
  await engine.evaluate(`(() => { window.axeDone = null; axe.run(document).then((r) => { window.axeDone = r.violations.map((v) => v.id + ': ' + v.nodes.map((n) => n.target).join(' ')); }); return true; })()`);
  return waitFor(() => engine.evaluate('window.axeDone'), (v) => v !== null);
}

// What the page gives assistive technology: the name and role of each thing that shows.
function accessible(engine) {
  return engine.evaluate(`(() => {
    const e = (id) => document.getElementById(id);
    const named = (el) => (el.getAttribute('aria-labelledby') || '').split(' ').filter(Boolean).map((i) => e(i).textContent).join(' ') || el.getAttribute('aria-label') || el.textContent;
    const described = (el) => (el.getAttribute('aria-describedby') || '').split(' ').filter(Boolean).map((i) => e(i).textContent).join(' ');
    return { main: [named(e('main')), described(e('main'))], exit: [named(e('exit')), described(e('exit'))],
             level: [e('level').tagName, e('level').getAttribute('list'), named(e('level')), described(e('level'))],
             field: [e('field').getAttribute('role'), named(e('field'))],
             gauge: [e('gauge').getAttribute('role'), named(e('gauge')), e('gauge').getAttribute('aria-valuemin'),
                     e('gauge').getAttribute('aria-valuemax'), e('gauge').getAttribute('aria-valuenow'), !e('gauge').hidden],
             live: e('said').getAttribute('aria-live'), said: window.saidLog || [] };
  })()`);
}

// Keeps everything the live region and the gauge's value say, from now on.
function listen(engine) {
  return engine.evaluate(`(() => {
    window.saidLog = []; window.gaugeValues = 0;
    new MutationObserver(() => saidLog.push(document.getElementById('said').textContent))
      .observe(document.getElementById('said'), { childList: true, characterData: true, subtree: true });
    new MutationObserver(() => ++gaugeValues).observe(document.getElementById('gauge'), { attributes: true, attributeFilter: ['aria-valuenow'] });
    return true;
  })()`);
}

export const scenarios = {
  async 'the title is the game\'s own picture'(player) {
    const seen = await player.open();
    assert.equal(seen.title, 'ZEPA GAME ');
    assert.equal(seen.canvas.width % Width, 0);
    assert.equal(seen.canvas.width / Width, seen.canvas.height / Height);
    assert.deepEqual([seen.main.text, seen.exit.text, seen.level.value], ['START', 'EXIT', 'NORMAL']);
    assert.deepEqual(seen.levels, ['MANIA', 'DIFFICULT', 'NORMAL', 'EASY']);
    expectControlsAt(seen, player.zoom);
    assert.equal(seen.focused, 'main');
    // What the canvas holds is what shows, pixel for pixel.
    const held = await canvasPicture(player.engine);
    const shown = await shownPicture(player.engine);
    const controls = Controls;
    assert.equal(shown.differences(held, controls), 0, 'the screenshot differs from the canvas');
    // The labels' letters in the system button-text colour on the button face, nothing else.
    const text = await buttonText(player.engine);
    assert.equal(shown.count(WholeSurface, (c) => !textShade(c, player.face, text), controls), 0);
    assert.ok(shown.count(WholeSurface, text) > 500, 'too little text');
    if (player.engine.countsTimers) assert.equal(seen.pending, 0, 'a timer is pending at the title');
  },

  async 'a whole round with the mouse ends, and RETURN brings back the title'(player) {
    await player.open();
    const title = await shownPicture(player.engine);
    const course = await player.startRound();
    expectFreshCourse(course, player.face);
    // Timers only while something moves: the blink's while the jumper stands, the gauge's too
    // while it charges, none once the round has ended.
    const counts = player.engine.countsTimers;
    if (counts) assert.equal((await layout(player.engine)).pending, 1, 'timers pending while the jumper stands');
    // The jumper blinks where it stands.
    for (const colour of [Red, Navy]) {
      const p = await waitFor(() => canvasPicture(player.engine, StartingJumper), (q) => q.count(StartingJumper, colour) === jumperArea);
      assert.equal(p.count(StartingJumper, colour), jumperArea, `the jumper never showed ${colour.toString(16)}`);
    }
    let said = '';
    for (let jump = 0; jump < 12 && !said; ++jump) {
      // JUMP: the gauge fills from the left, segment by segment. A strong jump carries the
      // jumper a third of the field or more, so that a few of them end the round.
      await player.startCharging();
      const seenLit = new Set();
      const strong = await player.strongCharge(seenLit);
      assert.ok(strong >= StrongCharge, `the gauge never filled: ${[...seenLit]}`);
      assert.ok(!seenLit.has(undefined), 'the gauge showed something no gauge shows');
      assert.ok(seenLit.size >= 2, 'the gauge did not grow');
      if (counts && jump === 0) assert.equal((await layout(player.engine)).pending, 2, 'timers pending while the gauge charges');
      await player.press(ButtonLeftPart);
      await player.release();
      if (jump === 0) {
        const flying = await waitFor(() => canvasPicture(player.engine, FirstStepBand), inFlight);
        assert.ok(inFlight(flying), 'the jumper did not fly');
      }
      // A landing clears the gauge; the end of the round changes the caption.
      const end = await waitFor(() => layout(player.engine), async (s) => s.main.text === 'RETURN' || (await player.lit()) === 0, FlightWait);
      if (end.main.text === 'RETURN') {
        said = end.said;
        if (counts) assert.equal(end.pending, 0, 'timers pending after the round');
      }
      if (jump === 0) expectArc(await shownPicture(player.engine));
    }
    assert.ok(said, 'twelve jumps without reaching an end');
    const finished = await shownPicture(player.engine);
    assert.ok(finished.count(FirstStepBand, Navy) >= 4, 'the first step of the trail is gone');
    // The result, written on white, and said once; GAME OVER is the shorter of the two.
    const ink = inkWidth(finished, ResultLabel, White);
    if (said.startsWith('GAME OVER')) assert.ok(ink > 40 && ink < 90, `GAME OVER is ${ink} pixels wide`);
    else assert.ok(said.startsWith('CONGRATULATIONS!') && ink >= 90, `${said} is ${ink} pixels wide`);
    assert.match(said, /RETURN$/);
    // RETURN: the title again, pixel for pixel, and the controls as they were.
    await player.click(ButtonLeftPart);
    const back = await waitFor(() => layout(player.engine), (s) => s.main.text === 'START');
    assert.deepEqual([back.main.text, back.exit.shown, back.level.shown], ['START', true, true]);
    const again = await waitFor(() => shownPicture(player.engine), (p) => p.differences(title, Controls) === 0, 3000);
    assert.equal(again.differences(title, Controls), 0, 'the title after RETURN differs');
    if (player.engine.countsTimers) assert.equal(back.pending, 0, 'a timer is pending after RETURN');
  },

  async 'the level typed into the list is the one played'(player) {
    await player.open();
    const platforms = {};
    for (const level of ['EASY', 'MANIA']) {
      await player.clickControl('level');
      await player.engine.ctrlKey('a');
      await player.engine.type(level);
      assert.equal((await layout(player.engine)).level.value, level);
      platforms[level] = (await player.startRound()).count(Field, Lime);
      await player.startCharging();
      await player.strongCharge();
      await player.click(ButtonLeftPart);
      // Played to its end, then back to the title for the next level.
      for (let jump = 0; jump < 12; ++jump) {
        const end = await waitFor(() => layout(player.engine), async (s) => s.main.text === 'RETURN' || (await player.lit()) === 0, FlightWait);
        if (end.main.text === 'RETURN') break;
        await player.startCharging();
        await player.strongCharge();
        await player.click(ButtonLeftPart);
      }
      await player.click(ButtonLeftPart);
      await waitFor(() => layout(player.engine), (s) => s.main.text === 'START');
    }
    // EASY lays 25 platforms and MANIA 6, some of them overlapping.
    assert.ok(platforms.EASY > 2 * platforms.MANIA, `platform pixels: ${JSON.stringify(platforms)}`);
  },

  async 'the right button launches, and clicks nothing'(player) {
    await player.open();
    // A right click on START is no click: the title stays.
    // WebKitGTK's automation turns a right-button release into a left one, with a click, so
    // there the right button cannot be played (tests/README.md).
    if (!player.engine.rightButtonReleases) return NotOffered;
    await player.engine.evaluate(`(() => { window.menus = []; addEventListener('contextmenu', (e) => menus.push(e.defaultPrevented)); return true; })()`);
    await player.click(ButtonRightPart, Right);
    await sleep(300);
    assert.equal((await layout(player.engine)).main.text, 'START', 'the right button clicked START');
    const menus = await player.engine.evaluate('window.menus');
    assert.ok(menus.length > 0 && menus.every((prevented) => prevented), `context menus over the game: ${menus}`);
    await player.startRound();
    await player.startCharging();
    await waitFor(() => player.lit(), (n) => n >= 3);
    await player.click(ButtonRightPart, Right);
    const flying = await waitFor(() => canvasPicture(player.engine, FirstStepBand), inFlight);
    assert.ok(inFlight(flying), 'the right button did not launch');
  },

  async 'a release off the button still launches'(player) {
    await player.open();
    await player.startRound();
    await player.startCharging();
    await waitFor(() => player.lit(), (n) => n >= 3);
    // Pressed on JUMP, released over the field: the button still hears the release.
    await player.press(ButtonLeftPart);
    const [x, y] = await player.point([200, 100]);
    await player.engine.move(x, y);
    await player.release();
    const flying = await waitFor(() => canvasPicture(player.engine, FirstStepBand), inFlight);
    assert.ok(inFlight(flying), 'the jumper did not fly');
  },

  async 'a fast second press launches at once'(player) {
    await player.open();
    await player.startRound();
    // JUMP and at once a second press, as a double-click: the gauge stops where it stood.
    await player.click(ButtonLeftPart);
    await player.click(ButtonLeftPart);
    const first = await player.lit();
    await sleep(200);
    const later = await player.lit();
    assert.ok(later === first || later === 0, `the gauge ran on after the second press: ${first}, ${later}`);
    // It lands, which clears the gauge, or falls off the field, which ends the round.
    const ended = async () => (await player.lit()) === 0 || (await layout(player.engine)).main.text === 'RETURN';
    assert.ok(await waitFor(ended, (done) => done, FlightWait), 'the short jump did not end');
  },

  async 'Space starts a round and the gauge, but never launches'(player) {
    await player.open();
    await player.engine.key(' ');
    await player.waitForCourse();
    await player.engine.key(' ');
    await waitFor(() => player.lit(), (n) => n > 0);
    await player.engine.key(' ');
    // The gauge goes on filling: the keyboard does not fix the strength.
    const seenLit = new Set();
    await waitFor(() => player.lit(), (n) => { seenLit.add(n); return seenLit.size >= 4; }, 3000);
    assert.ok(seenLit.size >= 4, `the gauge stopped after Space: ${[...seenLit]}`);
    const band = await canvasPicture(player.engine, FirstStepBand);
    assert.ok(!inFlight(band), 'Space launched');
  },

  async 'Ctrl+Plus, Ctrl+Minus and Ctrl+0 zoom the game, not the page'(player) {
    const start = await player.open();
    const widthAt = async () => (await layout(player.engine)).canvas.width;
    const ratio = start.ratio;
    for (const [key, zoom] of [['0', 1], ['+', 2], ['-', 1], ['=', 2], ['0', 1]]) {
      await player.engine.ctrlKey(key);
      const width = await waitFor(widthAt, (w) => w === Width * zoom, 3000);
      assert.equal(width, Width * zoom, `Ctrl+${key}`);
      const seen = await layout(player.engine);
      assert.equal(seen.ratio, ratio, `Ctrl+${key} zoomed the page`);
      expectControlsAt(seen, zoom);
      // Each pixel a whole block, off the labels: the picture at zoom 1, magnified.
      const shown = await shownPicture(player.engine);
      const held = await canvasPicture(player.engine);
      assert.equal(shown.differences(held, Controls), 0);
    }
  },

  async 'a screen reader finds every control by name, the gauge and each result once'(player) {
    await player.open();
    assert.deepEqual(await axeViolations(player.engine), [], 'axe-core found violations at the title');
    const title = await accessible(player.engine);
    assert.deepEqual(title.main, ['START', 'Starts a round at the chosen level']);
    assert.deepEqual(title.exit, ['EXIT', 'Ends the game']);
    assert.deepEqual(title.level.slice(0, 3), ['INPUT', 'levels', 'LEVEL']);
    assert.deepEqual(title.field, ['img', 'Playing field']);
    assert.equal(title.live, 'polite');
    assert.equal(title.gauge[5], false, 'a gauge at the title');
    if (player.engine.accessibleTree) {
      const tree = await player.engine.accessibleTree();
      for (const node of ['img "Playing field"', 'button "START"', 'button "EXIT"', 'combobox "LEVEL": NORMAL'])
        assert.ok(tree.includes(node), `no ${node} in the accessibility tree:\n${tree}`);
      assert.ok(!tree.includes('progressbar'), 'a gauge at the title');
    }
    await listen(player.engine);
    await player.startRound();
    await player.startCharging();
    const charging = await waitFor(() => accessible(player.engine), (a) => Number(a.gauge[4]) >= 3);
    assert.deepEqual(charging.gauge.slice(0, 4), ['progressbar', 'Power', '0', '18']);
    assert.ok(charging.gauge[5], 'no gauge while charging');
    assert.ok(Number(charging.gauge[4]) >= 3, 'the gauge\'s value did not climb');
    assert.deepEqual(await axeViolations(player.engine), [], 'axe-core found violations in a round');
    if (player.engine.accessibleTree) {
      const tree = await player.engine.accessibleTree();
      assert.match(tree, /progressbar "Power"/, `no gauge in the accessibility tree:\n${tree}`);
      assert.ok(!/button "EXIT"|combobox/.test(tree), `the title's controls in a round:\n${tree}`);
    }
    // Strong jumps until the round ends: the caption's change to JUMP, then the result with
    // RETURN, said once each, and nothing for the blinks and the flight's steps.
    const jumps = [];
    for (let jump = 0; jump < 12; ++jump) {
      if (jump > 0) await player.startCharging();
      jumps.push(await player.strongCharge());
      await player.click(ButtonLeftPart);
      const end = await waitFor(() => layout(player.engine), async (s) => s.main.text === 'RETURN' || (await player.lit()) === 0, FlightWait);
      jumps.push(end.main.text);
      if (end.main.text === 'RETURN') break;
    }
    const said = (await accessible(player.engine)).said;
    assert.equal(said.length, 2, `said: ${JSON.stringify(said)} in jumps ${JSON.stringify(jumps)}`);
    assert.equal(said[0], 'JUMP');
    assert.match(said[1], /^(GAME OVER\.|CONGRATULATIONS!) RETURN$/);
  },

  async 'EXIT ends the game, and the page starts it again'(player) {
    await player.open();
    await player.clickControl('exit');
    const ended = await waitFor(() => layout(player.engine), (s) => s.ended.shown);
    assert.ok(ended.ended.shown && !ended.canvas.shown && !ended.main.shown, 'the game is still there');
    assert.match(ended.ended.text, /ended/);
    if (player.engine.countsTimers) assert.equal(ended.pending, 0, 'a timer is pending after EXIT');
    await player.engine.evaluate(`document.getElementById('again').focus()`);
    await player.engine.key('Enter');
    const again = await waitFor(() => layout(player.engine), (s) => s.main.text === 'START' && s.canvas.shown);
    assert.equal(again.main.text, 'START', 'the game did not start again');
  },

  async 'EXIT closes the installed app\'s window, and ends the game in a tab'(player) {
    if (!player.engine.installApp) return NotOffered;
    const { app, tab, close } = await player.engine.installApp(player.url);
    try {
      const started = await waitFor(() => layout(app), (s) => s.main.text === 'START');
      assert.equal(started.main.text, 'START', 'the game did not start in the app\'s window');
      assert.ok(await app.evaluate(`matchMedia('(display-mode: standalone)').matches`), 'the app opened in no window of its own');
      await new Player(app).clickControl('exit');
      assert.ok(await waitFor(() => app.closed(), (closed) => closed), 'EXIT left the app\'s window open');
      // A tab of the same browser, where the app is installed too and which the page could
      // close: the page says the game has ended, and starts it again.
      const inTab = new Player(tab, player.url);
      await inTab.open();
      await inTab.clickControl('exit');
      const ended = await waitFor(() => layout(tab), (s) => s.ended.shown);
      assert.ok(!tab.closed(), 'EXIT closed the tab');
      assert.ok(ended.ended.shown && !ended.main.shown, 'EXIT did not end the game in the tab');
      await tab.evaluate(`document.getElementById('again').focus()`);
      await tab.key('Enter');
      assert.ok(!tab.closed() && (await waitFor(() => layout(tab), (s) => s.main.text === 'START')).main.text === 'START',
        'the tab did not start the game again');
    } finally {
      await close();
    }
  },

  async 'after one visit the game plays with no network'(player) {
    if (!player.engine.serviceWorkers) return NotOffered;
    if (!player.site) return 'the page is served from elsewhere, by a server this run cannot stop';
    // A server of this scenario's own, stopped after the visit.
    const { server, url } = await serve(player.site);
    try {
      await player.engine.goto(url);
      const kept = await waitFor(() => player.engine.evaluate(`(() => { if (!window.keptFiles) { window.keptFiles = -1;
          navigator.serviceWorker.ready.then(() => caches.open('zepa-game')).then((c) => c.keys()).then((k) => { window.keptFiles = k.length; }); }
        const n = window.keptFiles; if (n >= 0 && n < 11) window.keptFiles = undefined; return n; })()`), (n) => n >= 11);
      assert.ok(kept >= 11, `the service worker kept ${kept} files`);
    } finally {
      server.closeAllConnections();
      await new Promise((resolve) => server.close(resolve));
    }
    await player.engine.goto(url);
    const offline = await waitFor(() => layout(player.engine), (s) => s.main.text === 'START');
    assert.equal(offline.main.text, 'START', 'the game did not start offline');
    const title = await canvasPicture(player.engine);
    assert.ok(title.count(WholeSurface, (c) => c !== title.at(0, 0)) > 500, 'no title offline');
    await player.startRound();
  },

  async 'crisp at whole and fractional pixel ratios'(player) {
    if (!player.engine.setRatio) return NotOffered;
    try {
      for (const ratio of [1.25, 2, 1.75]) {
        await player.engine.setRatio(ratio);
        const seen = await player.open();
        assert.equal(seen.ratio, ratio);
        const device = await devicePictures(player.engine);
        const zoom = player.zoom;
        assert.deepEqual([device.canvas.width, device.canvas.height],
          [Math.round(Width * zoom * ratio), Math.round(Height * zoom * ratio)], `the canvas's device pixels at ${ratio}`);
        // Every device pixel shows the canvas's own, off the controls: no smoothing.
        const off = Controls.map((r) => r.map((v) => v * zoom * ratio));
        assert.equal(device.differences(off), 0, `the screenshot at ${ratio} is not the canvas, 1:1`);
        // The title's letters are written at the device's resolution, not magnified blocks.
        const scale = zoom * ratio;
        if (Number.isInteger(scale)) {
          assert.ok(device.splitBlocks([16, 32, 409, 97], scale) > 100, `blocky letters at ${ratio}`);
          // Where no label shows, as over a course, each pixel is one whole block of them.
          await player.startRound();
          const course = await devicePictures(player.engine);
          assert.equal(course.splitBlocks(WholeSurface, scale), 0, `pixels of the course split at ${ratio}`);
        }
      }
    } finally {
      await player.engine.setRatio(1);
    }
  },

  async 'a finger on JUMP launches as it lands'(player) {
    if (!player.engine.touch) return NotOffered;
    await player.open();
    const tap = async (at) => {
      const [x, y] = await player.point(at);
      await player.engine.touchStart(x, y);
      await player.engine.touchEnd();
    };
    await tap(ButtonRightPart);
    await player.waitForCourse();
    await tap(ButtonLeftPart);
    await waitFor(() => player.lit(), (n) => n >= 2);
    // The finger lands and stays: the gauge stops at once, before any lift.
    const [x, y] = await player.point(ButtonRightPart);
    await player.engine.touchStart(x, y);
    const first = await player.lit();
    await sleep(200);
    assert.equal(await player.lit(), first, 'the gauge ran on under the finger');
    await player.engine.touchEnd();
    const flying = await waitFor(() => canvasPicture(player.engine, FirstStepBand), inFlight);
    assert.ok(inFlight(flying), 'the finger did not launch');
  },
};
