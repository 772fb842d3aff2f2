// What a player reads off the page: the field's pixels from screenshots and from the canvas,
// the controls and what the page says, and the places of the game's design to read them at.
// SPDX-FileCopyrightText: 2026 ZEPA GAME maintainers
// SPDX-License-Identifier: GPL-3.0-or-later
import { PNG } from 'pngjs';
import { setTimeout as sleep } from 'node:timers/promises';

export const Width = 446;
export const Height = 277;

// The design's pixel mapping: a point in drawing units falls on the nearest pixel, 15 twips
// each, at 1.011428 twips per unit across and 0.9133334 down.
const column = (x) => Math.round((x * 1.011428) / 15);
const row = (y) => Math.round((y * 0.9133334) / 15);
// A rectangle [left, top, width, height] from corner points in drawing units, both included.
export const pixelsOf = (x1, y1, x2, y2) => [column(x1), row(y1), column(x2) - column(x1) + 1, row(y2) - row(y1) + 1];
// A rectangle from a control's place in twips.
const twips = (left, top, width, height) => [left / 15, top / 15, width / 15, height / 15];

export const Places = {
  main: twips(360, 3480, 2055, 495),
  exit: twips(4320, 3480, 2055, 495),
  level: twips(2760, 2520, 2295, 300),
};
export const WholeSurface = [0, 0, Width, Height];
export const Field = pixelsOf(200, 200, 6500, 3650);
export const Gauge = pixelsOf(2800, 3800, 6350, 4300);
export const GaugeSegments = 18;
export const StartingJumper = pixelsOf(380, 3060, 420, 3100);
export const StartBlock = pixelsOf(270, 3100, 520, 3650);
export const Goal = pixelsOf(6120, 3100, 6370, 3650);
export const ResultLabel = twips(2280, 1800, 2055, 225);
// Right of the jumper's first place, where its first step in any launch is drawn.
export const FirstStepBand = pixelsOf(440, 200, 480, 3090);

// The game's colours, as 0xRRGGBB.
export const Colours = {
  Navy: 0x000080, // the jumper in flight, and one phase of its blink
  DarkGreen: 0x008000, // the start block
  Lime: 0x00ff00, // platforms
  Red: 0xff0000, // the other phase of the blink
  Magenta: 0xff00ff, // the goal
  Yellow: 0xffff00, // the gauge
  White: 0xffffff, // the field, and the result labels' background
};

const inside = ([l, t, w, h], c, r) => c >= l && c < l + w && r >= t && r < t + h;

// A picture of the surface as it shows, one colour for each of its pixels: the device pixel at
// the centre of the pixel's block.
export class Picture {
  constructor(colours) {
    this.colours = colours;
  }
  at(c, r) {
    return this.colours[r * Width + c];
  }
  count(rect, wanted, except = []) {
    const test = typeof wanted === 'function' ? wanted : (c) => c === wanted;
    const [l, t, w, h] = rect.map(Math.round);
    let n = 0;
    for (let r = t; r < t + h; ++r)
      for (let c = l; c < l + w; ++c)
        if (!except.some((e) => inside(e, c, r)) && test(this.at(c, r))) ++n;
    return n;
  }
  differences(other, except = []) {
    let n = 0;
    for (let r = 0; r < Height; ++r)
      for (let c = 0; c < Width; ++c)
        if (!except.some((e) => inside(e, c, r)) && this.at(c, r) !== other.at(c, r)) ++n;
    return n;
  }
}

// Where the page shows things, in CSS pixels of the viewport, and what it says.
export function layout(engine) {
  return engine.evaluate(`(() => {
    const box = (id) => { const e = document.getElementById(id); const r = e.getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height, shown: r.width > 0 && !e.closest('[hidden]'),
               text: e.textContent, value: e.value ?? null }; };
    return { title: document.querySelector('title').textContent, ratio: devicePixelRatio, canvas: box('field'), main: box('main'), exit: box('exit'),
             level: box('level'), levels: [...document.querySelectorAll('#levels option')].map((o) => o.value),
             said: document.getElementById('said').textContent, ended: box('ended'),
             focused: document.activeElement && document.activeElement.id,
             gauge: document.getElementById('gauge').getAttribute('aria-valuenow'),
             pending: window.pendingTimers ? window.pendingTimers() : null };
  })()`);
}

