// The static server of scripts/serve.mjs, alone: the types a browser insists on, the page's
// security headers, only the folder's own regular files, only this machine's host names, a
// length that is the body's, compression when asked, and no file left open by a cut download.
import assert from 'node:assert/strict';
import {execFileSync, spawn} from 'node:child_process';
import {createHash, randomFillSync} from 'node:crypto';
import {linkSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync,
    utimesSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {connect} from 'node:net';
import {networkInterfaces, tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {setTimeout as sleep} from 'node:timers/promises';
import {Worker} from 'node:worker_threads';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';

import {CONTENT_SECURITY_POLICY, startServer} from '../../../scripts/serve.mjs';
import {serve} from '../../../testkit/web/server.mjs';
import {siteFolder} from './page.mjs';

// A raw request, its path sent as written (fetch would tidy away the dots), and its answer's
// body as bytes, undecoded, and as text. A server silent for 30 s fails it.
function get(port, path, method = 'GET', headers = {}) {
    return new Promise((done, fail) => {
        const options = {host: '127.0.0.1', port, path, method, headers, timeout: 30000};
        const sent = request(options, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => {
                const bytes = Buffer.concat(chunks);
                done({status: response.statusCode, headers: response.headers, bytes,
                    body: bytes.toString()});
            });
        });
        sent.on('timeout', () => sent.destroy(new Error(`no answer to ${path} in 30 s`)));
        sent.on('error', fail);
        sent.end();
    });
}

// A request written byte for byte, and all that comes back until the server closes: the
// status, the headers and the bytes after them, whatever the headers say of their length.
function exchange(port, text) {
    return new Promise((done, fail) => {
        const chunks = [];
        const socket = connect(port, '127.0.0.1', () => socket.write(text));
        socket.on('data', (chunk) => chunks.push(chunk));
        socket.on('error', fail);
        socket.on('close', () => {
            const all = Buffer.concat(chunks);
            const end = all.indexOf('\r\n\r\n');
            const [status, ...lines] = all.subarray(0, end).toString('latin1').split('\r\n');
            const headers = Object.fromEntries(lines.map((line) => {
                const colon = line.indexOf(':');
                return [line.slice(0, colon).toLowerCase(), line.slice(colon + 1).trim()];
            }));
            done({status: Number(status.split(' ')[1]), headers, body: all.subarray(end + 4)});
        });
    });
}

// How many descriptors this process has open: the server's files among them.
function descriptors() {
    return readdirSync('/proc/self/fd').length;
}

// Asks for a file and cuts the connection as soon as its answer begins.
function abort(port, path, headers = {}) {
    return new Promise((done) => {
        const sent = request({host: '127.0.0.1', port, path, headers, agent: false},
            () => sent.destroy());
        sent.on('error', () => {});
        sent.on('close', done);
        sent.end();
    });
}

// Starts a server for the test alone, and stops it when the test ends.
async function own(t, options) {
    const server = await startServer(options);
    t.after(() => server.close());
    return server;
}

