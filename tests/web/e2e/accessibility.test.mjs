// The game as a player who cannot see the screen plays it: the board read from the page's
// accessibility tree alone (support/tree.mjs), the keyboard alone for input. The screen is
// looked at only to check that the tree tells the truth about it.

import assert from 'node:assert/strict';
import { after, afterEach, before, describe, test } from 'node:test';
import { enginesToTest, launch } from '../../../testkit/web/browser.mjs';
import { openGame } from '../../../testkit/web/page.mjs';
import { serve } from '../../../testkit/web/server.mjs';
import { requireSite } from '../support/site.mjs';
import { differences, keyForTile, slid, solvable, solve, solved } from '../../../testkit/solver.mjs';
import { treeOf } from '../support/tree.mjs';

const title = 'Сдвигуша by Drovnik';
const phone = { width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 3 };

// Installed before the page's scripts: every F2 as it left the page, with its key code and
// whether the page kept it from the browser.
function recordF2() {
  const seen = [];
  window.addEventListener('keydown', (event) => {
    if (event.key === 'F2') seen.push({ keyCode: event.keyCode, prevented: event.defaultPrevented });
  });
  Object.defineProperty(window, 'f2', { value: seen, enumerable: false });
}

// A reader's press of a tile, as a browser's accessibility interface makes one: the button's
// mousedown, mouseup and click at its middle, as Firefox sends them for a press, or with
// `clickOnly` its click() alone, the least any engine sends.
async function readerPress(page, tile, clickOnly = false) {
  await page.evaluate((text, simulated) => {
    const button = [...document.querySelectorAll('button.tile')].find((b) => b.textContent === text);
    if (simulated) {
      button.click();
      return;
    }
    const rect = button.getBoundingClientRect();
    const init = { bubbles: true, cancelable: true, composed: true, view: window, detail: 1,
      clientX: rect.left + rect.width / 2, clientY: rect.top + rect.height / 2 };
    for (const kind of ['mousedown', 'mouseup', 'click']) button.dispatchEvent(new MouseEvent(kind, init));
  }, String(tile), clickOnly);
}

// Where each tile stands on the page, by its number.
function tilePlaces(page) {
  return page.evaluate(() => Object.fromEntries([...document.querySelectorAll('button.tile')]
    .map((b) => [b.textContent, `${b.style.left} ${b.style.top}`])));
}

