// The site as a visitor's browser gets it, in each engine: one sentence for each environment
// the game cannot run in, a normal run that prints nothing and breaks no rule of the page's
// security policy, the board's size on a desktop and on a phone, the manifest, and the
// service worker: a second visit offline, a new build replacing the cached one, no file kept
// that the build did not make, and nothing kept after a start that failed.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createHash} from 'node:crypto';
import {cpSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync}
    from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {pathToFileURL} from 'node:url';
import {after, before, describe, test} from 'node:test';

import {enginesToTest, launch} from '../../../testkit/web/browser.mjs';
import {startServer} from '../../../scripts/serve.mjs';
import {repository, siteFolder, watch, waitForGame, statusOf} from './page.mjs';

const site = siteFolder();

// Firefox reports, as it should, among the page's errors a .wasm whose bytes are not the
// build's.
const refusedByDigest = /^None of the “sha256” hashes in the integrity attribute match/;

// Each way the game cannot start, how it is staged, and words of the sentence it must show.
const badEnvironments = [
    {
        name: 'no WebAssembly',
        prepare: (page) => page.evaluateOnNewDocument(() => {
            delete globalThis.WebAssembly;
        }),
        words: ['не умеет запускать WebAssembly', 'cannot run WebAssembly'],
    },
    {
        name: 'the .wasm with a wrong type',
        intercept: (request, response, path, headers) => {
            if (path !== '/sdvigusha.wasm') {
                return false;
            }
            response.writeHead(200, {...headers, 'Content-Type': 'application/octet-stream'});
            response.end(readFileSync(join(site, 'sdvigusha.wasm')));
            return true;
        },
        words: ['с типом «application/octet-stream», а нужен application/wasm',
            'must be application/wasm'],
    },
    {
        name: 'the .wasm with a type that looks like a pattern',
        intercept: (request, response, path, headers) => {
            if (path !== '/sdvigusha.wasm') {
                return false;
            }
            response.writeHead(200, {...headers, 'Content-Type': 'text/$&$1<b>'});
            response.end(readFileSync(join(site, 'sdvigusha.wasm')));
            return true;
        },
        words: ['с типом «text/$&$1<b>»', 'as "text/$&$1<b>"'],
    },
    {
        name: 'a missing .wasm',
        intercept: answer('/sdvigusha.wasm', 404),
        words: ['не отдал файл игры sdvigusha.wasm (HTTP 404)', 'sdvigusha.wasm (HTTP 404)'],
        expected: refusedByDigest,
    },
    {
        name: 'a damaged .wasm',
        intercept: (request, response, path, headers) => {
            if (path !== '/sdvigusha.wasm') {
                return false;
            }
            response.writeHead(200, {...headers, 'Content-Type': 'application/wasm'});
            response.end(readFileSync(join(site, 'sdvigusha.wasm')).subarray(0, 64));
            return true;
        },
        words: ['sdvigusha.wasm повреждён', 'is damaged'],
        expected: refusedByDigest,
    },
    {
        name: 'the .wasm redirected to another site',
        // A host that keeps its large files elsewhere: the page's policy takes files from its
        // own origin only. localhost is another origin than 127.0.0.1, on the same server.
        intercept: (request, response, path, headers) => {
            if (path !== '/sdvigusha.wasm' || !request.headers.host.startsWith('127.0.0.1:')) {
                return false;
            }
            response.writeHead(302, {...headers,
                Location: `http://localhost:${request.socket.localPort}/sdvigusha.wasm`});
            response.end();
            return true;
        },
        words: ['перенаправляет sdvigusha.wasm на другой адрес', 'security policy'],
        // Firefox reports the blocked request, as it should, among the page's errors.
        expected: /^Content-Security-Policy: .*blocked .*http:\/\/localhost:/,
    },
    {
        name: 'the connection lost before the .wasm',
        intercept: (request, response, path) => {
            if (path !== '/sdvigusha.wasm') {
                return false;
            }
            // The request's socket: the response lets go of its own once the socket closes.
            request.socket.destroy();
            return true;
        },
        words: ['нет связи с сервером', 'no connection to the server'],
    },
    {
        name: 'the game\'s script altered on the way',
        // A host or a proxy that changes the page: the policy no longer allows the script.
        intercept: pageServed((page) => page.replace('var ret=entryFunction', 'var ret= entryFunction'),
            false),
        words: ['страница пришла изменённой', 'the page arrived altered'],
        // Firefox reports the blocked script, as it should, among the page's errors.
        expected: /^Content-Security-Policy: .* blocked an inline script/,
    },
    {
        name: 'the program ending with a failure at start-up',
        intercept: replaceInScript('var ret=entryFunction(argc,argv)', 'var ret=1'),
        words: ['остановилась из-за внутренней ошибки', 'stopped on an internal error'],
    },
    {
        name: 'the program aborting',
        intercept: replaceInScript('var ret=entryFunction(argc,argv)', 'var ret=abort("staged")'),
        words: ['остановилась из-за внутренней ошибки', 'stopped on an internal error'],
        // The abort itself is the program's fault and stays in the console.
        expected: /Aborted\(staged\)/,
    },
    {
        name: 'the page opened as a file',
        file: true,
        words: ['открыта как файл', 'opened as a file'],
    },
];

