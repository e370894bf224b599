// The browser version against its floor (bench/web_floor/: the same fifteen buttons and the
// same slide in plain JavaScript), interleaved run by run, in each engine: navigation to the
// first painted shuffled board, what that first paint needs (gzipped, by file), the
// WebAssembly memory, 10 s idle (animation frames asked for, CPU of the browser's process
// tree), a slide (positions painted, first to last step) and a double-click's shuffle.
//
//   node bench/web_bench.mjs SITE_FOLDER [RUNS]

import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { setTimeout as wait } from 'node:timers/promises';
import { enginesToTest, launch } from '../tests/web/support/browser.mjs';
import { openGame } from '../tests/web/support/page.mjs';
import { serve } from '../tests/web/support/server.mjs';
import { cellOf, neighbours, tileAt } from '../tests/web/support/solver.mjs';

const [siteFolder, runsText = '7'] = process.argv.slice(2);
if (!siteFolder) {
  console.error('usage: web_bench.mjs SITE_FOLDER [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);
const floorFolder = fileURLToPath(new URL('web_floor', import.meta.url));
const ticksPerSecond = 100; // Linux's USER_HZ for /proc's times

const median = (values) => {
  const sorted = values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};

// utime + stime of a process and all below it, in clock ticks, and their resident memory.
function tree(pid) {
  const children = new Map();
  const stats = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const parent = Number(fields[1]);
      stats.set(Number(name), { ticks: Number(fields[11]) + Number(fields[12]), rss: Number(fields[21]) * 4096 });
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(name));
    } catch {
      // gone meanwhile
    }
  }
  let ticks = 0;
  let rss = 0;
  const walk = (p) => {
    const s = stats.get(p);
    if (s) {
      ticks += s.ticks;
      rss += s.rss;
    }
    for (const c of children.get(p) ?? []) walk(c);
  };
  walk(pid);
  return { ticks, rss };
}

// What the first paint needs: the page and what it loads before the board shows.
function firstPaintBytes(folder, files) {
  return files.map((file) => [file, gzipSync(readFileSync(join(folder, file)), { level: 9 }).length]);
}

async function measure(browser, url, engine) {
  const { game, page, context } = await openGame(browser, url);
  await game.settle();
  const frames = (await game.frames()).filter((frame) => frame.shown);
  const shuffled = frames.find((frame) => frame.position === game.last);
  const result = { firstBoard: shuffled?.t ?? NaN, firstPaint: frames[0]?.t ?? NaN };

  // A slide: the positions painted and its first to last step.
  const tile = tileAt(game.last, neighbours(cellOf(game.last, 0))[0]);
  const from = cellOf(game.last, tile);
  const start = [10 + ((from - 1) % 4) * 55, 10 + Math.floor((from - 1) / 4) * 55];
  const before = await game.frameCount();
  const at = await game.cell(from);
  await page.mouse.click(at.x, at.y);
  await game.settle();
  const seen = (await game.frames(before)).map((f) => ({ t: f.t, offset: Math.abs(f.tiles[tile - 1][0] - start[0]) + Math.abs(f.tiles[tile - 1][1] - start[1]) }));
  result.positions = new Set(seen.map((s) => s.offset).filter((o) => o > 0)).size;
  const first = seen.find((s) => s.offset > 0);
  const last = seen.find((s) => s.offset === 55);
  result.slide = first && last ? last.t - first.t : NaN;

  // A double-click's shuffle: from the double-click to the loop waiting again.
  const margin = await game.at(120, 4);
  await page.evaluate(() => {
    window.addEventListener('dblclick', () => { window.shuffleStart = performance.now(); }, { capture: true, once: true });
  });
  await page.mouse.click(margin.x, margin.y, { count: 2 });
  result.shuffle = await page.evaluate(async () => {
    await window.sdvigusha.idle();
    return performance.now() - window.shuffleStart;
  });
  result.wasm = await page.evaluate(() => window.sdvigusha.memoryBytes?.() ?? 0);
  if (engine === 'chromium') result.js = (await page.metrics()).JSHeapUsedSize;
  await context.close();
  return result;
}

