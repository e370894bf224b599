// Opening the game's page and reading its board from outside: from the tiles' places on the
// screen, as the page paints them, never from the program's own state.

import { complete } from '../solver.mjs';

// Installed before the page's own scripts: each animation frame, the places of the tiles as
// getBoundingClientRect gives them, in the form's logical pixels, kept whenever they changed.
// A sample taken first thing in a frame shows what the frame before painted; `t` is the
// frame's own time stamp (its vsync, which may come before the page made what it shows),
// `now` the clock as the sample began. Also every key press as it left the page: whether the
// page took it (defaultPrevented).
function watch() {
  const frames = [];
  const keys = [];
  let last = '';
  const read = () => {
    const client = document.querySelector('.form .client');
    if (!client) return null;
    const form = client.closest('.form');
    const area = client.getBoundingClientRect();
    const tiles = [];
    let scale = 1;
    for (const tile of client.querySelectorAll('.tile')) {
      const r = tile.getBoundingClientRect();
      scale = r.width / 50 || scale;
      tiles[Number(tile.textContent)] = [
        Math.round((r.left - area.left) / scale - client.clientLeft),
        Math.round((r.top - area.top) / scale - client.clientTop),
      ];
    }
    const shown = !form.hidden && area.width > 0 && getComputedStyle(form).visibility !== 'hidden';
    return { shown, tiles: tiles.slice(1) };
  };
  const sample = (t) => {
    const now = performance.now();
    const seen = read();
    const text = JSON.stringify(seen);
    if (seen && text !== last) {
      last = text;
      frames.push({ t, now, ...seen });
    }
    requestAnimationFrame(sample);
  };
  requestAnimationFrame(sample);
  window.addEventListener('keydown', (event) => keys.push({ key: event.key, prevented: event.defaultPrevented }));
  Object.defineProperty(window, 'watched', { value: { frames, keys, read }, enumerable: false });
}

// The position, in the notation of solver.mjs, that tile places make: '?' where no tile
// stands at a cell's corner, '.' for the blank when the other fifteen are all in place.
export function positionOf(tiles) {
  const cells = new Array(16).fill('?');
  tiles.forEach(([x, y], index) => {
    const column = (x - 10) / 55;
    const row = (y - 10) / 55;
    if (Number.isInteger(column) && Number.isInteger(row) && column >= 0 && column < 4 && row >= 0 && row < 4) {
      cells[row * 4 + column] = cells[row * 4 + column] === '?' ? (index + 1).toString(16).toUpperCase() : '!';
    }
  });
  const free = cells.filter((c) => c === '?').length;
  return cells.map((c) => (c === '?' && free === 1 ? '.' : c === '!' ? '?' : c)).join('');
}

// A new page in a private context of its own, watched from its first script on. Whatever
// the page writes to its console, any error and any dialog of the browser's own
// (beforeunload) land in `problems`. `init`: more functions to run before the page's scripts.
export async function openGame(browser, url, { viewport, watched = true, init = [] } = {}) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const problems = [];
  page.on('console', (message) => problems.push(`console ${message.type()}: ${message.text()}`));
  page.on('pageerror', (error) => problems.push(`page error: ${error.message ?? error}`));
  page.on('dialog', (dialog) => {
    problems.push(`dialog ${dialog.type()}: ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  if (viewport) await page.setViewport(viewport);
  if (watched) await page.evaluateOnNewDocument(watch);
  for (const script of init) await page.evaluateOnNewDocument(script);
  await page.goto(url, { waitUntil: 'load' });
  const game = new Game(page, problems);
  return { context, page, problems, game };
}

export class Game {
  constructor(page, problems) {
    this.page = page;
    this.problems = problems;
    this.last = '';
  }

  // Until the program's loop waits for input: its first shuffle or the input sent so far
  // handled, slides included.
  async idle() {
    await this.page.waitForFunction(() => window.sdvigusha !== undefined, { timeout: 20000 });
    await this.page.evaluate(async () => {
      await window.sdvigusha.ready;
      await window.sdvigusha.idle();
      // One more frame, so that the watcher has sampled what the last one painted.
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    });
  }

  // The board as the page shows it now.
  async read() {
    const seen = await this.page.evaluate(() => window.watched?.read() ?? null);
    return seen ? positionOf(seen.tiles) : '';
  }

  async settle() {
    await this.idle();
    this.last = await this.read();
    if (!complete(this.last)) throw new Error(`no whole board: ${this.last}`);
    return this.last;
  }

  // The frames sampled since `from` (an index), each as {t, shown, position, tiles}.
  async frames(from = 0) {
    const frames = await this.page.evaluate((start) => window.watched.frames.slice(start), from);
    return frames.map((frame) => ({ ...frame, position: positionOf(frame.tiles) }));
  }

  async frameCount() {
    return this.page.evaluate(() => window.watched.frames.length);
  }

  async keys() {
    return this.page.evaluate(() => window.watched.keys.splice(0));
  }

  // Where a point of the form's client area (logical pixels) is in the viewport.
  async at(x, y) {
    return this.page.evaluate(
      (px, py) => {
        const client = document.querySelector('.form .client');
        const area = client.getBoundingClientRect();
        const tile = client.querySelector('.tile').getBoundingClientRect();
        const scale = tile.width / 50;
        return { x: area.left + (client.clientLeft + px) * scale, y: area.top + (client.clientTop + py) * scale };
      },
      x,
      y,
    );
  }

  // The middle of a cell, 1..16.
  async cell(cell) {
    return this.at(10 + ((cell - 1) % 4) * 55 + 25, 10 + Math.floor((cell - 1) / 4) * 55 + 25);
  }

  async boxes() {
    return this.page.evaluate(() =>
      [...document.querySelectorAll('dialog.box')].filter((box) => box.open).map((box) => ({
        role: box.getAttribute('role'),
        title: document.getElementById(box.getAttribute('aria-labelledby'))?.textContent ?? null,
        text: document.getElementById(box.getAttribute('aria-describedby'))?.textContent ?? null,
        buttons: [...box.querySelectorAll('button')].map((button) => button.textContent.trim()),
        modal: box.matches(':modal'),
      })),
    );
  }

  async waitForBoxes(count, timeout = 5000) {
    await this.page.waitForFunction(
      (n) => [...document.querySelectorAll('dialog.box')].filter((box) => box.open).length === n,
      { timeout },
      count,
    );
  }
}