// A host that served one file wrong on a visitor's first visit and was put right after: how
// each is staged, and words of the sentence that visit shows.
const faultsPutRight = [
    {
        name: 'the .wasm of a generic type',
        intercept: wasmServed('application/octet-stream', (bytes) => bytes),
        words: ['с типом «application/octet-stream»', 'must be application/wasm'],
    },
    {
        name: 'the .wasm cut off at 5,000 bytes',
        // As a host serves a file whose upload stopped halfway: a whole answer, of the right
        // type, too short.
        intercept: wasmServed('application/wasm', (bytes) => bytes.subarray(0, 5000)),
        words: ['sdvigusha.wasm повреждён', 'is damaged'],
    },
    {
        name: 'sdvigusha.wasm answered by the host\'s own page',
        // A "soft 404": the host's page for a missing file, sent as a success.
        intercept: (request, response, path, headers) => {
            if (path !== '/sdvigusha.wasm') {
                return false;
            }
            response.writeHead(200, {...headers, 'Content-Type': 'text/html; charset=utf-8'});
            response.end('<!DOCTYPE html>\n<title>Not found</title>\n<h1>Page not found</h1>\n');
            return true;
        },
        words: ['с типом «text/html»', 'as "text/html"'],
    },
    {
        name: 'the .wasm of another build',
        // A host half updated: the new page is there, the old .wasm still, which would run.
        intercept: wasmServed('application/wasm', otherBuildOf),
        words: ['повреждён или от другой версии', 'from another version'],
    },
];

// A module that compiles and runs as the build's does, but is not its bytes, as another
// build's: the build's with a custom section appended.
function otherBuildOf(wasm) {
    const name = Buffer.from('another build');
    return Buffer.concat([wasm, Buffer.from([0, name.length + 1, name.length]), name]);
}

function wasmServed(type, cut) {
    return (request, response, path, headers) => {
        if (path !== '/sdvigusha.wasm') {
            return false;
        }
        response.writeHead(200, {...headers, 'Content-Type': type});
        response.end(cut(readFileSync(join(site, 'sdvigusha.wasm'))));
        return true;
    };
}

// A site of its own, assembled as the build does from the built one's files, so that a file,
// or the worker's template, can change and the site be assembled again.
function siteOfOwn() {
    const work = mkdtempSync(join(tmpdir(), 'sdvigusha-site-'));
    const sources = join(work, 'sources');
    const served = join(work, 'site');
    cpSync(site, sources, {recursive: true});
    // What the assembly itself writes.
    rmSync(join(sources, 'sw.js'));
    rmSync(join(sources, 'SHA256SUMS'));
    const assemble = (template = join(repository, 'data/web/sw.js.in')) => execFileSync('cmake', [
        `-DSITE_DIR=${served}`,
        `-DSITE_SOURCES=${readdirSync(sources).map((name) => join(sources, name)).join('|')}`,
        `-DSW_TEMPLATE=${template}`,
        '-P', join(repository, 'cmake/web-site-assemble.cmake')]);
    const cacheOf = () => /const CACHE = `\$\{PREFIX\}([0-9a-f]+)`/
        .exec(readFileSync(join(served, 'sw.js'), 'utf8'))[1];
    return {work, sources, served, assemble, cacheOf};
}

// In the page: the site's worker registered, as the page's loader registers it, or with
// `update` the registered one asked to look for a new build; then the install that began run to
// its end. The state of its worker then: 'activated', or 'redundant' when the install failed;
// null when none began.
async function installToItsEnd(update) {
    let registration;
    if (update) {
        registration = await navigator.serviceWorker.getRegistration();
        await registration.update().catch(() => {});
    } else {
        registration = await navigator.serviceWorker.register('sw.js');
    }
    const worker = registration.installing || registration.waiting ||
        (update ? null : registration.active);
    if (worker === null) {
        return null;
    }
    await new Promise((done) => {
        const check = () => {
            if (worker.state === 'activated' || worker.state === 'redundant') {
                done();
            }
        };
        worker.addEventListener('statechange', check);
        check();
    });
    return worker.state;
}

// The names of the caches the page's origin holds, the site's worker's and any other.
function cacheNames(page) {
    return page.evaluate(() => window.caches.keys());
}

// The page as `change` makes it of the built one. With `allowed`, its policy, in the page
// and in the header, allows its scripts as they are then, as a build of that page would.
function pageServed(change, allowed = true) {
    return (request, response, path, headers) => {
        if (path !== '/' && path !== '/index.html') {
            return false;
        }
        const built = readFileSync(join(site, 'index.html'), 'utf8');
        let page = change(built);
        assert.notEqual(page, built, 'the change changes the page');
        let policy = headers['Content-Security-Policy'];
        if (allowed) {
            const hashes = (text) => [...text.matchAll(/<script>([\s\S]*?)<\/script>/g)]
                .map(([, script]) => `'sha256-${createHash('sha256').update(script).digest('base64')}'`);
            const before = hashes(built);
            const after = hashes(page);
            before.forEach((hash, i) => {
                page = page.replace(hash, after[i]);
                policy = policy.replace(hash, after[i]);
            });
        }
        response.writeHead(200, {...headers, 'Content-Security-Policy': policy,
            'Content-Type': 'text/html; charset=utf-8'});
        response.end(page);
        return true;
    };
}

// The game's script with one piece of it replaced, to stage what the program does.
function replaceInScript(from, to) {
    return pageServed((page) => {
        assert.ok(page.includes(from), `the game's script has ${from}`);
        return page.replace(from, to);
    });
}

