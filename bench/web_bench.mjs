// The browser version against its floor (bench/web_floor/: the same fifteen buttons and the
// same slide in plain JavaScript), interleaved run by run, in each engine: navigation to the
// first shuffled board by the browser's paint timing (first contentful paint, the tiles'
// element timing, largest contentful paint) and by the clock in the frame callback that first
// sees it, what that first paint needs (gzipped, by file), the WebAssembly memory, 10 s idle
// (animation frames asked for, CPU of the browser's process tree), a slide (positions
// painted, first to last step) and a double-click's shuffle. Then, where bench/web has its
// packages (npm ci there), the page audit of both pages, mobile and desktop.
//
//   node bench/web_bench.mjs SITE_FOLDER [RUNS]
//   (AUDIT_RUNS: the page audit's runs per page and preset, 3; 0 skips it)

import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';
import { setTimeout as wait } from 'node:timers/promises';
import { enginesToTest, launch } from '../testkit/web/browser.mjs';
import { openGame } from '../testkit/web/page.mjs';
import { serve } from '../testkit/web/server.mjs';
import { cellOf, neighbours, tileAt } from '../testkit/solver.mjs';
import { CONTENT_SECURITY_POLICY, TYPES, startServer } from '../scripts/serve.mjs';

const [siteFolder, runsText = '7'] = process.argv.slice(2);
if (!siteFolder) {
  console.error('usage: web_bench.mjs SITE_FOLDER [RUNS]');
  process.exit(2);
}
const runs = Number(runsText);
const floorFolder = fileURLToPath(new URL('web_floor', import.meta.url));
const ticksPerSecond = 100; // Linux's USER_HZ for /proc's times

const finite = (values) => values.filter((v) => Number.isFinite(v)).sort((a, b) => a - b);
const median = (values) => {
  const sorted = finite(values);
  return sorted.length ? sorted[Math.floor(sorted.length / 2)] : NaN;
};
// A figure over the runs as the other benchmarks print it: median [min, max].
const spread = (values, digits = 1) => {
  const sorted = finite(values);
  if (!sorted.length) return 'n/a';
  const f = (v) => v.toFixed(digits);
  return `${f(sorted[Math.floor(sorted.length / 2)])} [${f(sorted[0])}, ${f(sorted[sorted.length - 1])}]`;
};
// Game over floor, run by run: the runs are interleaved, so each pair saw the same machine.
const ratios = (game, floor) => game.map((g, i) => g / floor[i]);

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

// Before the page's scripts: the tiles carry `elementtiming`, so that the engine reports when
// each one's number was first painted. Set as they enter the document, before any paint.
function markTiles() {
  const mark = (node) => {
    if (node.nodeType !== Node.ELEMENT_NODE) return;
    for (const tile of node.matches('.tile') ? [node] : node.querySelectorAll('.tile')) tile.setAttribute('elementtiming', 'tile');
  };
  new MutationObserver((records) => records.forEach((record) => record.addedNodes.forEach(mark)))
    .observe(document, { childList: true, subtree: true });
}

// Before the page's scripts: the tasks over 50 ms from then on (Chromium's long tasks; Firefox
// reports none).
function watchLongTasks() {
  window.longTasks = [];
  if (!(PerformanceObserver.supportedEntryTypes ?? []).includes('longtask')) {
    window.longTasks = null;
    return;
  }
  new PerformanceObserver((list) => window.longTasks.push(...list.getEntries().map((entry) => entry.duration)))
    .observe({ type: 'longtask' });
}

