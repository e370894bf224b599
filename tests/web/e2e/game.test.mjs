// The real page in each engine, with the input a person gives it: the mouse, the keyboard
// and, in Chromium, a touch screen. The board is read from the tiles' places on the screen,
// sampled every animation frame from the page's first script on.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { setTimeout as wait } from 'node:timers/promises';
import { enginesToTest, launch } from '../../../testkit/web/browser.mjs';
import { openGame } from '../../../testkit/web/page.mjs';
import { serve } from '../../../testkit/web/server.mjs';
import { requireSite } from '../support/site.mjs';
import {
  cellOf, complete, differences, keyForTile, neighbours, slid, solvable, solve, solved, tileAt,
  tileForKey,
} from '../../../testkit/solver.mjs';

const title = 'Сдвигуша by Drovnik';
const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// Plays one tile by a click on it or by its arrow key; the position after it.
async function play(game, tile, byKey) {
  const before = game.last;
  if (byKey) {
    const key = keyForTile(before, tile);
    assert.ok(key, `no key moves tile ${tile} in ${before}`);
    await game.page.keyboard.press(key);
  } else {
    const at = await game.cell(cellOf(before, tile));
    await game.page.mouse.click(at.x, at.y);
  }
  const after = await game.settle();
  assert.equal(after, slid(before, tile), `tile ${tile} ${byKey ? 'by key' : 'by click'}`);
  return after;
}

// Every move of a solution but the last, by clicks and keys in turn; the last tile.
async function solveAllButOne(game) {
  const solution = solve(game.last);
  assert.ok(solution.length > 0, `no solution for ${game.last}`);
  for (let i = 0; i + 1 < solution.length; ++i) {
    await play(game, solution[i], i % 2 === 1);
  }
  return solution.at(-1);
}

// The tile at `from`, as it moved frame by frame, seen from `start` (its place before).
function slideOf(frames, tile, start) {
  const seen = frames.map((frame) => ({ t: frame.t, at: frame.tiles[tile - 1] }));
  const offsets = seen.map(({ at }) => Math.abs(at[0] - start[0]) + Math.abs(at[1] - start[1]));
  const first = seen.findIndex((_, i) => offsets[i] > 0);
  const last = seen.findIndex((_, i) => offsets[i] === 55);
  if (first < 0 || last < 0) {
    return { offsets: new Set(offsets), duration: NaN, longestFrame: NaN };
  }
  let longestFrame = 0;
  for (let i = first + 1; i <= last; ++i) {
    longestFrame = Math.max(longestFrame, seen[i].t - seen[i - 1].t);
  }
  return { offsets: new Set(offsets), duration: seen[last].t - seen[first].t, longestFrame };
}

// Whether only `tile` moved in these frames (or none, without one).
function othersStill(frames, before, tile = 0) {
  const start = positionTiles(before);
  return frames.every((frame) =>
    frame.tiles.every(([x, y], i) => i + 1 === tile || (x === start[i][0] && y === start[i][1])),
  );
}

function positionTiles(position) {
  const tiles = [];
  for (let cell = 1; cell <= 16; ++cell) {
    const tile = tileAt(position, cell);
    if (tile) tiles[tile - 1] = [10 + ((cell - 1) % 4) * 55, 10 + Math.floor((cell - 1) / 4) * 55];
  }
  return tiles;
}

// A point of a cell that no open box covers.
async function uncovered(game, cell) {
  const boxes = await game.page.$$eval('dialog.box', (all) => all.map((box) => box.getBoundingClientRect().toJSON()));
  const corner = await game.at(10 + ((cell - 1) % 4) * 55, 10 + Math.floor((cell - 1) / 4) * 55);
  const far = await game.at(10 + ((cell - 1) % 4) * 55 + 50, 10 + Math.floor((cell - 1) / 4) * 55 + 50);
  for (let i = 1; i < 25; ++i) {
    for (let j = 1; j < 25; ++j) {
      const x = corner.x + ((far.x - corner.x) * i) / 25;
      const y = corner.y + ((far.y - corner.y) * j) / 25;
      if (boxes.every((r) => x < r.left || x > r.right || y < r.top || y > r.bottom)) return { x, y };
    }
  }
  return null;
}