function answer(wanted, status) {
    return (request, response, path, headers) => {
        if (path !== wanted) {
            return false;
        }
        response.writeHead(status, {...headers, 'Content-Type': 'text/plain'});
        response.end('staged\n');
        return true;
    };
}

// The page's own console in a normal run: what the browser says about the page.
function assertQuiet(watcher) {
    assert.deepEqual(watcher.console, [], 'the console stays empty');
    assert.deepEqual(watcher.errors, [], 'no uncaught error');
}

for (const engine of enginesToTest()) {
    describe(engine, () => {
        let browser;
        before(async () => {
            browser = await launch(engine);
        });
        after(async () => {
            await browser?.close();
        });

        // A page in a context of its own: no worker or cache of another test.
        async function freshPage() {
            const context = await browser.createBrowserContext();
            const page = await context.newPage();
            return {context, page};
        }

        for (const environment of badEnvironments) {
            test(`${environment.name}: one sentence, no board`, async () => {
                const server = await startServer({root: site, intercept: environment.intercept});
                const {context, page} = await freshPage();
                try {
                    const watcher = watch(page);
                    await environment.prepare?.(page);
                    const address = environment.file
                        ? pathToFileURL(join(site, 'index.html')).href : server.url;
                    await page.goto(address, {waitUntil: 'load'});
                    await page.waitForFunction(
                        () => document.getElementById('status').textContent !== '');
                    const status = await statusOf(page);
                    assert.ok(status.visible, 'the sentence is shown');
                    for (const words of environment.words) {
                        assert.ok(status.text.includes(words), `"${status.text}" says "${words}"`);
                    }
                    assert.equal(status.english, 1, 'one English line, marked as English');
                    assert.equal(status.boards, 0, 'no board is shown');
                    const unexpected = watcher.errors.filter(
                        (error) => !environment.expected?.test(error));
                    assert.deepEqual(unexpected, [], 'no uncaught error');
                } finally {
                    await context.close();
                    await server.close();
                }
            });
        }

        test('no JavaScript: the noscript sentence, nothing else', async () => {
            const server = await startServer({root: site, record: true});
            // Firefox's driver cannot turn scripts off in a page: a browser of its own, with
            // scripts off by its preference, can.
            const own = engine === 'firefox' ? await withoutScripts() : null;
            const {context, page} = own ? {context: null, page: await own.newPage()}
                : await freshPage();
            try {
                if (!own) {
                    await page.setJavaScriptEnabled(false);
                }
                await page.goto(server.url, {waitUntil: 'load'});
                const shown = await page.evaluate(() => {
                    const noscript = document.querySelector('.noscript');
                    return {
                        noscript: noscript ? noscript.innerText : null,
                        status: document.getElementById('status').textContent,
                        tiles: document.querySelectorAll('.tile').length,
                    };
                });
                assert.ok(shown.noscript?.includes('нужен JavaScript'), shown.noscript);
                assert.ok(shown.noscript.includes('needs JavaScript'));
                assert.equal(shown.status, '');
                assert.equal(shown.tiles, 0);
                assert.ok(!server.requests.includes('/sdvigusha.wasm'), 'no game was loaded');
            } finally {
                await context?.close();
                await own?.close();
                await server.close();
            }
        });

        test('a normal run: nothing in the console, no rule of the policy broken', async () => {
            const server = await startServer({root: site});
            const {context, page} = await freshPage();
            try {
                const watcher = watch(page);
                await page.goto(server.url, {waitUntil: 'load'});
                await waitForGame(page);
                // The service worker's first install and its taking over are part of the run.
                await page.evaluate(() => navigator.serviceWorker.ready);
                await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
                const shown = await page.evaluate(() => ({
                    violations: window.sdvigushaViolations,
                    status: document.getElementById('status').hidden,
                    title: document.title,
                }));
                assert.deepEqual(shown.violations, []);
                assert.equal(shown.status, true, '#status is hidden');
                assert.equal(shown.title, 'Сдвигуша by Drovnik');
                assertQuiet(watcher);
                // Every icon the page names is there, of its type.
                const icons = await page.evaluate(() => Promise.all(
                    [...document.querySelectorAll('link[rel~="icon"]')].map(async (link) => {
                        const response = await fetch(link.href);
                        return `${link.getAttribute('href')} ${response.status} ` +
                            `${response.headers.get('Content-Type')}`;
                    })));
                assert.deepEqual(icons.sort(), ['favicon.ico 200 image/x-icon',
                    'favicon.svg 200 image/svg+xml']);
            } finally {
                await context.close();
                await server.close();
            }
        });

        test('the watch sees a breach of the policy: a style attribute in the page', async () => {
            // The watch above can see a violation: a style attribute from markup is one.
            const server = await startServer({
                root: site,
                intercept: (request, response, path, headers) => {
                    if (path !== '/index.html' && path !== '/') {
                        return false;
                    }
                    const page = readFileSync(join(site, 'index.html'), 'utf8')
                        .replace('<main id="screen">', '<main id="screen" style="color: red">');
                    response.writeHead(200, {...headers, 'Content-Type': 'text/html'});
                    response.end(page);
                    return true;
                },
            });
            const {context, page} = await freshPage();
            try {
                watch(page);
                await page.goto(server.url, {waitUntil: 'load'});
                await waitForGame(page);
                const violations = await page.evaluate(() => window.sdvigushaViolations);
                assert.ok(violations.some((v) => v.startsWith('style-src')), violations.join());
            } finally {
                await context.close();
                await server.close();
            }
        });

        test('from a folder of a host, the game plays and its worker keeps to the folder',
            async () => {
                // A host whose site lies in /games/sdvigusha/, as a project's pages often do. A
                // copy: the server follows no link out of its folder.
                const host = mkdtempSync(join(tmpdir(), 'sdvigusha-host-'));
                cpSync(site, join(host, 'games', 'sdvigusha'), {recursive: true});
                const server = await startServer({root: host});
                const {context, page} = await freshPage();
                try {
                    await page.goto(`${server.url}games/sdvigusha/`, {waitUntil: 'load'});
                    await waitForGame(page);
                    const scope = await page.evaluate(
                        () => navigator.serviceWorker.ready.then((r) => r.scope));
                    assert.equal(scope, `${server.url}games/sdvigusha/`);
                    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
                    await server.close();
                    await page.reload({waitUntil: 'load'});
                    await waitForGame(page);
                } finally {
                    await context.close();
                    await server.close();
                    rmSync(host, {recursive: true, force: true});
                }
            });

        test('on a desktop the board is 235 CSS px, centred', async () => {
            const server = await startServer({root: site});
            const {context, page} = await freshPage();
            try {
                await page.setViewport({width: 1024, height: 768});
                await page.goto(server.url, {waitUntil: 'load'});
                await waitForGame(page);
                const box = await page.evaluate(() => {
                    const client = document.querySelector('.form .client').getBoundingClientRect();
                    const form = document.querySelector('.form').getBoundingClientRect();
                    return {client: [client.width, client.height],
                        middle: [form.left + form.width / 2, form.top + form.height / 2],
                        view: [window.innerWidth, window.innerHeight]};
                });
                assert.deepEqual(box.client, [235, 235]);
                assert.ok(Math.abs(box.middle[0] - box.view[0] / 2) <= 1, `${box.middle}`);
                assert.ok(Math.abs(box.middle[1] - box.view[1] / 2) <= 1, `${box.middle}`);
            } finally {
                await context.close();
                await server.close();
            }
        });

        test('the manifest parses and its icons are there at their sizes', async () => {
            const server = await startServer({root: site});
            const {context, page} = await freshPage();
            try {
                await page.goto(server.url, {waitUntil: 'load'});
                const found = await page.evaluate(async () => {
                    const link = document.querySelector('link[rel="manifest"]');
                    const response = await fetch(link.href);
                    const manifest = await response.json();
                    const icons = [];
                    for (const icon of manifest.icons) {
                        const image = new Image();
                        image.src = new URL(icon.src, response.url).href;
                        await image.decode();
                        icons.push({...icon, actual: `${image.naturalWidth}x${image.naturalHeight}`});
                    }
                    return {type: response.headers.get('Content-Type'), manifest, icons};
                });
                assert.equal(found.type, 'application/manifest+json');
                const manifest = found.manifest;
                assert.equal(manifest.name, 'Сдвигуша');
                assert.ok(manifest.short_name);
                assert.equal(manifest.lang, 'ru');
                assert.equal(manifest.display, 'standalone');
                assert.equal(manifest.start_url, '.');
                assert.equal(manifest.scope, '.');
                assert.match(manifest.background_color, /^#[0-9a-f]{6}$/);
                assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/);
                for (const icon of found.icons) {
                    assert.equal(icon.actual, icon.sizes, icon.src);
                }
                const purposes = found.icons.map((icon) => `${icon.sizes} ${icon.purpose}`).sort();
                assert.deepEqual(purposes, ['192x192 any', '512x512 any', '512x512 maskable']);
            } finally {
                await context.close();
                await server.close();
            }
        });

        test('a second visit plays offline; a new build replaces the cache whole', async () => {
            const {work, sources, served, assemble, cacheOf} = siteOfOwn();
            assemble();
            const first = cacheOf();

            let server = await startServer({root: served, record: true});
            const port = server.port;
            const {context, page} = await freshPage();
            try {
                const watcher = watch(page);
                await page.goto(server.url, {waitUntil: 'load'});
                await waitForGame(page);
                await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
                const caches = () => page.evaluate(() => window.caches.keys());
                assert.deepEqual((await caches()).map((name) => name.split(' ').pop()), [first]);

                // Cache first: a reload asks the server for nothing, but perhaps the worker's
                // own script, to look for a new build.
                server.requests.length = 0;
                await page.reload({waitUntil: 'load'});
                await waitForGame(page);
                assert.deepEqual(server.requests.filter((path) => path !== '/sw.js'), []);

                // Offline: the server is gone, the page comes from the worker's cache whole.
                await server.close();
                await page.reload({waitUntil: 'load'});
                await waitForGame(page);
                assert.equal(await page.evaluate(() => document.getElementById('status').hidden),
                    true);

                // A new build: one file changes, and so does the cache's name.
                writeFileSync(join(sources, 'favicon.svg'),
                    `${readFileSync(join(sources, 'favicon.svg'), 'utf8')}<!-- next build -->\n`);
                assemble();
                const second = cacheOf();
                assert.notEqual(second, first);
                server = await startServer({root: served, port});
                // The first reload finds the new worker, which takes the old cache away; the
                // second is served by it.
                await page.reload({waitUntil: 'load'});
                await page.waitForFunction(async (name) => {
                    const names = await window.caches.keys();
                    return names.length === 1 && names[0].endsWith(` ${name}`);
                }, {polling: 100, timeout: 20000}, second);
                await page.reload({waitUntil: 'load'});
                await waitForGame(page);
                const style = await page.evaluate(() => fetch('favicon.svg').then((r) => r.text()));
                assert.ok(style.includes('next build'), 'the new build\'s file is served');

                // And offline again, from the new cache.
                await server.close();
                await page.reload({waitUntil: 'load'});
                await waitForGame(page);
                const again = await page.evaluate(() => fetch('favicon.svg').then((r) => r.text()));
                assert.ok(again.includes('next build'));
                assert.deepEqual(watcher.errors, []);
            } finally {
                await context.close();
                await server.close();
                rmSync(work, {recursive: true, force: true});
            }
        });

        for (const fault of faultsPutRight) {
            test(`${fault.name}, then the host put right: the sentence, then the next reload plays`,
                async () => {
                    let broken = true;
                    const server = await startServer({root: site, record: true,
                        intercept: (...request) => broken && fault.intercept(...request)});
                    const {context, page} = await freshPage();
                    try {
                        await page.goto(server.url, {waitUntil: 'load'});
                        await page.waitForFunction(
                            () => document.getElementById('status').textContent !== '');
                        const status = await statusOf(page);
                        for (const words of fault.words) {
                            assert.ok(status.text.includes(words), `"${status.text}": "${words}"`);
                        }
                        // Whether the page registered its worker before the failure depends on
                        // which came first: the worker tries its install from the broken host
                        // here either way, as on a visit that failed late.
                        const state = await page.evaluate(installToItsEnd, false);
                        assert.equal(state, 'redundant', 'the worker keeps nothing of a bad host');
                        assert.deepEqual((await cacheNames(page)).filter(
                            (name) => name.startsWith('sdvigusha ')), [], 'nothing is cached');

                        broken = false;
                        await page.reload({waitUntil: 'load'});
                        await waitForGame(page);
                        // The worker, installed from the host as it is now, keeps the game.
                        await page.waitForFunction(
                            () => navigator.serviceWorker.controller !== null, {timeout: 20000});
                        server.requests.length = 0;
                        await page.reload({waitUntil: 'load'});
                        await waitForGame(page);
                        assert.deepEqual(server.requests.filter((path) => path !== '/sw.js'), [],
                            'the game came from the worker\'s cache');
                    } finally {
                        await context.close();
                        await server.close();
                    }
                });
        }

        // The next build, which the host serves broken (its .wasm of a generic type): one file
        // of the site changed, or the worker alone. Either way its install fails, and the old
        // build, whose cache the failed install must not take with it, plays on from there.
        const nextBuilds = [
            {
                name: 'a new build',
                make: ({sources}) => writeFileSync(join(sources, 'favicon.svg'),
                    `${readFileSync(join(sources, 'favicon.svg'), 'utf8')}<!-- next build -->\n`),
            },
            {
                name: 'a new worker alone',
                make: ({work}) => {
                    const template = join(work, 'sw.js.in');
                    writeFileSync(template, `${readFileSync(join(repository, 'data/web/sw.js.in'),
                        'utf8')}// The next build's worker.\n`);
                    return template;
                },
            },
        ];
        for (const next of nextBuilds) {
            test(`${next.name} that the host serves broken: the install fails, the old one plays`,
                async () => {
                    const own = siteOfOwn();
                    const {work, served, assemble, cacheOf} = own;
                    assemble();
                    const first = cacheOf();
                    let broken = false;
                    const server = await startServer({root: served, record: true,
                        intercept: (...request) =>
                            broken && faultsPutRight[0].intercept(...request)});
                    const {context, page} = await freshPage();
                    try {
                        await page.goto(server.url, {waitUntil: 'load'});
                        await waitForGame(page);
                        await page.waitForFunction(
                            () => navigator.serviceWorker.controller !== null);

                        assemble(next.make(own));
                        assert.notEqual(cacheOf(), first);
                        broken = true;
                        assert.equal(await page.evaluate(installToItsEnd, true), 'redundant',
                            'the new build\'s install failed');
                        assert.deepEqual(
                            (await cacheNames(page)).map((name) => name.split(' ').pop()),
                            [first], 'the old build\'s cache stays, alone');
                        server.requests.length = 0;
                        await page.reload({waitUntil: 'load'});
                        await waitForGame(page);
                        assert.deepEqual(server.requests.filter((path) => path !== '/sw.js'), [],
                            'the old build came from its cache');
                        const style = await page.evaluate(
                            () => fetch('favicon.svg').then((r) => r.text()));
                        assert.ok(!style.includes('next build'), 'the old build is served');
                    } finally {
                        await context.close();
                        await server.close();
                        rmSync(work, {recursive: true, force: true});
                    }
                });
        }

        test('a host with clean URLs, /index.html redirected to /: the game plays from the ' +
            'cache, in a new tab, once the host stops, and offline', async () => {
            let redirecting = true;
            const server = await startServer({root: site, record: true,
                intercept: (request, response, path, headers) => {
                    if (!redirecting || path !== '/index.html') {
                        return false;
                    }
                    response.writeHead(308, {...headers, Location: '/'});
                    response.end();
                    return true;
                }});
            const fresh = await freshPage();
            const context = fresh.context;
            let page = fresh.page;
            try {
                await page.goto(server.url, {waitUntil: 'load'});
                await waitForGame(page);
                await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
                assert.ok(server.requests.includes('/index.html'), 'the install met the redirect');
                const played = async (open, when) => {
                    server.requests.length = 0;
                    await open();
                    await waitForGame(page);
                    const controlled = await page.evaluate(
                        () => navigator.serviceWorker.controller !== null);
                    assert.ok(controlled, `${when}: the worker serves the page`);
                    return server.requests.filter((path) => path !== '/sw.js');
                };
                const reload = () => page.reload({waitUntil: 'load'});
                assert.deepEqual(await played(reload, 'reloaded'), [], 'all from the cache');
                await page.close();
                page = await context.newPage();
                assert.deepEqual(await played(() => page.goto(server.url, {waitUntil: 'load'}),
                    'a new tab'), []);
                redirecting = false;
                await played(reload, 'the host no longer redirecting');
                await server.close();
                await played(reload, 'offline');
            } finally {
                await context.close();
                await server.close();
            }
        });

        // A file of the site changed in its cache, by the page itself or by a page of another
        // folder of the same host, which shares the origin's caches.
        const changedInCache = [
            {
                name: 'index.html replaced by a page without the loader',
                file: 'index.html',
                writer: 'a/',
                body: () => Buffer.from('<!DOCTYPE html>\n<title>Changed</title>\n<p>Changed.\n'),
                type: 'text/html; charset=utf-8',
                asked: '/a/',
            },
            {
                name: 'the .wasm replaced by a module of other bytes that runs',
                file: 'sdvigusha.wasm',
                writer: 'a/',
                body: () => otherBuildOf(readFileSync(join(site, 'sdvigusha.wasm'))),
                type: 'application/wasm',
                asked: '/a/sdvigusha.wasm',
            },
            {
                name: 'index.html written by a page of another folder',
                file: 'index.html',
                writer: 'b/',
                body: () => Buffer.from('<!DOCTYPE html>\n<title>B</title>\n<p>Folder b.\n'),
                type: 'text/html; charset=utf-8',
                asked: '/a/',
            },
        ];
        for (const change of changedInCache) {
            test(`${change.name} in the cache: the next visit plays the build's own, from the ` +
                'host, and then offline again', async () => {
                // The site in /a/, another page of the host in /b/.
                const host = mkdtempSync(join(tmpdir(), 'sdvigusha-host-'));
                cpSync(site, join(host, 'a'), {recursive: true});
                mkdirSync(join(host, 'b'));
                writeFileSync(join(host, 'b', 'index.html'),
                    '<!DOCTYPE html>\n<title>Another page</title>\n<p>Another page of the host.\n');
                const server = await startServer({root: host, record: true});
                const {context, page} = await freshPage();
                try {
                    await page.goto(`${server.url}a/`, {waitUntil: 'load'});
                    await waitForGame(page);
                    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
                    const writer = change.writer === 'a/' ? page : await context.newPage();
                    if (writer !== page) {
                        await writer.goto(`${server.url}${change.writer}`, {waitUntil: 'load'});
                    }
                    const written = await writer.evaluate(async (site, file, body, type) => {
                        const prefix = `sdvigusha ${site} `;
                        const name = (await caches.keys()).find((key) => key.startsWith(prefix));
                        const cache = await caches.open(name);
                        const bytes = Uint8Array.from(atob(body), (c) => c.charCodeAt(0));
                        await cache.put(new URL(file, site).href,
                            new Response(bytes, {headers: {'Content-Type': type}}));
                        return (await (await cache.match(new URL(file, site).href)).arrayBuffer())
                            .byteLength;
                    }, `${server.url}a/`, change.file, change.body().toString('base64'),
                    change.type);
                    assert.equal(written, change.body().length, 'the cache holds the change');
                    if (writer !== page) {
                        await writer.close();
                    }

                    server.requests.length = 0;
                    await page.reload({waitUntil: 'load'});
                    assert.equal(await page.evaluate(() => document.title), 'Сдвигуша by Drovnik',
                        'the build\'s own page');
                    await waitForGame(page);
                    assert.ok(server.requests.includes(change.asked),
                        `${change.asked} was asked of the host: ${server.requests}`);

                    // The build installs afresh from the host, and keeps the game offline.
                    const size = readFileSync(join(site, change.file)).length;
                    await page.waitForFunction(async (site, file, size) => {
                        const prefix = `sdvigusha ${site} `;
                        const name = (await caches.keys()).find((key) => key.startsWith(prefix));
                        const registration = await navigator.serviceWorker.getRegistration();
                        if (name === undefined || registration?.active?.state !== 'activated' ||
                            navigator.serviceWorker.controller?.state !== 'activated') {
                            return false;
                        }
                        const stored = await caches.match(new URL(file, site).href,
                            {cacheName: name});
                        return stored !== undefined &&
                            (await stored.arrayBuffer()).byteLength === size;
                    }, {polling: 100, timeout: 20000}, `${server.url}a/`, change.file, size);
                    await server.close();
                    await page.reload({waitUntil: 'load'});
                    await waitForGame(page);
                } finally {
                    await context.close();
                    await server.close();
                    rmSync(host, {recursive: true, force: true});
                }
            });
        }

        test('an install that the quota cuts short leaves nothing; the game plays online',
            async () => {
                // A quota under the site's size, over what a few of its files take.
                const files = readdirSync(site).filter(
                    (name) => !['_headers', 'SHA256SUMS', 'sw.js'].includes(name));
                const bytes = files.reduce(
                    (sum, name) => sum + readFileSync(join(site, name)).length, 0);
                const server = await startServer({root: site, record: true});
                // Firefox's quota is a preference of its profile, and counts more than the
                // cache's bodies; Chromium's is set for the origin.
                const own = engine === 'firefox' ? await launch('firefox', {firefoxPrefs: {
                    'dom.quotaManager.temporaryStorage.fixedLimit': Math.round(bytes * 0.7 / 1024),
                }}) : null;
                const {context, page} = own ? {context: null, page: await own.newPage()}
                    : await freshPage();
                try {
                    if (!own) {
                        const session = await page.createCDPSession();
                        await session.send('Storage.overrideQuotaForOrigin',
                            {origin: new URL(server.url).origin, quotaSize: Math.round(bytes / 2)});
                    }
                    await page.goto(server.url, {waitUntil: 'load'});
                    await waitForGame(page);
                    // The page registers its worker after the first board; the install ends
                    // with the registration gone, or with its worker active.
                    for (let waited = 0; !server.requests.includes('/sw.js'); waited += 50) {
                        assert.ok(waited < 20000, 'the page registers its worker');
                        await new Promise((done) => setTimeout(done, 50));
                    }
                    const active = await page.evaluate(async () => {
                        for (;;) {
                            const registration = await navigator.serviceWorker.getRegistration();
                            if (registration === undefined || (registration.active !== null &&
                                registration.installing === null)) {
                                return registration !== undefined;
                            }
                            await new Promise((done) => setTimeout(done, 50));
                        }
                    });
                    assert.equal(active, false, 'the install failed under the quota');
                    assert.deepEqual((await cacheNames(page)).filter(
                        (name) => name.startsWith('sdvigusha ')), [], 'nothing is cached');

                    server.requests.length = 0;
                    await page.reload({waitUntil: 'load'});
                    await waitForGame(page);
                    assert.ok(server.requests.includes('/sdvigusha.wasm'), 'from the host');
                } finally {
                    await context?.close();
                    await own?.close();
                    await server.close();
                }
            });

        test('a start that fails drops the worker and the site\'s caches, no one else\'s',
            async () => {
                const server = await startServer({root: site, record: true});
                const {context, page} = await freshPage();
                try {
                    await page.goto(server.url, {waitUntil: 'load'});
                    await waitForGame(page);
                    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
                    await page.evaluate(() => window.caches.open('another page of the host'));
                    assert.equal((await cacheNames(page)).length, 2);

                    // The next visit cannot start, though every file is the build's own.
                    const failing = await context.newPage();
                    await failing.evaluateOnNewDocument(() => {
                        delete globalThis.WebAssembly;
                    });
                    // The first visit is over: the worker's registration goes with the last
                    // page it serves.
                    await page.close();
                    await failing.goto(server.url, {waitUntil: 'load'});
                    const status = await statusOf(failing);
                    assert.ok(status.text.includes('cannot run WebAssembly'), status.text);
                    await failing.waitForFunction(async () =>
                        (await navigator.serviceWorker.getRegistration()) === undefined &&
                        (await window.caches.keys()).join() === 'another page of the host',
                    {polling: 100, timeout: 20000});

                    // The reload it asks for goes to the host, and plays.
                    const again = await context.newPage();
                    await failing.close();
                    server.requests.length = 0;
                    await again.goto(server.url, {waitUntil: 'load'});
                    await waitForGame(again);
                    assert.ok(server.requests.includes('/sdvigusha.wasm'), server.requests.join());
                } finally {
                    await context.close();
                    await server.close();
                }
            });

        if (engine === 'chromium') {
            test('Chromium finds the site installable', async () => {
                const server = await startServer({root: site});
                // Not a private context, where nothing installs; the origin is new all the same.
                const page = await browser.defaultBrowserContext().newPage();
                try {
                    await page.goto(server.url, {waitUntil: 'load'});
                    await waitForGame(page);
                    await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
                    const session = await page.createCDPSession();
                    const manifest = await session.send('Page.getAppManifest');
                    assert.deepEqual(manifest.errors, []);
                    const installable = await session.send('Page.getInstallabilityErrors');
                    assert.deepEqual(installable.installabilityErrors, []);
                } finally {
                    await page.close();
                    await server.close();
                }
            });

            // Firefox's driver cannot emulate a touch screen here.
            for (const [width, height] of [[390, 844], [844, 390]]) {
                test(`on a ${width}×${height} phone the board fills the smaller side, turned too`,
                    async () => {
                        const server = await startServer({root: site});
                        const {context, page} = await freshPage();
                        const phone = {isMobile: true, hasTouch: true, deviceScaleFactor: 3};
                        try {
                            await page.setViewport({width, height, ...phone});
                            await page.goto(server.url, {waitUntil: 'load'});
                            await waitForGame(page);
                            await assertFitted(page, 'as opened');
                            assert.deepEqual(await layoutShifts(page), [],
                                'the board is drawn at its final size from its first frame');
                            await openBox(page);
                            await assertBoxSeen(page, 'as opened');
                            assert.deepEqual(await layoutShifts(page), [],
                                'the box is drawn at its final size from its first frame');
                            // The phone turned the other way up, the box still open.
                            await page.setViewport({width: height, height: width, ...phone});
                            await frames(page);
                            await assertFitted(page, 'turned');
                            await assertBoxSeen(page, 'turned');
                        } finally {
                            await context.close();
                            await server.close();
                        }
                    });
            }

            test('on a phone a pinch over the board does not zoom, elsewhere it does',
                async () => {
                    const server = await startServer({root: site});
                    const {context, page} = await freshPage();
                    try {
                        await page.setViewport({width: 390, height: 844, isMobile: true,
                            hasTouch: true, deviceScaleFactor: 3});
                        const session = await page.createCDPSession();
                        const pinchAt = async (x, y) => {
                            await page.goto(server.url, {waitUntil: 'load'});
                            await waitForGame(page);
                            await pinch(session, x, y);
                            return page.evaluate(() => window.visualViewport.scale);
                        };
                        await page.goto(server.url, {waitUntil: 'load'});
                        await waitForGame(page);
                        const board = await page.evaluate(() => {
                            const box = document.querySelector('.client').getBoundingClientRect();
                            return {x: box.left + box.width / 2, y: box.top + box.height / 2,
                                above: box.top / 2};
                        });
                        const touchAction = await page.evaluate(
                            () => getComputedStyle(document.querySelector('.form')).touchAction);
                        assert.equal(touchAction, 'none', 'double-taps and pinches are the game\'s');
                        assert.equal(await pinchAt(board.x, board.y), 1, 'over the board');
                        // The same gesture above the board zooms: the pinch itself works.
                        assert.ok(await pinchAt(board.x, board.above) > 1.2, 'above the board');
                    } finally {
                        await context.close();
                        await server.close();
                    }
                });
        }
    });
}