// The paint timing entries since navigation: first contentful paint, the last of the fifteen
// tiles' element timings, the largest contentful paint and what it was. null where this engine
// has no such entries (Firefox: no element timing).
function paintTiming(page) {
  return page.evaluate(async () => {
    const types = PerformanceObserver.supportedEntryTypes ?? [];
    const buffered = async (type) => {
      if (!types.includes(type)) return null;
      const seen = [];
      const observer = new PerformanceObserver((list) => seen.push(...list.getEntries()));
      observer.observe({ type, buffered: true });
      // Buffered entries come in a task of their own.
      await new Promise((resolve) => setTimeout(resolve, 50));
      seen.push(...observer.takeRecords());
      observer.disconnect();
      return seen;
    };
    const fcp = types.includes('paint') ? performance.getEntriesByName('first-contentful-paint')[0]?.startTime ?? -1 : null;
    const contentful = await buffered('largest-contentful-paint');
    const elements = await buffered('element');
    const tiles = elements?.filter((entry) => entry.identifier === 'tile');
    const largest = contentful?.[contentful.length - 1];
    return {
      fcp,
      tiles: tiles ? (tiles.length === 15 ? Math.max(...tiles.map((entry) => entry.renderTime || entry.startTime)) : -1) : null,
      lcp: contentful ? largest?.startTime ?? -1 : null,
      lcpElement: largest?.element ? `${largest.element.tagName.toLowerCase()}.${largest.element.className}` : '',
    };
  });
}