for (const engine of enginesToTest()) {
  describe(engine, () => {
    let browser;
    let server;
    let opened;

    before(async () => {
      server = await serve(requireSite());
      browser = await launch(engine);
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
        assert.deepEqual(problems, [], 'the page wrote to its console, failed or asked something');
      }
    });

    async function open(options) {
      opened = await openGame(browser, server.url, options);
      await opened.game.settle();
      return opened.game;
    }

    test('starts shuffled: the first board painted is the shuffled one; 235 CSS px wide', async () => {
      const game = await open();
      const frames = await game.frames();
      const shown = frames.filter((frame) => frame.shown);
      assert.ok(shown.length > 0, 'no board was painted');
      for (const { position } of shown) {
        assert.notEqual(position, solved, 'the solved board was on the screen');
        // Nor a part of it: every tile in place at its home cell, the rest not yet.
        const placed = [...position].filter((c) => c !== '?' && c !== '.');
        assert.ok(placed.length === 0 || [...position].some((c, i) => c !== '?' && c !== '.' && c !== solved[i]),
          `a solved board, in part: ${position}`);
      }
      // The first shuffle runs before the first paint: the first board shown is its last.
      assert.equal(shown[0].position, game.last, 'the first shuffle was painted on its way');
      assert.ok(differences(game.last, solved) > 2, game.last);
      assert.ok(solvable(game.last), game.last);
      const page = game.page;
      assert.equal(await page.title(), title);
      const size = await page.$eval('.form .client', (client) => {
        const r = client.getBoundingClientRect();
        return [r.width, r.height, client.clientWidth, client.clientHeight];
      });
      assert.deepEqual(size.slice(2), [235, 235], 'the client area in CSS px');
      assert.deepEqual(size.slice(0, 2), [235, 235], 'the client area on a desktop screen');
    });

    test('the first shuffle, while the form is hidden, changes each tile on the page once', async () => {
      // Before the page's scripts: every change to a tile's attributes. The start runs in one
      // task and nothing changes the tiles after it until the first input.
      const countChanges = () => {
        window.tileChanges = 0;
        new MutationObserver((records) => {
          window.tileChanges += records.filter((record) => record.target.matches?.('.tile')).length;
        }).observe(document, { subtree: true, attributes: true });
      };
      const game = await open({ init: [countChanges] });
      const changes = await game.page.evaluate(() => window.tileChanges);
      // Made, then set once: its place, whether it is enabled, and the place in words that
      // describes it to assistive technology. The shuffle's own moves and enables, thousands
      // of them, stay with the program until the form shows.
      assert.ok(changes <= 15 * 4, `${changes} changes to the tiles of a hidden form`);
    });

    test('a click slides a tile in 11 painted steps over 10 ticks; other clicks do nothing', async () => {
      const game = await open();
      const blank = cellOf(game.last, 0);
      const column = (blank - 1) % 4;
      const row = (blank - 1) / 4 | 0;
      const diagonal = (row > 0 ? blank - 4 : blank + 4) + (column > 0 ? -1 : 1);
      const twoAway = column >= 2 ? blank - 2 : blank + 2;
      const before = game.last;
      const start = await game.frameCount();
      const misses = [
        ['diagonal', await game.cell(diagonal)],
        ['two away', await game.cell(twoAway)],
        ['blank', await game.cell(blank)],
        ['gap', await game.at(117, 35)],
        ['margin', await game.at(120, 4)],
      ];
      for (const [name, at] of misses) {
        await game.page.mouse.click(at.x, at.y);
        await game.idle();
        assert.equal(await game.read(), before, `a click on the ${name} moved something`);
      }
      const from = neighbours(blank)[0];
      const tile = tileAt(before, from);
      const startOfSlide = await game.frameCount();
      await play(game, tile, false);
      const frames = await game.frames(start);
      assert.ok(othersStill(frames, before, tile), 'another tile moved');
      const slide = slideOf(await game.frames(startOfSlide - 1), tile, positionTiles(before)[tile - 1]);
      for (let step = 1; step <= 11; ++step) {
        assert.ok(slide.offsets.has(5 * step), `step ${step} of 11 never painted; seen ${[...slide.offsets]}`);
      }
      // Ten pauses of a 64 Hz tick (156 ms), each ended by the frame after it; a busy machine
      // stretches frames, so the upper bound holds only where every frame came on time.
      assert.ok(slide.duration >= 125, `first to last step ${slide.duration} ms`);
      if (slide.longestFrame <= 25) {
        assert.ok(slide.duration <= 208, `first to last step ${slide.duration} ms, frames on time`);
      }
    });

    test('arrows at every edge move the tile beyond the blank, or nothing, and never scroll', async () => {
      const game = await open();
      const press = async (key) => {
        const tile = tileForKey(game.last, key);
        const expected = tile ? slid(game.last, tile) : game.last;
        await game.page.keyboard.press(key);
        assert.equal(await game.settle(), expected, key);
      };
      for (const key of ['ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight', 'ArrowRight', 'ArrowRight']) {
        await press(key);
      }
      assert.equal(cellOf(game.last, 0), 1);
      for (const key of ['ArrowDown', 'ArrowRight', 'ArrowLeft', 'ArrowUp', 'ArrowUp', 'ArrowUp', 'ArrowLeft', 'ArrowLeft']) {
        await press(key);
      }
      assert.equal(cellOf(game.last, 0), 16);
      for (const key of ['ArrowUp', 'ArrowLeft', 'ArrowRight', 'ArrowDown']) {
        await press(key);
      }
      const keys = await game.keys();
      assert.equal(keys.length, 18);
      assert.ok(keys.every((key) => key.prevented), 'an arrow went on to the browser');
    });

    test('arrows with Shift or Ctrl, and the keypad\'s, move tiles too', async () => {
      const game = await open();
      const cases = [['Shift', 'ArrowLeft'], ['Shift', 'ArrowUp'], ['Control', 'ArrowRight'], ['Control', 'ArrowDown']];
      const opposite = { ArrowLeft: 'ArrowRight', ArrowRight: 'ArrowLeft', ArrowUp: 'ArrowDown', ArrowDown: 'ArrowUp' };
      for (const [modifier, key] of cases) {
        // The opposite first where the blank is at that edge, so that the arrow has a tile.
        if (!tileForKey(game.last, key)) await play(game, tileForKey(game.last, opposite[key]), true);
        const expected = slid(game.last, tileForKey(game.last, key));
        await game.page.keyboard.down(modifier);
        await game.page.keyboard.press(key);
        await game.page.keyboard.up(modifier);
        assert.equal(await game.settle(), expected, `${modifier}+${key}`);
      }
      if (engine !== 'chromium') return;
      // The keypad's arrows (Num Lock off): Puppeteer's keyboard has none, the protocol does.
      const session = await game.page.createCDPSession();
      for (const [code, key, vk] of [['Numpad4', 'ArrowLeft', 37], ['Numpad2', 'ArrowDown', 40]]) {
        if (!tileForKey(game.last, key)) await play(game, tileForKey(game.last, opposite[key]), true);
        const expected = slid(game.last, tileForKey(game.last, key));
        for (const type of ['rawKeyDown', 'keyUp']) {
          await session.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: vk, location: 3 });
        }
        assert.equal(await game.settle(), expected, `keypad ${key}`);
      }
      await session.detach();
    });

    test('Enter, Space and the keypad Enter press the tile moved last; Tab leaves the page', async () => {
      const game = await open();
      const before = game.last;
      const tile = tileAt(before, neighbours(cellOf(before, 0))[0]);
      await play(game, tile, false);
      const keys = [['Enter', before], [' ', slid(before, tile)]];
      // Puppeteer's WebDriver BiDi keyboard has no keypad Enter.
      if (engine === 'chromium') keys.push(['NumpadEnter', before]);
      for (const [key, expected] of keys) {
        await game.page.keyboard.press(key);
        assert.equal(await game.settle(), expected, key);
      }
      await game.keys();
      const start = await game.frameCount();
      await game.page.keyboard.press('Tab');
      await game.settle();
      assert.equal(await game.frameCount(), start, 'Tab moved a tile');
      const [tab] = await game.keys();
      assert.equal(tab?.prevented, false, 'the page kept Tab to itself');
      const focused = await game.page.evaluate(() => document.activeElement?.className ?? '');
      assert.notEqual(focused, 'tile', 'Tab left the focus on a tile');
      await game.page.keyboard.press('Enter');
      await game.settle();
      assert.equal(await game.frameCount(), start, 'Enter after Tab moved a tile');
    });

    test('a clicked tile has the focus, and shows it only once the keyboard has been used', async () => {
      const game = await open();
      const tile = tileAt(game.last, neighbours(cellOf(game.last, 0))[0]);
      const ring = () => game.page.evaluate((n) => {
        const tile = [...document.querySelectorAll('.tile')].find((t) => t.textContent === String(n));
        return { focused: document.activeElement === tile, border: getComputedStyle(tile).borderTopWidth };
      }, tile);
      await play(game, tile, false);
      assert.deepEqual(await ring(), { focused: true, border: '1px' }, 'after a click');
      // A key that moves nothing.
      await game.page.keyboard.press('Shift');
      await game.settle();
      assert.deepEqual(await ring(), { focused: true, border: '2px' }, 'after a key');
    });

    test('a double-click on the free area shuffles', async () => {
      const game = await open();
      for (const [name, point] of [['margin', [120, 4]], ['gap', [117, 62]], ['blank cell', null]]) {
        const before = game.last;
        const at = point ? await game.at(...point) : await game.cell(cellOf(before, 0));
        await game.page.mouse.click(at.x, at.y, { count: 2 });
        const after = await game.settle();
        assert.ok(differences(before, after) > 2, `${name}: ${before} then ${after}`);
        assert.ok(solvable(after), after);
      }
    });

    test('a double-click on a tile that cannot move does nothing', async () => {
      const game = await open();
      const blank = cellOf(game.last, 0);
      let far = 1;
      while (far === blank || neighbours(blank).includes(far)) ++far;
      const before = game.last;
      const start = await game.frameCount();
      const at = await game.cell(far);
      await game.page.mouse.click(at.x, at.y, { count: 2 });
      const tile = tileAt(before, neighbours(blank)[0]);
      await play(game, tile, false);
      assert.ok(othersStill(await game.frames(start), before, tile), 'the double-click moved tiles');
    });

    test('the solving move opens one modal box; solving again under it opens another', { timeout: 120000 }, async () => {
      const game = await open();
      const last = await solveAllButOne(game);
      assert.deepEqual(await game.boxes(), []);
      await play(game, last, true);
      assert.equal(game.last, solved);
      await game.waitForBoxes(1);
      await wait(500);
      const boxes = await game.boxes();
      assert.deepEqual(boxes, [{ role: 'alertdialog', title, text: 'Поздравляю!', buttons: ['OK'], modal: true }]);
      if (engine === 'chromium') {
        const tree = await game.page.accessibility.snapshot();
        const find = (node) => (node.role === 'alertdialog' ? node : (node.children ?? []).map(find).find(Boolean));
        const box = find(tree);
        assert.equal(box?.name, title, 'the box is named by its title');
        assert.equal(box?.description, 'Поздравляю!', 'the box is described by its text');
      }

      // Modal: the two tiles that could move take no click, on any part of them the box
      // leaves uncovered.
      const start = await game.frameCount();
      for (const cell of [12, 15]) {
        const at = await uncovered(game, cell);
        assert.ok(at, `the box covers all of cell ${cell}`);
        await game.page.mouse.click(at.x, at.y);
      }
      await game.settle();
      await wait(300);
      assert.equal(await game.frameCount(), start, 'a tile under the box moved');
      assert.equal(game.last, solved);

      // The arrows still move tiles under it.
      await play(game, 15, true);
      assert.equal((await game.boxes()).length, 1);
      await play(game, 15, true);
      await game.waitForBoxes(2);
      await game.page.keyboard.press('Escape');
      await game.waitForBoxes(1);
      await game.page.keyboard.press('Enter');
      await game.waitForBoxes(0);
      await wait(300);
      assert.equal(await game.settle(), solved);
      assert.deepEqual(await game.boxes(), []);

      // A click moves tiles again; the box once more, and the page left with it open.
      await play(game, 12, false);
      await play(game, 12, true);
      await game.waitForBoxes(1);
      await game.page.goto('about:blank');
    });

    // Leaving at any moment: no error, no question. A reload is a new, shuffled game.
    test('leaving the page mid-shuffle, mid-slide or during the first shuffle', async () => {
      const game = await open();
      const margin = await game.at(120, 4);
      await game.page.mouse.click(margin.x, margin.y, { count: 2 });
      await game.page.reload({ waitUntil: 'load' });
      const first = await game.settle();
      assert.ok(differences(first, solved) > 2, first);
      const at = await game.cell(neighbours(cellOf(first, 0))[0]);
      await game.page.mouse.click(at.x, at.y);
      await wait(40);
      await game.page.goto('about:blank');
      // And during the first shuffle: the form shown, the program not yet waiting for input.
      await game.page.goto(server.url, { waitUntil: 'domcontentloaded' });
      await game.page.waitForFunction(() => document.querySelector('.form:not([hidden])') !== null, { polling: 'mutation' });
      await game.page.goto('about:blank');
    });

    // Leaving before the page has its program: the loading (a service worker's too) is cut.
    test('leaving the page while it loads', async () => {
      const game = await open();
      for (const waitUntil of ['domcontentloaded', 'load']) {
        await game.page.goto(server.url, { waitUntil });
        await game.page.goto('about:blank');
      }
      // Firefox logs each request of a page it cancels while the page's service worker
      // answers it, whatever the worker does: its own line, not the page's, and nothing else
      // may be said.
      const cancelled = /^page error: Failed to load ‘[^’]*’\. A ServiceWorker intercepted the request and encountered an unexpected error\.$/;
      if (engine === 'firefox') {
        const kept = opened.problems.filter((problem) => !cancelled.test(problem));
        opened.problems.splice(0, opened.problems.length, ...kept);
      }
    });

    if (engine === 'chromium') {
      // Firefox's driver here cannot emulate a touch screen.
      test('on a phone: a double-tap on the blank shuffles, a tap moves a tile, nothing zooms', async () => {
        const game = await open({ viewport: phone });
        const page = game.page;
        const session = await page.createCDPSession();
        const touch = async (type, point) =>
          session.send('Input.dispatchTouchEvent', { type, touchPoints: point ? [{ x: point.x, y: point.y }] : [] });
        const blank = await game.cell(cellOf(game.last, 0));
        const shuffledFrom = game.last;
        for (let i = 0; i < 2; ++i) {
          await touch('touchStart', blank);
          await touch('touchEnd');
          await wait(50);
        }
        const after = await game.settle();
        assert.ok(differences(shuffledFrom, after) > 2, `a double-tap: ${shuffledFrom} then ${after}`);
        assert.equal(await page.evaluate(() => visualViewport.scale), 1, 'a double-tap zoomed');

        // Past the double-tap time, so that the tap is a tap of its own.
        await wait(600);
        const tile = tileAt(game.last, neighbours(cellOf(game.last, 0))[0]);
        const before = game.last;
        const at = await game.cell(cellOf(before, tile));
        await page.touchscreen.tap(at.x, at.y);
        assert.equal(await game.settle(), slid(before, tile), 'a tap');

        const middle = await game.at(117, 117);
        await session.send('Input.synthesizePinchGesture', {
          x: Math.round(middle.x), y: Math.round(middle.y), scaleFactor: 2.5, gestureSourceType: 'touch',
        });
        await wait(300);
        assert.equal(await page.evaluate(() => visualViewport.scale), 1, 'a pinch zoomed');
        await session.detach();
      });
    }

    if (engine === 'chromium') {
      // A finger through the protocol: the browser itself decides, by its touch adjustment,
      // which element each tap goes to. Taps of one double-tap are a frame apart.
      const finger = async (page) => {
        const session = await page.createCDPSession();
        const frame = () => page.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
        const tap = async ({ x, y }) => {
          await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
          await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
        };
        const doubleTap = async (at) => {
          await tap(at);
          await frame();
          await tap(at);
        };
        return { tap, doubleTap, detach: () => session.detach() };
      };

      // A point `depth` CSS px into the margin from one side of the client area, level with
      // the middle of `cell` (1..16), which lies along that side.
      const intoMargin = async (game, side, depth, cell) => {
        const middle = await game.cell(cell);
        return game.page.evaluate(
          (s, d, m) => {
            const r = document.querySelector('.form .client').getBoundingClientRect();
            return {
              top: { x: m.x, y: r.top + d },
              bottom: { x: m.x, y: r.bottom - d },
              left: { x: r.left + d, y: m.y },
              right: { x: r.right - d, y: m.y },
            }[s];
          },
          side, depth, middle,
        );
      };
      const cellsAlong = { top: [1, 2, 3, 4], bottom: [13, 14, 15, 16], left: [1, 5, 9, 13], right: [4, 8, 12, 16] };
      // Along a side, a cell with a tile on it: touch adjustment turns such taps onto it.
      const tiledCellAlong = (position, side) => cellsAlong[side].find((cell) => cell !== cellOf(position, 0));

      const phones = [['portrait', phone], ['landscape', { ...phone, width: phone.height, height: phone.width }]];
      for (const [name, viewport] of phones) {
        test(`on a ${name} phone: a double-tap on the free area shuffles, wherever the browser sends it`, async () => {
          const game = await open({ viewport });
          const fingers = await finger(game.page);
          const places = [];
          for (const side of ['top', 'bottom', 'left', 'right']) {
            for (const depth of [3, 6, 9]) {
              places.push([`${depth} px into the ${side} margin`, () => intoMargin(game, side, depth, tiledCellAlong(game.last, side))]);
            }
          }
          places.push(
            ['the gap between two columns', () => game.at(117.5, 90)],
            ['the gap between two rows', () => game.at(90, 117.5)],
            ['the blank cell', () => game.cell(cellOf(game.last, 0))],
          );
          for (const [place, where] of places) {
            const before = game.last;
            await fingers.doubleTap(await where());
            const after = await game.settle();
            assert.ok(differences(before, after) > 2, `${place}: ${before} then ${after}`);
            assert.ok(solvable(after), `${place}: ${after}`);
          }
          assert.equal(await game.page.evaluate(() => visualViewport.scale), 1, 'a double-tap zoomed');
          await fingers.detach();
        });

        test(`on a ${name} phone: a tap on a tile presses it, a tap beside it in the margin does not`, async () => {
          const game = await open({ viewport });
          const fingers = await finger(game.page);
          const blank = cellOf(game.last, 0);
          // A tile next to the blank along a side of the board, and the margin beside it.
          const edge = neighbours(blank).flatMap((cell) =>
            Object.keys(cellsAlong).filter((side) => cellsAlong[side].includes(cell)).map((side) => [cell, side]));
          assert.ok(edge.length > 0, `no tile next to the blank ${blank} lies along a side`);
          // A tile that cannot move, away from those: a tap on it between the margin's keeps
          // them from pairing into double-taps.
          const distance = (a, b) => Math.abs((a - 1) % 4 - (b - 1) % 4) + Math.abs(((a - 1) >> 2) - ((b - 1) >> 2));
          const far = [...Array(16).keys()].map((i) => i + 1)
            .filter((cell) => cell !== blank && !neighbours(blank).includes(cell))
            .reduce((best, cell) => (distance(cell, blank) > distance(best, blank) ? cell : best));
          const start = game.last;
          for (const [cell, side] of edge) {
            for (const depth of [3, 6, 9]) {
              await fingers.tap(await intoMargin(game, side, depth, cell));
              assert.equal(await game.settle(), start, `a tap ${depth} px into the ${side} margin beside cell ${cell}`);
              await fingers.tap(await game.cell(far));
              assert.equal(await game.settle(), start, `a tap on cell ${far}, far from the blank`);
            }
          }
          // Far from the blank a tile's double-tap does nothing; next to it the first tap slides
          // the tile, and the second presses whatever is under the finger then: no shuffle.
          await fingers.doubleTap(await game.cell(far));
          assert.equal(await game.settle(), start, `a double-tap on cell ${far}, far from the blank`);
          const tile = tileAt(start, neighbours(blank)[0]);
          await fingers.doubleTap(await game.cell(cellOf(start, tile)));
          const doubled = await game.settle();
          assert.ok([start, slid(start, tile)].includes(doubled), `a double-tap on tile ${tile}: ${start} then ${doubled}`);
          // Away from the last taps, so that this one pairs with none of them.
          const next = tileAt(doubled, neighbours(cellOf(doubled, 0)).find((cell) => cell !== cellOf(doubled, tile)));
          await fingers.tap(await game.cell(cellOf(doubled, next)));
          assert.equal(await game.settle(), slid(doubled, next), `a tap on tile ${next}`);
          await fingers.detach();
        });
      }

      test('on a phone a tapped tile shows no hover fill and no focus ring', async () => {
        const game = await open({ viewport: phone });
        const fingers = await finger(game.page);
        const plain = await game.page.$eval('.tile', (tile) => {
          const style = getComputedStyle(tile);
          return [style.backgroundColor, style.borderTopWidth];
        });
        const tile = tileAt(game.last, neighbours(cellOf(game.last, 0))[0]);
        const at = await game.cell(cellOf(game.last, tile));
        await fingers.tap(at);
        await game.settle();
        const tapped = await game.page.evaluate((n) => {
          const tile = [...document.querySelectorAll('.tile')].find((t) => t.textContent === String(n));
          const style = getComputedStyle(tile);
          return { focused: document.activeElement === tile, look: [style.backgroundColor, style.borderTopWidth] };
        }, tile);
        assert.ok(tapped.focused, 'the tapped tile has the focus');
        assert.deepEqual(tapped.look, plain, 'the tapped tile looks hovered or focused');
        await fingers.detach();
      });
    }
  });
}