// Two animation frames: what a change of the viewport lays out has been drawn.
function frames(page) {
    return page.evaluate(() => new Promise((done) =>
        requestAnimationFrame(() => requestAnimationFrame(() => done()))));
}

// The whole form in the viewport, nothing to scroll, the side that limits it filled less a
// margin of a few pixels, and the board grown.
async function assertFitted(page, when) {
    const box = await page.evaluate(() => {
        const form = document.querySelector('.form').getBoundingClientRect();
        const client = document.querySelector('.client').getBoundingClientRect();
        const scroller = document.scrollingElement;
        return {form: [form.left, form.top, form.right, form.bottom], client: client.width,
            scroll: [scroller.scrollWidth, scroller.scrollHeight],
            view: [window.innerWidth, window.innerHeight]};
    });
    const [left, top, right, bottom] = box.form;
    const [width, height] = box.view;
    assert.ok(left >= 0 && top >= 0 && right <= width && bottom <= height,
        `${when}: the whole form is seen: ${box.form} in ${box.view}`);
    assert.deepEqual(box.scroll, box.view, `${when}: nothing to scroll`);
    const spare = Math.min(width - (right - left), height - (bottom - top));
    assert.ok(spare >= 8 && spare <= 40, `${when}: spare ${spare} px`);
    assert.ok(box.client > 235 * 1.3, `${when}: the board grew: ${box.client}`);
}