// 10 s with nothing to do: the animation frames the page asks for, and the CPU the whole
// browser takes. No watcher here: it would ask for frames itself.
async function idle(browser, url) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    const request = window.requestAnimationFrame.bind(window);
    window.framesAsked = 0;
    window.requestAnimationFrame = (callback) => {
      window.framesAsked++;
      return request(callback);
    };
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => window.sdvigusha !== undefined);
  await page.evaluate(async () => {
    await window.sdvigusha.ready;
    await window.sdvigusha.idle();
  });
  // A browser's own work in its first ten seconds after a load (Firefox's above all) would be
  // counted against the page: the ten seconds measured are the next ones.
  await wait(11000);
  const asked = await page.evaluate(() => window.framesAsked);
  const pid = browser.process().pid;
  const before = tree(pid);
  const t0 = performance.now();
  await wait(10000);
  const after = tree(pid);
  const seconds = (performance.now() - t0) / 1000;
  const frames = (await page.evaluate(() => window.framesAsked)) - asked;
  await context.close();
  return { frames, cpu: (100 * (after.ticks - before.ticks)) / ticksPerSecond / seconds, rss: after.rss };
}

const gameFiles = ['index.html', 'loader.js', 'page.css', 'toolkit.css', 'sdvigusha.js', 'sdvigusha.wasm'];
const floorFiles = ['index.html', 'floor.js'];
const gameBytes = firstPaintBytes(siteFolder, gameFiles);
const floorBytes = firstPaintBytes(floorFolder, floorFiles);
const total = (bytes) => bytes.reduce((sum, [, n]) => sum + n, 0);
console.log('first paint needs, gzipped -9:');
for (const [file, n] of gameBytes) console.log(`  ${file.padEnd(24)} ${String(n).padStart(7)} B`);
console.log(`  ${'game, in all'.padEnd(24)} ${String(total(gameBytes)).padStart(7)} B  (target: at most 61440)`);
console.log(`  ${'floor, in all'.padEnd(24)} ${String(total(floorBytes)).padStart(7)} B`);

const game = await serve(siteFolder);
const floor = await serve(floorFolder);
for (const engine of enginesToTest()) {
  const browser = await launch(engine);
  const seen = { game: [], floor: [] };
  for (let run = 0; run < runs; ++run) {
    seen.game.push(await measure(browser, game.url, engine));
    seen.floor.push(await measure(browser, floor.url, engine));
  }
  const quiet = { game: await idle(browser, game.url), floor: await idle(browser, floor.url) };
  await browser.close();
  const m = (who, key) => median(seen[who].map((r) => r[key]));
  const row = (label, key, unit, target = '') =>
    console.log(`  ${label.padEnd(38)} ${m('game', key).toFixed(1).padStart(9)} ${m('floor', key).toFixed(1).padStart(9)} ${unit}${target}`);
  console.log(`\n${engine}, medians of ${runs} interleaved runs          game     floor`);
  row('navigation to the first shuffled board', 'firstBoard', 'ms');
  row('navigation to the first painted board', 'firstPaint', 'ms');
  console.log(`  ${'first shuffled board / floor\'s paint'.padEnd(38)} ${(m('game', 'firstBoard') / m('floor', 'firstPaint')).toFixed(2).padStart(9)}           (target: at most 1.25)`);
  row('slide, positions painted', 'positions', '', '  (target: 11)');
  row('slide, first to last step', 'slide', 'ms', '  (target: 125-208)');
  row('double-click to shuffled and waiting', 'shuffle', 'ms', '  (target: at most 100)');
  console.log(`  ${'WebAssembly memory'.padEnd(38)} ${(m('game', 'wasm') / 1048576).toFixed(2).padStart(9)} ${'-'.padStart(9)} MiB  (target: at most 2)`);
  if (engine === 'chromium') row('JS heap used', 'js', 'B');
  console.log(`  ${'idle 10 s: animation frames asked'.padEnd(38)} ${String(quiet.game.frames).padStart(9)} ${String(quiet.floor.frames).padStart(9)}     (target: 0)`);
  console.log(`  ${'idle 10 s: CPU, browser process tree'.padEnd(38)} ${quiet.game.cpu.toFixed(2).padStart(9)} ${quiet.floor.cpu.toFixed(2).padStart(9)} %   (target: under 1)`);
  console.log(`  ${'browser tree, resident summed'.padEnd(38)} ${(quiet.game.rss / 1048576).toFixed(1).padStart(9)} ${(quiet.floor.rss / 1048576).toFixed(1).padStart(9)} MiB`);
}
await game.close();
await floor.close();