async function measure(browser, url, engine) {
  const { game, page, context } = await openGame(browser, url, { init: [markTiles, watchLongTasks] });
  await game.settle();
  // Loading ends with the first board waiting for input.
  const longTasks = await page.evaluate(() => window.longTasks && [...window.longTasks]);
  const frames = (await game.frames()).filter((frame) => frame.shown);
  const shuffled = frames.find((frame) => frame.position === game.last);
  const paint = await paintTiming(page);
  // -1: the engine has the entry type, the page gave no such entry.
  const entry = (v) => (v === null || v < 0 ? NaN : v);
  const result = {
    fcp: entry(paint.fcp),
    tiles: entry(paint.tiles),
    lcp: entry(paint.lcp),
    has: { fcp: paint.fcp !== null, tiles: paint.tiles !== null, lcp: paint.lcp !== null },
    lcpElement: paint.lcpElement,
    firstBoard: shuffled?.now ?? NaN,
    firstPaint: frames[0]?.now ?? NaN,
    stamp: shuffled?.t ?? NaN,
    longTasks: longTasks ? longTasks.length : NaN,
    longest: longTasks ? Math.max(0, ...longTasks) : NaN,
  };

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

// The page holds its scripts and styles inline where the build puts them there.
const gameFiles = ['index.html', 'loader.js', 'page.css', 'toolkit.css', 'sdvigusha.js', 'sdvigusha.wasm']
  .filter((file) => existsSync(join(siteFolder, file)));
const floorFiles = ['index.html', 'floor.js'];
const gameBytes = firstPaintBytes(siteFolder, gameFiles);
const floorBytes = firstPaintBytes(floorFolder, floorFiles);
const total = (bytes) => bytes.reduce((sum, [, n]) => sum + n, 0);
console.log('first paint needs, gzipped -9:');
for (const [file, n] of gameBytes) console.log(`  ${file.padEnd(24)} ${String(n).padStart(7)} B`);
console.log(`  ${'game, in all'.padEnd(24)} ${String(total(gameBytes)).padStart(7)} B  (target: at most 61440)`);
console.log(`  ${'floor, in all'.padEnd(24)} ${String(total(floorBytes)).padStart(7)} B`);

// The page audit: Lighthouse from bench/web's own packages, each run in a Chromium of its own.
const lighthouse = fileURLToPath(new URL('web/node_modules/lighthouse/cli/index.js', import.meta.url));
const auditRuns = Number(process.env.AUDIT_RUNS ?? 3);
const presets = ['mobile', 'desktop'];
const run = promisify(execFile);

// One audit of `url`: performance score, total blocking time, largest contentful paint,
// cumulative layout shift, and the audits that errored.
async function audit(url, preset, folder) {
  const out = join(folder, 'report.json');
  const root = process.getuid?.() === 0;
  const args = [lighthouse, url, '--only-categories=performance', '--output=json', `--output-path=${out}`, '--quiet',
    `--chrome-flags=--headless=new${root ? ' --no-sandbox' : ''}`];
  if (preset === 'desktop') args.push('--preset=desktop');
  await run(process.execPath, args, {
    env: { ...process.env, CHROME_PATH: process.env.CHROME_PATH ?? '/usr/bin/chromium' },
    maxBuffer: 16 * 1048576,
  });
  const report = JSON.parse(readFileSync(out, 'utf8'));
  rmSync(out, { force: true });
  if (report.runtimeError) throw new Error(`${report.runtimeError.code}: ${report.runtimeError.message}`);
  const value = (id) => report.audits[id]?.numericValue ?? NaN;
  const score = report.categories.performance.score;
  return {
    score: score === null ? NaN : score * 100,
    tbt: value('total-blocking-time'),
    lcp: value('largest-contentful-paint'),
    cls: value('cumulative-layout-shift'),
    errors: Object.values(report.audits).filter((a) => a.scoreDisplayMode === 'error').map((a) => [a.id, a.errorMessage ?? '']),
    version: report.lighthouseVersion,
  };
}

// The floor under the site's own policy, plus its inline style's hash: a floor page whose
// style the policy blocked would be measured unstyled.
function floorIntercept() {
  const page = readFileSync(join(floorFolder, 'index.html'), 'utf8');
  const hashes = [...page.matchAll(/<style>([\s\S]*?)<\/style>/g)]
    .map(([, css]) => `'sha256-${createHash('sha256').update(css).digest('base64')}'`);
  const policy = CONTENT_SECURITY_POLICY.replace("style-src 'self'", `style-src 'self' ${hashes.join(' ')}`);
  return (request, response, path, headers) => {
    if (path !== '/' && path !== '/index.html') return false;
    response.writeHead(200, { ...headers, 'Content-Security-Policy': policy, 'Content-Type': TYPES['.html'] });
    response.end(request.method === 'HEAD' ? undefined : page);
    return true;
  };
}

async function pageAudit() {
  if (auditRuns <= 0) return;
  console.log('\npage audit');
  if (!existsSync(lighthouse)) {
    console.log('  skipped: no Lighthouse in bench/web/node_modules (npm ci --prefix bench/web installs it)');
    return;
  }
  // Served as a host would serve them: the site's own server, its headers and compression.
  const game = await startServer({ root: siteFolder });
  const floor = await startServer({ root: floorFolder, intercept: floorIntercept() });
  const folder = mkdtempSync(join(tmpdir(), 'sdvigusha-audit-'));
  const seen = {};
  const errors = new Map();
  let version = '';
  try {
    for (const preset of presets) {
      seen[preset] = { game: [], floor: [] };
      for (let i = 0; i < auditRuns; ++i) {
        for (const [who, site] of [['game', game], ['floor', floor]]) {
          const result = await audit(site.url, preset, folder);
          seen[preset][who].push(result);
          result.errors.forEach(([id, message]) => errors.set(id, message));
          version = result.version;
        }
      }
    }
  } catch (error) {
    console.log(`  not run: ${String(error.stderr || error.message).trim().split('\n').slice(-3).join(' / ')}`);
    return;
  } finally {
    rmSync(folder, { recursive: true, force: true });
    await game.close();
    await floor.close();
  }
  console.log(`Lighthouse ${version}, ${auditRuns} runs per page and preset, interleaved; median [min, max]`);
  console.log(`  ${''.padEnd(36)} ${'game'.padStart(24)} ${'floor'.padStart(24)}`);
  for (const preset of presets) {
    const line = (label, key, unit, digits = 0) =>
      console.log(`  ${`${preset}: ${label}`.padEnd(36)} ${spread(seen[preset].game.map((r) => r[key]), digits).padStart(24)} ${spread(seen[preset].floor.map((r) => r[key]), digits).padStart(24)} ${unit}`);
    line('performance score', 'score', '');
    line('total blocking time', 'tbt', 'ms');
    line('largest contentful paint', 'lcp', 'ms');
    line('cumulative layout shift', 'cls', '', 3);
  }
  if (errors.size) {
    const why = new Set([...errors.values()].map((message) => message.replace(/^.*(?:exception|error): /, '')));
    console.log(`  ${errors.size} audits errored (diagnostics, none weighs in the score): ${[...errors.keys()].join(', ')}`);
    console.log(`    (${[...why].join('; ')})`);
  }
}

const game = await serve(siteFolder);
const floor = await serve(floorFolder);
for (const engine of enginesToTest()) {
  const browser = await launch(engine);
  const seen = { game: [], floor: [] };
  // A fresh browser's first loads compile and warm what every later one reuses: one pair
  // not counted.
  await measure(browser, game.url, engine);
  await measure(browser, floor.url, engine);
  for (let i = 0; i < runs; ++i) {
    seen.game.push(await measure(browser, game.url, engine));
    seen.floor.push(await measure(browser, floor.url, engine));
  }
  const quiet = { game: await idle(browser, game.url), floor: await idle(browser, floor.url) };
  await browser.close();
  const all = (who, key, scale = 1) => seen[who].map((r) => r[key] / scale);
  const cells = (game, floor, digits) => `${spread(game, digits).padStart(24)} ${spread(floor, digits).padStart(24)}`;
  const row = (label, key, unit, target = '', scale = 1) =>
    console.log(`  ${label.padEnd(44)} ${cells(all('game', key, scale), all('floor', key, scale), 1)} ${unit}${target}`);
  const ratio = (label, key, target = '') =>
    console.log(`  ${label.padEnd(44)} ${spread(ratios(all('game', key), all('floor', key)), 2).padStart(24)} ${''.padStart(24)} ${target}`);
  const plain = (label, game, floor, unit) => console.log(`  ${label.padEnd(44)} ${game.padStart(24)} ${floor.padStart(24)} ${unit}`);
  const lcpOf = (who) => [...new Set(seen[who].map((r) => r.lcpElement).filter(Boolean))].join(', ') || '-';

  console.log(`\n${engine}, ${runs} interleaved runs after one pair not counted; median [min, max]`);
  console.log(`  ${''.padEnd(44)} ${'game'.padStart(24)} ${'floor'.padStart(24)}`);
  console.log('  navigation to the first shuffled board:');
  row('  first contentful paint', 'fcp', 'ms');
  row("  tiles' element timing, the last of 15", 'tiles', 'ms');
  row('  largest contentful paint', 'lcp', 'ms');
  plain('    its element', lcpOf('game'), lcpOf('floor'), '');
  row('  the frame callback seeing it, its clock', 'firstBoard', 'ms');
  row("  that frame's time stamp (vsync, may be early)", 'stamp', 'ms');
  row('navigation to the first board shown, clock', 'firstPaint', 'ms', '  (earlier only if a board shows before its shuffle)');
  console.log('  game / floor, run by run:');
  ratio('  first contentful paint', 'fcp', '(target: at most 1.25)');
  ratio("  tiles' element timing", 'tiles');
  ratio('  largest contentful paint', 'lcp');
  ratio('  the frame callback\'s clock', 'firstBoard', '(target: at most 1.25)');
  ratio("  the frame's time stamp (as measured before)", 'stamp');
  const missing = [['fcp', 'first contentful paint'], ['tiles', "element timing ('element')"], ['lcp', "largest contentful paint ('largest-contentful-paint')"]]
    .filter(([key]) => !seen.game[0].has[key]).map(([, what]) => what);
  if (missing.length) console.log(`  ${engine} has no ${missing.join(' and no ')} among its entry types: n/a`);
  if (engine === 'chromium') {
    row('loading: tasks over 50 ms', 'longTasks', '', '  (target: 0)');
    row('loading: the longest of them (0: none)', 'longest', 'ms');
  }
  row('slide, positions painted', 'positions', '', '  (target: 11)');
  row('slide, first to last step', 'slide', 'ms', '  (target: 125-208)');
  row('double-click to shuffled and waiting', 'shuffle', 'ms', '  (target: at most 100)');
  console.log(`  ${'WebAssembly memory'.padEnd(44)} ${spread(all('game', 'wasm', 1048576), 2).padStart(24)} ${'-'.padStart(24)} MiB  (target: at most 2)`);
  if (engine === 'chromium') row('JS heap used', 'js', 'KiB', '', 1024);
  plain('idle 10 s: animation frames asked', String(quiet.game.frames), String(quiet.floor.frames), '    (target: 0)');
  plain('idle 10 s: CPU, browser process tree', quiet.game.cpu.toFixed(2), quiet.floor.cpu.toFixed(2), '%   (target: under 1)');
  plain('browser tree, resident summed', (quiet.game.rss / 1048576).toFixed(1), (quiet.floor.rss / 1048576).toFixed(1), 'MiB');
}
await game.close();
await floor.close();
await pageAudit();