// The layout shifts since the page was opened, as the engine reports them to the page: what
// moved, from where to where.
function layoutShifts(page) {
    return page.evaluate(() => new Promise((done) => {
        const seen = [];
        const observer = new PerformanceObserver((list) => seen.push(...list.getEntries()));
        observer.observe({type: 'layout-shift', buffered: true});
        // Buffered entries come in a task of their own.
        setTimeout(() => {
            seen.push(...observer.takeRecords());
            observer.disconnect();
            const place = (rect) => [rect.x, rect.y, rect.width, rect.height].map(Math.round).join(' ');
            done(seen.map((entry) => entry.sources.map((source) =>
                `${source.node?.id || source.node?.className || source.node?.nodeName}: ` +
                `${place(source.previousRect)} to ${place(source.currentRect)}`).join(', ')));
        }, 50);
    }));
}

// A message box, made as the toolkit makes one.
async function openBox(page) {
    await page.evaluate(() => {
        const dialog = document.createElement('dialog');
        dialog.className = 'box';
        const title = document.createElement('h2');
        title.className = 'title';
        title.textContent = 'Сдвигуша by Drovnik';
        const text = document.createElement('p');
        text.className = 'text';
        text.textContent = 'Поздравляю!';
        const ok = document.createElement('button');
        ok.className = 'ok';
        ok.textContent = 'OK';
        dialog.append(title, text, ok);
        document.body.append(dialog);
        dialog.showModal();
    });
    await frames(page);
}

