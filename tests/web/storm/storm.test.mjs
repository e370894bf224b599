// The page under a storm of random input, and under a flood of double-clicks on the margin as
// fast as the browser takes them (the shuffles nest, each paused call keeping its state while
// the page waits). Afterwards the board must still be whole, a click must still move a tile,
// nothing may have failed or written to the console, and the memory must have stayed bounded.
// SDVIGUSHA_STORM_SEED repeats a storm.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { enginesToTest, launch } from '../../../testkit/web/browser.mjs';
import { openGame } from '../../../testkit/web/page.mjs';
import { serve } from '../../../testkit/web/server.mjs';
import { requireSite } from '../support/site.mjs';
import { cellOf, complete, neighbours, slid, tileAt } from '../../../testkit/solver.mjs';

const stormEvents = 5000;
const floodDoubleClicks = 10000;
// Input sent while the program is busy waits in its queue; every so many events the storm
// lets it catch up, so that what is measured is the page, not an endless backlog.
const burst = 100;
const memoryLimit = { wasm: 16 * 1024 * 1024, jsGrowth: 8 * 1024 * 1024 };

// A small generator of our own, so that a seed repeats a storm.
function generator(seed) {
  let state = seed >>> 0 || 1;
  return (n) => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) % n;
  };
}

// Keys that do something to the board, and some that must do nothing; none that leaves the
// page (F5, Alt+Left) or closes it.
const keys = ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown', 'Enter', ' ', 'Escape', 'Tab',
  'Shift', 'Control', 'Alt', 'a', 'z', '5', 'Home', 'End', 'PageUp', 'PageDown', 'Backspace', 'Delete'];

async function memory(page, engine) {
  const wasm = await page.evaluate(() => window.sdvigusha.memoryBytes());
  if (engine !== 'chromium') return { wasm };
  await page.evaluate(() => window.gc?.());
  const { JSHeapUsedSize } = await page.metrics();
  return { wasm, js: JSHeapUsedSize };
}

async function stillPlays(game, storm = '') {
  const board = await game.read();
  assert.ok(complete(board), `the board is broken: ${board} ${storm}`);
  await game.settle();
  const tile = tileAt(board, neighbours(cellOf(board, 0))[0]);
  const at = await game.cell(cellOf(board, tile));
  await game.page.mouse.click(at.x, at.y);
  assert.equal(await game.settle(), slid(board, tile), `a click no longer moves a tile ${storm}`);
}

for (const engine of enginesToTest()) {
  describe(engine, () => {
    let browser;
    let server;
    let opened;

    before(async () => {
      server = await serve(requireSite());
      // Chromium lets the page collect its garbage on request, for a fair measure of its heap.
      browser = await launch(engine, { args: engine === 'chromium' ? ['--js-flags=--expose-gc'] : [] });
    });
    after(async () => {
      await browser?.close();
      await server?.close();
    });
    afterEach(async () => {
      if (opened) {
        const { problems, context } = opened;
        opened = undefined;
        await context.close();
        assert.deepEqual(problems, [], 'the page wrote to its console or failed');
      }
    });

    test(`${stormEvents} random clicks, double-clicks, taps and keys`, { timeout: 540000 }, async () => {
      opened = await openGame(browser, server.url, { viewport: engine === 'chromium' ? { width: 800, height: 600, hasTouch: true } : undefined });
      const { game, page } = opened;
      await game.settle();
      const start = await memory(page, engine);
      const seed = Number(process.env.SDVIGUSHA_STORM_SEED ?? Date.now() % 1000000);
      const random = generator(seed);
      const corner = await game.at(0, 0);
      const far = await game.at(235, 235);
      const point = () => ({ x: corner.x + random(Math.floor(far.x - corner.x)), y: corner.y + random(Math.floor(far.y - corner.y)) });
      const counts = { click: 0, double: 0, tap: 0, key: 0 };
      for (let i = 0; i < stormEvents; ++i) {
        const kind = random(10);
        if (kind < 5) {
          const at = point();
          await page.mouse.click(at.x, at.y);
          counts.click++;
        } else if (kind < 7) {
          const at = point();
          await page.mouse.click(at.x, at.y, { count: 2 });
          counts.double++;
        } else if (kind < 8 && engine === 'chromium') {
          const at = point();
          await page.touchscreen.tap(at.x, at.y);
          counts.tap++;
        } else {
          await page.keyboard.press(keys[random(keys.length)]);
          counts.key++;
        }
        if (i % burst === burst - 1) {
          await game.idle();
          // The watcher's record of frames is the test's, not the page's: it must not count.
          await page.evaluate(() => { window.watched.frames.length = 0; });
        }
      }
      // Any box the storm opened, closed.
      while ((await game.boxes()).length > 0) {
        await page.keyboard.press('Escape');
        await game.idle();
      }
      await stillPlays(game, `seed ${seed}`);
      const end = await memory(page, engine);
      assert.ok(counts.click > 0 && counts.double > 0 && counts.key > 0, JSON.stringify(counts));
      assert.ok(end.wasm <= memoryLimit.wasm && end.wasm === start.wasm, `WebAssembly memory ${start.wasm} then ${end.wasm}`);
      if (end.js !== undefined) assert.ok(end.js - start.js <= memoryLimit.jsGrowth, `JS heap ${start.js} then ${end.js}`);
    });

    test(`a flood of ${floodDoubleClicks} double-clicks on the margin`, { timeout: 540000 }, async () => {
      opened = await openGame(browser, server.url);
      const { game, page } = opened;
      await game.settle();
      const start = await memory(page, engine);
      const margin = await game.at(120, 4);
      if (engine === 'chromium') {
        // Straight through the DevTools protocol, every event sent without waiting for the
        // one before: as fast as the browser takes them.
        const session = await page.createCDPSession();
        const sent = [];
        for (let i = 0; i < floodDoubleClicks; ++i) {
          for (const clickCount of [1, 2]) {
            for (const type of ['mousePressed', 'mouseReleased']) {
              sent.push(session.send('Input.dispatchMouseEvent', { type, x: margin.x, y: margin.y, button: 'left', clickCount }));
            }
          }
        }
        await Promise.all(sent);
        await session.detach();
      } else {
        for (let i = 0; i < floodDoubleClicks; ++i) await page.mouse.click(margin.x, margin.y, { count: 2 });
      }
      await game.idle();
      await page.evaluate(() => { window.watched.frames.length = 0; });
      await stillPlays(game);
      const end = await memory(page, engine);
      assert.ok(end.wasm <= memoryLimit.wasm && end.wasm === start.wasm, `WebAssembly memory ${start.wasm} then ${end.wasm}`);
      if (end.js !== undefined) assert.ok(end.js - start.js <= memoryLimit.jsGrowth, `JS heap ${start.js} then ${end.js}`);
    });
  });
}