for (const engine of enginesToTest()) {
  describe(engine, () => {
    let browser;
    let server;
    let opened;
    let tree;

    before(async () => {
      server = await serve(requireSite());
      browser = await launch(engine);
    });
    after(async () => {
      await browser?.close();
      await server?.close();
    });
    afterEach(async () => {
      await tree?.close();
      tree = undefined;
      if (opened) {
        const { problems, context } = opened;
        opened = undefined;
        await context.close();
        assert.deepEqual(problems, [], 'the page wrote to its console, failed or asked something');
      }
    });

    async function open(viewport) {
      opened = await openGame(browser, server.url, { viewport, watched: false, init: [recordF2] });
      await opened.game.idle();
      tree = await treeOf(opened.page, engine, { names: [title] });
      return opened.game;
    }

    // The board in the tree, after the input sent so far is handled.
    async function board(game, options) {
      await game.idle();
      const read = await tree.board(options);
      assert.ok(read, 'no grid in the tree');
      return read;
    }

    for (const [screen, viewport] of [['a desktop', undefined], ['a phone', phone]]) {
      test(`the tree holds the board: a grid of four rows of four cells, each where ${screen}'s screen shows it`, async () => {
        const game = await open(viewport);
        const read = await board(game, { screen: true });
        assert.equal(read.name, title, 'the grid is named by the window\'s caption');
        assert.deepEqual(read.cells.map((row) => row.length), [4, 4, 4, 4], 'four rows of four cells');
        assert.deepEqual(read.cells.flat().sort((a, b) => a - b), [...Array(16).keys()], 'each tile once, one blank');
        assert.ok(solvable(read.position) && differences(read.position, solved) > 2, `shuffled: ${read.position}`);
        // Each cell's button is on the screen at its row's and column's place of the client area.
        const scale = read.area.width / 235;
        read.cells.forEach((row, r) => row.forEach((tile, c) => {
          if (!tile) return;
          const box = read.boxes[tile];
          const at = (n) => 10 + 55 * n;
          const where = `tile ${tile} in row ${r + 1}, column ${c + 1}`;
          assert.ok(Math.abs(box.x - (read.area.x + at(c) * scale)) < 0.5, `${where}: x ${box.x}`);
          assert.ok(Math.abs(box.y - (read.area.y + at(r) * scale)) < 0.5, `${where}: y ${box.y}`);
          assert.ok(Math.abs(box.width - 50 * scale) < 0.5 && Math.abs(box.height - 50 * scale) < 0.5, `${where}: ${box.width}×${box.height}`);
        }));
      });
    }

    test('a whole game by the keys, read from the tree: each move focused in its new cell, the box, F2', { timeout: 240000 }, async (t) => {
      const game = await open();
      const page = game.page;
      let read = await board(game);
      // A reader's press of a tile beside the blank moves it, as a click does.
      const beside = [...Array(16).keys()].find((tile) => tile > 0 && keyForTile(read.position, tile));
      await readerPress(page, beside);
      const pressed = slid(read.position, beside);
      read = await board(game);
      assert.equal(read.position, pressed, `a reader's press of tile ${beside}`);
      const solution = solve(read.position);
      assert.ok(solution.length > 0, `no solution for ${read.position}`);
      t.diagnostic(`${solution.length} moves from ${read.position}`);
      for (const [i, tile] of solution.entries()) {
        const before = read.position;
        const key = keyForTile(before, tile);
        assert.ok(key, `no key moves tile ${tile} in ${before}`);
        await page.keyboard.press(key);
        if (i + 1 === solution.length) break;
        read = await board(game);
        assert.equal(read.position, slid(before, tile), `move ${i + 1}, tile ${tile} by ${key}`);
        // The moved tile has the focus, in the cell that was blank.
        assert.equal(read.focused, tile, `move ${i + 1}: the focus is not on tile ${tile}`);
      }

      // The solving move: the box, with its text, and the board gone from the tree meanwhile
      // (the box is modal: the page behind it is inert).
      await game.idle();
      const box = { role: 'alertdialog', name: title, description: 'Поздравляю!', buttons: ['OK'], focused: 'OK' };
      assert.deepEqual(await tree.boxes(), [box], 'the box in the tree');
      assert.equal(await tree.board(), null, 'the board is in the tree under the box');

      // A reader's press under the box moves nothing, whichever tile it presses.
      const places = await tilePlaces(page);
      for (let tile = 1; tile <= 15; ++tile) {
        for (const clickOnly of [false, true]) {
          await readerPress(page, tile, clickOnly);
          await game.idle();
          assert.deepEqual(await tilePlaces(page), places,
            `a reader's press of tile ${tile} under the box${clickOnly ? ', by click()' : ''}`);
        }
      }
      assert.deepEqual(await tree.boxes(), [box], 'a reader\'s press under the box');

      // F2 under the box does nothing.
      await page.keyboard.press('F2');
      await game.idle();
      assert.deepEqual(await tree.boxes(), [box], 'F2 under the box');
      await page.keyboard.press('Enter');
      read = await board(game);
      assert.deepEqual(await tree.boxes(), [], 'Enter left the box open');
      assert.equal(read.position, solved, 'F2 under the box started a new game');
      assert.equal(read.focused, solution.at(-1), 'the focus is not back on the last tile moved');

      // F2 now: a new, shuffled board.
      await page.keyboard.press('F2');
      read = await board(game);
      assert.ok(differences(read.position, solved) > 2, `F2 gave ${read.position}`);
      assert.ok(solvable(read.position), read.position);
      const f2 = await page.evaluate(() => window.f2);
      assert.deepEqual(f2, [{ keyCode: 113, prevented: true }, { keyCode: 113, prevented: true }],
        'F2 reached the page as key 113, kept from the browser');
    });
  });
}