async function assertBoxSeen(page, when) {
    const seen = await page.evaluate(() => {
        const box = document.querySelector('dialog.box').getBoundingClientRect();
        return {box: [box.left, box.top, box.right, box.bottom],
            zoom: parseFloat(getComputedStyle(document.querySelector('dialog.box')).zoom),
            view: [window.innerWidth, window.innerHeight]};
    });
    const [left, top, right, bottom] = seen.box;
    assert.ok(left >= 0 && top >= 0 && right <= seen.view[0] && bottom <= seen.view[1],
        `${when}: the whole box is seen: ${seen.box} in ${seen.view}`);
    assert.ok(seen.zoom > 1, `${when}: the box grew: ${seen.zoom}`);
}

// Firefox with scripts turned off in its pages.
function withoutScripts() {
    return launch('firefox', {firefoxPrefs: {'javascript.enabled': false}});
}

// Two fingers moving apart around (x, y), through the DevTools protocol.
async function pinch(session, x, y) {
    const step = () => new Promise((done) => setTimeout(done, 16));
    const points = (spread) => [{x: x - spread, y, id: 1}, {x: x + spread, y, id: 2}];
    await session.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: points(10)});
    for (let i = 1; i <= 10; i++) {
        await session.send('Input.dispatchTouchEvent',
            {type: 'touchMove', touchPoints: points(10 + 8 * i)});
        await step();
    }
    await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    await new Promise((done) => setTimeout(done, 300));
}