// The surface as the canvas holds it, read back by getImageData; only the part in `area`.
export async function canvasPicture(engine, area = WholeSurface) {
  const [left, top, width, height] = area;
  const encoded = await engine.evaluate(`(() => {
    const canvas = document.getElementById('field');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const sx = canvas.width / ${Width}, sy = canvas.height / ${Height};
    const out = [];
    for (let r = ${top}; r < ${top + height}; ++r) {
      const y = Math.floor((r + 0.5) * sy);
      for (let c = ${left}; c < ${left + width}; ++c) {
        const i = (y * canvas.width + Math.floor((c + 0.5) * sx)) * 4;
        out.push(((data[i] << 16) | (data[i + 1] << 8) | data[i + 2]).toString(36));
      }
    }
    return out.join(',');
  })()`);
  const values = encoded.split(',');
  const colours = new Array(Width * Height).fill(-1);
  let next = 0;
  for (let r = top; r < top + height; ++r)
    for (let c = left; c < left + width; ++c) colours[r * Width + c] = parseInt(values[next++], 36);
  return new Picture(colours);
}

// The surface as a screenshot of the viewport shows it.
export async function shownPicture(engine) {
  const [png, seen] = await Promise.all([engine.screenshot(), layout(engine)]);
  const image = PNG.sync.read(png);
  const { canvas, ratio } = seen;
  const colours = new Array(Width * Height);
  for (let r = 0; r < Height; ++r) {
    const y = Math.floor((canvas.top + ((r + 0.5) * canvas.height) / Height) * ratio);
    for (let c = 0; c < Width; ++c) {
      const x = Math.floor((canvas.left + ((c + 0.5) * canvas.width) / Width) * ratio);
      const i = (y * image.width + x) * 4;
      colours[r * Width + c] = (image.data[i] << 16) | (image.data[i + 1] << 8) | image.data[i + 2];
    }
  }
  return new Picture(colours);
}

// The gauge's lit segments as they show: the yellow runs along its middle row. Undefined where
// the gauge shows something no gauge shows (yellow outside whole segments, or other colours).
export function litSegments(picture, face) {
  const [l, t, w, h] = Gauge;
  const middle = t + Math.floor(h / 2);
  let runs = 0;
  let yellow = 0;
  for (let c = l; c < l + w; ++c) {
    const here = picture.at(c, middle) === Colours.Yellow;
    if (here && (c === l || picture.at(c - 1, middle) !== Colours.Yellow)) ++runs;
    yellow += here;
  }
  const other = picture.count(Gauge, (c) => c !== Colours.Yellow && c !== face);
  return other === 0 && picture.count(Gauge, Colours.Yellow) === yellow * h ? runs : undefined;
}

// Waits until the condition holds for what `read` gives, and returns that; the last reading
// if it never does within `limit` ms.
export async function waitFor(read, condition, limit = 10000) {
  const end = Date.now() + limit;
  let last;
  do {
    try {
      last = await read();
    } catch (error) {
      // A page on its way to the next one has nothing to read yet.
      if (Date.now() >= end) throw error;
      await sleep(50);
      continue;
    }
    if (await condition(last)) return last;
    await sleep(20);
  } while (Date.now() < end);
  return last;
}

// The canvas's device pixels as it holds them and as a screenshot shows them.
export async function devicePictures(engine) {
  const [dataUrl, png, seen] = await Promise.all([
    engine.evaluate(`document.getElementById('field').toDataURL('image/png')`), engine.screenshot(), layout(engine)]);
  const canvas = PNG.sync.read(Buffer.from(dataUrl.split(',')[1], 'base64'));
  const shot = PNG.sync.read(png);
  const x0 = Math.round(seen.canvas.left * seen.ratio), y0 = Math.round(seen.canvas.top * seen.ratio);
  const held = (x, y) => { const i = (y * canvas.width + x) * 4; return (canvas.data[i] << 16) | (canvas.data[i + 1] << 8) | canvas.data[i + 2]; };
  const shown = (x, y) => { const i = ((y + y0) * shot.width + x + x0) * 4; return (shot.data[i] << 16) | (shot.data[i + 1] << 8) | shot.data[i + 2]; };
  return {
    canvas: { width: canvas.width, height: canvas.height },
    differences(except) {
      let n = 0;
      for (let y = 0; y < canvas.height && y + y0 < shot.height; ++y)
        for (let x = 0; x < canvas.width && x + x0 < shot.width; ++x)
          if (!except.some((e) => inside(e, x, y)) && held(x, y) !== shown(x, y)) ++n;
      return n;
    },
    // How many of the surface pixels in the area show as more than one colour.
    splitBlocks([l, t, w, h], scale) {
      let n = 0;
      for (let r = t; r < t + h; ++r)
        for (let c = l; c < l + w; ++c) {
          const first = held(c * scale, r * scale);
          let split = false;
          for (let y = 0; y < scale && !split; ++y)
            for (let x = 0; x < scale && !split; ++x) split = held(c * scale + x, r * scale + y) !== first;
          n += split;
        }
      return n;
    },
  };
}