describe('serve.mjs', () => {
    let folder;
    let site;
    const index = '<!DOCTYPE html><title>t</title>\n';
    const style = 'body { color: #333; background: #fafafa; }\n'.repeat(500);
    // Larger than any file of the site, so that it is sent as it is read; random, so that
    // compressing it gives bytes from the first read on.
    const big = randomFillSync(Buffer.alloc(32 * 1024 * 1024));
    before(async () => {
        const work = mkdtempSync(join(tmpdir(), 'sdvigusha-serve-'));
        folder = join(work, 'site');
        mkdirSync(join(folder, 'sub'), {recursive: true});
        writeFileSync(join(work, 'secret.txt'), 'outside\n');
        writeFileSync(join(folder, 'index.html'), index);
        writeFileSync(join(folder, 'sub', 'index.html'), 'sub\n');
        for (const name of ['a.js', 'a.css', 'a.wasm', 'a.webmanifest', 'a.png', 'a.ico',
            'a.bin']) {
            writeFileSync(join(folder, name), name);
        }
        writeFileSync(join(folder, 'style.css'), style);
        writeFileSync(join(folder, 'big.bin'), big);
        // The largest file sent whole.
        writeFileSync(join(folder, 'whole.bin'), big.subarray(0, 4 * 1024 * 1024));
        linkSync(join(folder, 'big.bin'), join(folder, 'big.txt'));
        // Links that lead out of the folder, and what is no regular file.
        symlinkSync(join(work, 'secret.txt'), join(folder, 'leak.txt'));
        symlinkSync(work, join(folder, 'up'));
        symlinkSync('/', join(folder, 'rootdir'));
        symlinkSync('/proc/self/status', join(folder, 'status.txt'));
        symlinkSync('/dev/zero', join(folder, 'zero.bin'));
        execFileSync('mkfifo', [join(folder, 'fifo.txt')]);
        // Links that stay inside it.
        symlinkSync('a.js', join(folder, 'alias.js'));
        symlinkSync('sub', join(folder, 'also'));
        site = await startServer({root: folder});
    });
    after(async () => {
        await site.close();
        rmSync(join(folder, '..'), {recursive: true, force: true});
    });

    const types = [
        ['/', 'text/html; charset=utf-8'],
        ['/index.html', 'text/html; charset=utf-8'],
        ['/sub/', 'text/html; charset=utf-8'],
        ['/a.js', 'text/javascript; charset=utf-8'],
        ['/a.css', 'text/css; charset=utf-8'],
        ['/a.wasm', 'application/wasm'],
        ['/a.webmanifest', 'application/manifest+json'],
        ['/a.png', 'image/png'],
        ['/a.ico', 'image/x-icon'],
        ['/a.bin', 'application/octet-stream'],
        ['/a.wasm?v=2', 'application/wasm'],
    ];
    for (const [path, type] of types) {
        test(`${path} comes as ${type}, with the security headers`, async () => {
            const answer = await get(site.port, path);
            assert.equal(answer.status, 200);
            assert.equal(answer.headers['content-type'], type);
            assert.equal(answer.headers['content-security-policy'], CONTENT_SECURITY_POLICY);
            assert.equal(answer.headers['x-content-type-options'], 'nosniff');
        });
    }

    const refused = [
        ['/../secret.txt', [400, 404]],
        ['/..%2fsecret.txt', [400, 404]],
        ['/%2e%2e/secret.txt', [400, 404]],
        ['/sub/../../secret.txt', [400, 404]],
        ['/a.js%00.png', [400, 404]],
        ['/%zz', [400]],
        ['/missing.js', [404]],
        ['/sub', [404]],
        ['/leak.txt', [404]],
        ['/up/secret.txt', [404]],
        ['/rootdir/etc/passwd', [404]],
        ['/status.txt', [404]],
        ['/zero.bin', [404]],
        ['/fifo.txt', [404]],
    ];
    for (const [path, statuses] of refused) {
        test(`${path} is refused`, async () => {
            const answer = await get(site.port, path);
            assert.ok(statuses.includes(answer.status), `status ${answer.status}`);
            // The server's own short word, nothing of a file.
            assert.match(answer.body, /^(Bad request|Not found)\n$/);
            assert.equal(answer.headers['x-content-type-options'], 'nosniff');
        });
    }

    // A link whose real path stays in the folder is served: it shows nothing the folder does
    // not already hold, and a build may well alias one of its files to another.
    for (const [path, body] of [['/alias.js', 'a.js'], ['/also/index.html', 'sub\n']]) {
        test(`${path}, a link inside the folder, is served`, async () => {
            const answer = await get(site.port, path);
            assert.equal(answer.status, 200);
            assert.equal(answer.body, body);
        });
    }

    // A file whose size stat cannot tell (stat says 0): the length sent is the body's.
    test('the length is the body\'s, even where stat does not know it', async (t) => {
        const proc = await own(t, {root: '/proc/self'});
        const answer = await exchange(proc.port,
            `GET /status HTTP/1.1\r\nHost: 127.0.0.1:${proc.port}\r\nConnection: close\r\n\r\n`);
        assert.equal(answer.status, 200);
        assert.ok(answer.body.includes('Name:'), 'the file itself');
        assert.equal(answer.headers['content-length'], String(answer.body.length));
    });

    // Any other name may be a site of someone else's pointed at 127.0.0.1 (DNS rebinding). The
    // test kit's server, which serves the site to the browsers under test, answers alike.
    describe('Host', () => {
        let kit;
        before(async () => {
            kit = await serve(folder);
            kit.port = Number(new URL(kit.url).port);
        });
        after(() => kit.close());
        const servers = [['serve.mjs', () => site.port],
            ['the test kit\'s server', () => kit.port]];

        const hosts = [
            ['127.0.0.1:{port}', 200],
            ['localhost:{port}', 200],
            ['[::1]:{port}', 200],
            ['LocalHost:{port}', 200],
            ['evil.example', 421],
            ['evil.example:{port}', 421],
            ['localhost:{other}', 421],
            ['127.0.0.1', 421],
            ['127.0.0.1.evil.example:{port}', 421],
        ];
        // Which of two Hosts counts is a guess that a proxy in front may make otherwise.
        const twice = [
            ['localhost:{port}', 'localhost:{port}'],
            ['localhost:{port}', 'evil.example'],
            ['evil.example', 'localhost:{port}'],
        ];
        for (const [name, portOf] of servers) {
            const fill = (host) => host.replace('{port}', portOf())
                .replace('{other}', portOf() + 1);
            for (const [host, status] of hosts) {
                test(`${name}: Host: ${host} is answered with ${status}`, async () => {
                    const answer = await get(portOf(), '/index.html', 'GET', {Host: fill(host)});
                    assert.equal(answer.status, status);
                    if (status !== 200) {
                        assert.ok(!answer.body.includes('DOCTYPE'), 'nothing of the file');
                        if (name === 'serve.mjs') {
                            assert.equal(answer.headers['x-content-type-options'], 'nosniff');
                        }
                    }
                });
            }
            for (const [first, second] of twice) {
                test(`${name}: Host: ${first} and Host: ${second} are answered with 400`,
                    async () => {
                        const answer = await exchange(portOf(), 'GET /index.html HTTP/1.1\r\n' +
                            `Host: ${fill(first)}\r\nhost: ${fill(second)}\r\n` +
                            'Connection: close\r\n\r\n');
                        assert.equal(answer.status, 400);
                        assert.ok(!answer.body.includes('DOCTYPE'), 'nothing of the file');
                    });
            }
            test(`${name}: a request without a Host gets nothing`, async () => {
                const answer = await exchange(portOf(), 'GET /index.html HTTP/1.0\r\n\r\n');
                assert.equal(answer.status, 400);
                assert.ok(!answer.body.includes('DOCTYPE'));
            });
        }

        // Listening on every interface would serve the site to the network during a test run.
        test('the test kit\'s server listens on this machine\'s loopback alone', async (t) => {
            const reach = (address) => new Promise((done) => {
                const socket = connect({host: address, port: kit.port});
                socket.on('connect', () => {
                    socket.destroy();
                    done(true);
                });
                socket.on('error', () => done(false));
            });
            assert.equal(await reach('127.0.0.1'), true);
            // Link-local addresses, which need their interface named, aside.
            const others = Object.values(networkInterfaces()).flat()
                .filter((address) => !address.internal &&
                    (address.family === 'IPv4' || address.scopeid === 0))
                .map((address) => address.address);
            if (others.length === 0) {
                t.skip('this machine has no address but loopback');
                return;
            }
            for (const address of others) {
                assert.equal(await reach(address), false, address);
            }
        });

        // A path that is no URI at all is a refusal, not the end of the test run.
        test('the test kit\'s server refuses a path it cannot decode, and goes on', async () => {
            assert.equal((await get(kit.port, '/%zz', 'GET',
                {Host: `localhost:${kit.port}`})).status, 404);
            assert.equal((await get(kit.port, '/index.html', 'GET',
                {Host: `localhost:${kit.port}`})).body, index);
        });

        test('names given to the server are answered too, at their ports', async (t) => {
            const named = await own(t, {root: folder,
                allowHosts: ['Play.example', 'proxy.example:443']});
            const ask = async (host) => (await get(named.port, '/', 'GET', {Host: host})).status;
            assert.equal(await ask(`play.example:${named.port}`), 200);
            assert.equal(await ask('proxy.example:443'), 200);
            assert.equal(await ask(`localhost:${named.port}`), 200);
            assert.equal(await ask('play.example:1'), 421);
            assert.equal(await ask(`proxy.example:${named.port}`), 421);
            assert.equal(await ask(`evil.example:${named.port}`), 421);
        });
    });

    test('the paths asked for are kept only when asked', async (t) => {
        assert.equal('requests' in site, false);
        const recorded = await own(t, {root: folder, record: true});
        await get(recorded.port, '/a.js?v=1');
        await get(recorded.port, '/missing.js');
        assert.deepEqual(recorded.requests, ['/a.js', '/missing.js']);
    });

    describe('compression', () => {
        // Accept-Encoding, and the coding it gets: br where both weigh the same.
        const codings = [
            ['gzip', 'gzip'],
            ['br', 'br'],
            ['gzip, deflate, br', 'br'],
            ['br;q=0, gzip', 'gzip'],
            ['gzip;q=0.9, br;q=0.5', 'gzip'],
            ['*', 'br'],
            [null, undefined],
            ['identity', undefined],
            ['deflate', undefined],
            ['gzip;q=0', undefined],
        ];
        const decode = {gzip: gunzipSync, br: brotliDecompressSync, undefined: (bytes) => bytes};
        for (const [accept, coding] of codings) {
            test(`Accept-Encoding: ${accept ?? '(none)'} gets ${coding ?? 'the file as it is'}`,
                async () => {
                    const answer = await get(site.port, '/style.css', 'GET',
                        accept === null ? {} : {'Accept-Encoding': accept});
                    assert.equal(answer.status, 200);
                    assert.equal(answer.headers['content-encoding'], coding);
                    assert.equal(answer.headers.vary, 'Accept-Encoding');
                    assert.equal(answer.headers['content-length'], String(answer.bytes.length));
                    assert.equal(decode[coding](answer.bytes).toString(), style);
                    assert.equal(answer.headers['content-security-policy'],
                        CONTENT_SECURITY_POLICY);
                });
        }

        test('a PNG is sent as it is, asked to compress or not', async () => {
            const answer = await get(site.port, '/a.png', 'GET', {'Accept-Encoding': 'gzip, br'});
            assert.equal(answer.headers['content-encoding'], undefined);
            assert.equal(answer.body, 'a.png');
        });

        // Not Transfer-Encoding: that is how a body is framed, and a HEAD answer has none.
        test('HEAD answers the headers GET does', async () => {
            for (const path of ['/style.css', '/big.bin']) {
                const headers = {'Accept-Encoding': 'gzip'};
                const [got, head] = await Promise.all([get(site.port, path, 'GET', headers),
                    get(site.port, path, 'HEAD', headers)]);
                assert.equal(head.body, '');
                for (const name of ['content-type', 'content-encoding', 'content-length', 'vary']) {
                    assert.equal(head.headers[name], got.headers[name], `${path}: ${name}`);
                }
            }
        });
    });

    test('a large file comes whole, as it is and compressed', async () => {
        const plain = await get(site.port, '/big.bin');
        assert.ok(plain.bytes.equals(big));
        const packed = await get(site.port, '/big.txt', 'GET', {'Accept-Encoding': 'gzip'});
        assert.equal(packed.headers['content-encoding'], 'gzip');
        assert.ok(gunzipSync(packed.bytes).equals(big));
    });

    test('cut downloads of a large file leave no file open', async () => {
        await abort(site.port, '/big.bin');
        const opened = descriptors();
        for (let i = 0; i < 200; i++) {
            await abort(site.port, '/big.bin');
            await abort(site.port, '/big.txt', {'Accept-Encoding': 'gzip'});
        }
        // The server lets go of a file once it has seen the connection close, a moment after
        // the client has.
        let now = descriptors();
        for (let tries = 0; now > opened && tries < 250; tries++) {
            await sleep(20);
            now = descriptors();
        }
        assert.ok(now <= opened, `${now - opened} descriptors left open`);
    });

    test('only GET and HEAD', async () => {
        assert.equal((await get(site.port, '/a.js', 'POST')).status, 405);
        const head = await get(site.port, '/a.js', 'HEAD');
        assert.equal(head.status, 200);
        assert.equal(head.body, '');
        assert.equal(head.headers['content-length'], '4');
    });

    test('the site\'s header policy is its page\'s own, and keeps other sites from framing it',
        async () => {
            const built = siteFolder();
            const page = readFileSync(join(built, 'index.html'), 'utf8');
            const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/
                .exec(page)[1];
            const hosts = /^\/\*\n {2}Content-Security-Policy: (.*)$/m
                .exec(readFileSync(join(built, '_headers'), 'utf8'))[1];
            assert.equal(hosts, `${meta}; frame-ancestors 'none'`);
            // Each piece inline is allowed by its hash, and nothing inline else.
            assert.ok(!meta.includes('unsafe-inline'), meta);
            const inline = [...page.matchAll(/<(script|style)>([\s\S]*?)<\/\1>/g)];
            assert.equal(inline.length, 5);
            const directive = (name) => meta.split('; ').find((d) => d.startsWith(`${name} `));
            for (const [, tag, text] of inline) {
                const hash = `'sha256-${createHash('sha256').update(text).digest('base64')}'`;
                assert.ok(directive(`${tag}-src`).includes(hash), `${tag}: ${hash}`);
            }
            assert.equal(directive('script-src').split(' ').length, 5, 'three scripts\' hashes');
            assert.equal(directive('style-src').split(' ').length, 3, 'two styles\' hashes');

            const served = await startServer({root: built});
            try {
                for (const path of ['/', '/index.html', '/sdvigusha.wasm', '/sw.js']) {
                    const answer = await get(served.port, path, 'HEAD');
                    assert.equal(answer.status, 200, path);
                    assert.equal(answer.headers['content-security-policy'], hosts, path);
                }
                assert.equal((await get(served.port, '/_headers')).status, 404,
                    'the hosts\' file is not served');
            } finally {
                await served.close();
            }
        });

    test('a folder\'s _headers gives its files their policy, its subfolders\' too', async () => {
        const root = mkdtempSync(join(tmpdir(), 'sdvigusha-headers-'));
        mkdirSync(join(root, 'game', 'inner'), {recursive: true});
        writeFileSync(join(root, 'a.html'), 'a');
        writeFileSync(join(root, 'game', 'b.html'), 'b');
        writeFileSync(join(root, 'game', 'inner', 'c.js'), 'c');
        writeFileSync(join(root, 'game', '_headers'),
            "/*\n  Content-Security-Policy: default-src 'none'\n/other\n  X-Other: no\n");
        const served = await startServer({root});
        try {
            const policy = async (path) =>
                (await get(served.port, path)).headers['content-security-policy'];
            assert.equal(await policy('/a.html'), CONTENT_SECURITY_POLICY);
            assert.equal(await policy('/game/b.html'), "default-src 'none'");
            assert.equal(await policy('/game/inner/c.js'), "default-src 'none'");
            const other = await get(served.port, '/game/b.html');
            assert.equal(other.headers['x-other'], undefined, 'only the lines of "/*"');
            assert.equal(other.headers['x-content-type-options'], 'nosniff');
            assert.equal((await get(served.port, '/game/_headers')).status, 404);
        } finally {
            await served.close();
            rmSync(root, {recursive: true, force: true});
        }
    });

    // Every answer carries the headers of the folder's _headers, a refusal's too: a browser
    // keeps an error page's policy as it keeps a file's.
    describe('a folder\'s _headers', () => {
        let root;
        let served;
        before(async () => {
            root = mkdtempSync(join(tmpdir(), 'sdvigusha-headers-'));
            mkdirSync(join(root, 'game', 'inner'), {recursive: true});
            writeFileSync(join(root, 'index.html'), index);
            writeFileSync(join(root, '_headers'), "/*\n  X-Folder: root\n" +
                "  Content-Security-Policy: default-src 'none'\n");
            writeFileSync(join(root, 'game', '_headers'), '/*\n  X-Folder: game\n');
            writeFileSync(join(root, 'game', 'b.html'), 'b');
            // Links inside the folder to the hosts' file, under other names.
            symlinkSync('_headers', join(root, 'h.txt'));
            symlinkSync('../_headers', join(root, 'game', 'inner', 'h.txt'));
            symlinkSync('game', join(root, 'g'));
            served = await startServer({root});
        });
        after(async () => {
            await served.close();
            rmSync(root, {recursive: true, force: true});
        });

        const answers = [
            ['/index.html', {}, 'GET', 200, 'root'],
            ['/game/b.html', {}, 'GET', 200, 'game'],
            ['/missing.js', {}, 'GET', 404, 'root'],
            ['/game/missing.js', {}, 'GET', 404, 'game'],
            ['/index.html', {}, 'POST', 405, 'root'],
            ['/game/b.html', {}, 'POST', 405, 'game'],
            ['/%zz', {}, 'GET', 400, 'root'],
            ['/index.html', {Host: 'evil.example'}, 'GET', 421, 'root'],
            ['/game/b.html', {Host: 'evil.example'}, 'GET', 421, 'root'],
        ];
        for (const [path, headers, method, status, folder] of answers) {
            test(`${method} ${path}${headers.Host ? ` for ${headers.Host}` : ''}: ${status}, ` +
                `with the headers of ${folder}'s _headers`, async () => {
                const answer = await get(served.port, path, method, headers);
                assert.equal(answer.status, status);
                assert.equal(answer.headers['x-folder'], folder);
                assert.equal(answer.headers['content-security-policy'],
                    folder === 'root' ? "default-src 'none'" : CONTENT_SECURITY_POLICY);
                assert.equal(answer.headers['x-content-type-options'], 'nosniff');
            });
        }

        for (const request of ['GET /index.html HTTP/1.0\r\n\r\n',
            `GET /index.html HTTP/1.1\r\nHost: a.example\r\nHost: b.example\r\n` +
            'Connection: close\r\n\r\n']) {
            test(`${JSON.stringify(request.split('\r\n').slice(1, -3))} as Hosts: 400, with the ` +
                'headers of the folder\'s _headers', async () => {
                const answer = await exchange(served.port, request);
                assert.equal(answer.status, 400);
                assert.equal(answer.headers['x-folder'], 'root');
            });
        }

        // What a link's name says is no matter: the file it leads to is the hosts' file.
        for (const path of ['/h.txt', '/game/inner/h.txt', '/g/_headers', '/_headers']) {
            test(`${path}, the hosts' file under another name or path, is not served`,
                async () => {
                    const answer = await get(served.port, path);
                    assert.equal(answer.status, 404);
                    assert.equal(answer.body, 'Not found\n');
                });
        }
    });

    // A folder on the way swapped for a link between the server's look at the path and its
    // open: what the descriptor leads to is checked, not the name looked at before.
    test('a folder swapped for a link to the outside as files are asked for never leaks them',
        async (t) => {
            const work = mkdtempSync(join(tmpdir(), 'sdvigusha-race-'));
            t.after(() => rmSync(work, {recursive: true, force: true}));
            const root = join(work, 'site');
            mkdirSync(join(root, 'race'), {recursive: true});
            mkdirSync(join(work, 'outside'));
            writeFileSync(join(root, 'race', 'a.txt'), 'inside\n');
            writeFileSync(join(work, 'outside', 'a.txt'), 'outside\n');
            symlinkSync(join(work, 'outside'), join(root, 'race.link'));
            const served = await own(t, {root});
            // race is the folder, gone, the link, gone, the folder..., as fast as renames go.
            const stop = new Int32Array(new SharedArrayBuffer(4));
            const swapper = new Worker(`
                const {renameSync} = require('node:fs');
                const {workerData: {root, stop}} = require('node:worker_threads');
                const at = (name) => root + '/' + name;
                while (Atomics.load(stop, 0) === 0) {
                    renameSync(at('race'), at('race.dir'));
                    renameSync(at('race.link'), at('race'));
                    renameSync(at('race'), at('race.link'));
                    renameSync(at('race.dir'), at('race'));
                }`, {eval: true, workerData: {root, stop}});
            const ended = new Promise((done, fail) => {
                swapper.on('error', fail);
                swapper.on('exit', done);
            });
            const seen = {inside: 0, outside: 0, missing: 0};
            try {
                // Eight at a time, so that the server has opens under way whenever a swap comes.
                const asker = async () => {
                    for (let i = 0; i < 500; i++) {
                        const answer = await get(served.port, '/race/a.txt');
                        seen[{'inside\n': 'inside', 'outside\n': 'outside'}[answer.body] ??
                            'missing']++;
                    }
                };
                await Promise.all(Array.from({length: 8}, asker));
            } finally {
                Atomics.store(stop, 0, 1);
                await ended;
            }
            assert.equal(seen.outside, 0, JSON.stringify(seen));
            // The race was run: the folder was there, and gone, as files were asked for.
            assert.ok(seen.inside > 0 && seen.missing > 0, JSON.stringify(seen));
        });

    describe('work and memory', () => {
        // The server in a child process, so that its memory is its own to read. It counts the
        // answers it has begun and closed, says its resident and peak memory (VmRSS, VmHWM)
        // when asked, and stops itself once armed and past `limit` bytes more than then, before
        // a fault grows it over others' memory.
        const child = `
            import {readFileSync} from 'node:fs';
            const {startServer} = await import(process.env.SERVE_URL);
            const status = (name) => parseInt(readFileSync('/proc/self/status', 'utf8')
                .split('\\n').find((line) => line.startsWith(name + ':')).slice(name.length + 1),
                10) * 1024;
            const counts = {headed: 0, closed: 0};
            const site = await startServer({root: process.env.SERVE_ROOT});
            // As each request comes, before the server has looked at it.
            site.server.on('request', (request, response) => {
                response.once('close', () => ++counts.closed && process.send(counts));
                const writeHead = response.writeHead;
                response.writeHead = (...args) => {
                    ++counts.headed && process.send(counts);
                    return writeHead.apply(response, args);
                };
            });
            let limit = Infinity;
            setInterval(() => {
                if (status('VmRSS') > limit) {
                    process.send({over: status('VmRSS')}, () => process.exit(3));
                }
            }, 5).unref();
            process.on('message', (message) => {
                limit = message.limit ?? limit;
                process.send({rss: status('VmRSS'), peak: status('VmHWM')});
            });
            process.send({port: site.port});`;

        async function childServer(t, root) {
            const server = spawn(process.execPath, ['--input-type=module', '-e', child], {
                stdio: ['ignore', 'inherit', 'inherit', 'ipc'],
                env: {...process.env, SERVE_ROOT: root,
                    SERVE_URL: new URL('../../../scripts/serve.mjs', import.meta.url).href}});
            t.after(() => server.kill());
            const news = [];
            let wake = () => {};
            server.on('message', (message) => {
                news.push(message);
                wake();
            });
            server.on('exit', () => wake());
            // The first message since the last asked for that `fits`, within a generous minute.
            const deadline = Date.now() + 60000;
            const next = async (fits) => {
                for (;;) {
                    const at = news.findIndex((message) => fits(message) || message.over);
                    if (at >= 0) {
                        const message = news.splice(0, at + 1).pop();
                        assert.ok(!message.over, `the server grew to ${message.over >> 20} MB`);
                        return message;
                    }
                    assert.equal(server.exitCode, null, 'the server ended');
                    assert.ok(Date.now() < deadline, `still ${JSON.stringify(news.at(-1))}`);
                    await new Promise((done) => {
                        wake = done;
                        setTimeout(done, 1000).unref();
                    });
                }
            };
            const {port} = await next((message) => message.port);
            const memory = (limit) => {
                server.send({limit});
                return next((message) => message.rss);
            };
            return {port, next, memory};
        }

        // Asks for a file and reads its answer whole.
        const whole = (port, path) => new Promise((done) => {
            const socket = connect(port, '127.0.0.1', () => socket.write(`GET ${path} ` +
                `HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nAccept-Encoding: br\r\n` +
                'Connection: close\r\n\r\n'));
            socket.resume();
            socket.on('close', done);
        });

        // A text that Brotli works hard on: letters at random, a space among them. Compressed
        // anew for every answer, it cost 12 MB a client, 2.4 GB for 200 that never read.
        const text = () => {
            const letters = Buffer.from('etaoin shrdlu');
            return randomFillSync(Buffer.alloc(4 * 1024 * 1024))
                .map((byte) => letters[byte % letters.length]);
        };
        // Clients, all at once, and how they treat their answers: the server's peak memory
        // over what it held before they came stays within the bound.
        const loads = [
            ['never read', 200],
            ['close as soon as they have asked', 300],
        ];
        const BOUND = 96 * 1024 * 1024;
        for (const [behaviour, count] of loads) {
            test(`${count} clients of a 4 MiB text with br that ${behaviour} leave the server ` +
                `within ${BOUND >> 20} MB more`, async (t) => {
                const root = mkdtempSync(join(tmpdir(), 'sdvigusha-memory-'));
                t.after(() => rmSync(root, {recursive: true, force: true}));
                writeFileSync(join(root, 'text.txt'), text());
                const server = await childServer(t, root);
                // Once answered before: what a first answer costs is not the clients'.
                await whole(server.port, '/text.txt');
                await server.next((message) => message.closed === 1);
                const before = await server.memory();
                await server.memory(before.rss + 4 * BOUND);
                const sockets = [];
                t.after(() => sockets.forEach((socket) => socket.destroy()));
                for (let i = 0; i < count; i++) {
                    const socket = connect(server.port, '127.0.0.1', () => {
                        socket.write(`GET /text.txt HTTP/1.1\r\nHost: 127.0.0.1:${server.port}` +
                            '\r\nAccept-Encoding: br\r\n\r\n');
                        if (behaviour !== 'never read') {
                            socket.destroy();
                        }
                    });
                    socket.on('error', () => {});
                    socket.pause();
                    sockets.push(socket);
                }
                if (behaviour === 'never read') {
                    await server.next((message) => message.headed === count + 1);
                } else {
                    await server.next((message) => message.closed === count + 1);
                    // Whatever the server still does for them comes before this answer.
                    await whole(server.port, '/text.txt');
                }
                const after = await server.memory();
                t.diagnostic(`${before.rss >> 20} MB before, ${after.peak >> 20} MB at the peak`);
                assert.ok(after.peak - before.rss < BOUND,
                    `${(after.peak - before.rss) >> 20} MB more at the peak`);
            });
        }

        // Each file read, and compressed in each coding, once per version: its size and its
        // modification time.
        test('a file is read and compressed once, however many ask at once, and anew once ' +
            'it changes', async (t) => {
            const root = mkdtempSync(join(tmpdir(), 'sdvigusha-once-'));
            t.after(() => rmSync(root, {recursive: true, force: true}));
            writeFileSync(join(root, 'style.css'), style);
            const served = await own(t, {root});
            const ask = (coding) => Promise.all(Array.from({length: 20}, () =>
                get(served.port, '/style.css', 'GET', coding ? {'Accept-Encoding': coding} : {})));
            const decode = {gzip: gunzipSync, br: brotliDecompressSync, '': (bytes) => bytes};
            const steps = [
                // coding asked, file's text, reads and compressions made in all since the start
                ['br', style, 1, 1],
                ['br', style, 1, 1],
                ['gzip', style, 1, 2],
                ['', style, 1, 2],
                // The same size, another modification time.
                ['br', style.toUpperCase(), 2, 3],
                ['', style.toUpperCase(), 2, 3],
                ['gzip', style.toUpperCase(), 2, 4],
            ];
            let changed = false;
            for (const [coding, text, reads, compressions] of steps) {
                if (text !== style && !changed) {
                    writeFileSync(join(root, 'style.css'), text);
                    utimesSync(join(root, 'style.css'), 1000, 1000);
                    changed = true;
                }
                for (const answer of await ask(coding)) {
                    assert.equal(answer.headers['content-encoding'], coding || undefined);
                    assert.equal(decode[coding](answer.bytes).toString(), text);
                }
                assert.deepEqual([served.work.reads, served.work.compressions],
                    [reads, compressions], `after ${coding || 'no coding'}`);
            }
        });

        test('whole reads and compressions run two at once at most', async (t) => {
            const root = mkdtempSync(join(tmpdir(), 'sdvigusha-at-once-'));
            t.after(() => rmSync(root, {recursive: true, force: true}));
            for (let i = 0; i < 30; i++) {
                writeFileSync(join(root, `${i}.css`), `/* ${i} */\n${style}`);
            }
            const served = await own(t, {root});
            const answers = await Promise.all(Array.from({length: 30}, (_, i) =>
                get(served.port, `/${i}.css`, 'GET', {'Accept-Encoding': 'br'})));
            answers.forEach((answer, i) => assert.equal(
                brotliDecompressSync(answer.bytes).toString(), `/* ${i} */\n${style}`));
            assert.deepEqual([served.work.reads, served.work.compressions], [30, 30]);
            assert.ok(served.work.most <= 2, `${served.work.most} at once`);
        });

        // The server holds each request until its client has closed, then lets it go on.
        test('a client gone before the server comes to it costs no read nor compression',
            async (t) => {
                const served = await own(t, {root: folder, intercept: (request, response, path) =>
                    path === '/style.css' &&
                    new Promise((done) => request.socket.once('close', () => done(false)))});
                for (const coding of ['br', 'gzip', 'identity']) {
                    await new Promise((done) => {
                        const socket = connect(served.port, '127.0.0.1', () => socket.end(
                            `GET /style.css HTTP/1.1\r\nHost: 127.0.0.1:${served.port}\r\n` +
                            `Accept-Encoding: ${coding}\r\n\r\n`, () => socket.destroy()));
                        socket.on('error', () => {});
                        socket.on('close', done);
                    });
                }
                // Behind them, one that stays, and is answered.
                const answer = await get(served.port, '/a.js');
                assert.equal(answer.body, 'a.js');
                assert.deepEqual([served.work.reads, served.work.compressions], [1, 0]);
            });

        // Clients that read the headers, then nothing: the first four get their large text
        // compressed, the others as it is, until those four have gone. Random bytes, so that
        // no answer fits in the sockets' buffers and ends.
        test('a large file is compressed for four clients at once at most', async (t) => {
            const served = await own(t, {root: folder});
            const held = [];
            const open = () => new Promise((done, fail) => {
                const sent = request({host: '127.0.0.1', port: served.port, path: '/big.txt',
                    headers: {'Accept-Encoding': 'br'}, agent: false}, (response) => {
                    response.pause();
                    held.push(sent);
                    done(response.headers['content-encoding']);
                });
                sent.on('error', fail);
                sent.end();
            });
            const codings = [];
            try {
                for (let i = 0; i < 8; i++) {
                    codings.push(await open());
                }
            } finally {
                held.forEach((sent) => sent.destroy());
            }
            assert.deepEqual(codings, ['br', 'br', 'br', 'br', undefined, undefined, undefined,
                undefined]);
            // Once they have gone, their places are free again.
            let later;
            for (let tries = 0; tries < 250 && later !== 'br'; tries++) {
                await sleep(20);
                const answer = await get(served.port, '/big.txt', 'GET',
                    {'Accept-Encoding': 'br'});
                later = answer.headers['content-encoding'];
                if (later === 'br') {
                    assert.ok(brotliDecompressSync(answer.bytes).equals(big));
                }
            }
            assert.equal(later, 'br');
        });

        test('a client that takes nothing of its answer is let go', async (t) => {
            let closed = 0;
            const served = await own(t, {root: folder, sendTimeout: 200,
                intercept: (request, response) => {
                    response.once('close', () => closed++);
                    return false;
                }});
            const sockets = ['/big.bin', '/whole.bin'].map((path) => {
                const socket = connect(served.port, '127.0.0.1', () => socket.write(
                    `GET ${path} HTTP/1.1\r\nHost: 127.0.0.1:${served.port}\r\n\r\n`));
                socket.pause();
                socket.on('error', () => {});
                return socket;
            });
            t.after(() => sockets.forEach((socket) => socket.destroy()));
            // Both fill the sockets' buffers and stop: the file sent as it is read, and the one
            // sent whole, which the server would hold meanwhile.
            for (let tries = 0; tries < 500 && closed < 2; tries++) {
                await sleep(20);
            }
            assert.equal(closed, 2);
        });

        // Bodies that the budget cannot hold come as they are read, and right. Bodies of 4 MiB,
        // so that a client that reads nothing holds most of its own.
        test('files beyond what the server keeps still come, and right', async (t) => {
            const root = mkdtempSync(join(tmpdir(), 'sdvigusha-keep-'));
            t.after(() => rmSync(root, {recursive: true, force: true}));
            const size = 4 * 1024 * 1024;
            const files = Array.from({length: 4}, (_, i) => big.subarray(i * size, (i + 1) * size));
            files.forEach((bytes, i) => writeFileSync(join(root, `${i}.bin`), bytes));
            const served = await own(t, {root, keep: 9 * 1024 * 1024});
            // One after another: each answer ends, so that older bodies make room.
            for (const round of [0, 1]) {
                for (const [i, bytes] of files.entries()) {
                    const answer = await get(served.port, `/${i}.bin`);
                    assert.ok(answer.bytes.equals(bytes), `${i}.bin, round ${round}`);
                    assert.equal(answer.headers['content-length'], String(size));
                }
            }
            assert.equal(served.work.reads, 8, 'two kept at most: each read each round');
            // Two clients that read nothing hold two bodies: a third does not fit beside them
            // and comes as it is read, without a length; once they have gone, it fits again.
            const held = [];
            for (const i of [0, 1]) {
                await new Promise((done, fail) => {
                    const sent = request({host: '127.0.0.1', port: served.port, path: `/${i}.bin`,
                        agent: false}, (response) => {
                        response.pause();
                        held.push(sent);
                        done();
                    });
                    sent.on('error', fail);
                    sent.end();
                });
            }
            const third = await get(served.port, '/2.bin');
            assert.ok(third.bytes.equals(files[2]));
            assert.equal(third.headers['content-length'], undefined);
            // A new version of a file still being sent makes no room: the old one's bytes are
            // held until its answer ends.
            utimesSync(join(root, '0.bin'), 1000, 1000);
            const newer = await get(served.port, '/0.bin');
            assert.ok(newer.bytes.equals(files[0]));
            assert.equal(newer.headers['content-length'], undefined);
            held.forEach((sent) => sent.destroy());
            let again;
            for (let tries = 0; tries < 250 && again?.headers['content-length'] === undefined;
                tries++) {
                await sleep(20);
                again = await get(served.port, '/2.bin');
            }
            assert.ok(again.bytes.equals(files[2]));
            assert.equal(again.headers['content-length'], String(size));
        });
    });
});
