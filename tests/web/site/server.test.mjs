// The static server of scripts/serve.mjs, alone: the types a browser insists on, the page's
// security headers, only the folder's own regular files, only this machine's host names, a
// length that is the body's, compression when asked, and no file left open by a cut download.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {createHash, randomFillSync} from 'node:crypto';
import {linkSync, mkdtempSync, mkdirSync, readFileSync, readdirSync, rmSync, symlinkSync,
    writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {setTimeout as sleep} from 'node:timers/promises';
import {brotliDecompressSync, gunzipSync} from 'node:zlib';

import {CONTENT_SECURITY_POLICY, startServer} from '../../../scripts/serve.mjs';
import {siteFolder} from './page.mjs';

// A raw request, its path sent as written (fetch would tidy away the dots), and its answer's
// body as bytes, undecoded, and as text.
function get(port, path, method = 'GET', headers = {}) {
    return new Promise((done, fail) => {
        const sent = request({host: '127.0.0.1', port, path, method, headers}, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => {
                const bytes = Buffer.concat(chunks);
                done({status: response.statusCode, headers: response.headers, bytes,
                    body: bytes.toString()});
            });
        });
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

    // Any other name may be a site of someone else's pointed at 127.0.0.1 (DNS rebinding).
    describe('Host', () => {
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
        for (const [host, status] of hosts) {
            test(`Host: ${host} is answered with ${status}`, async () => {
                const value = host.replace('{port}', site.port).replace('{other}', site.port + 1);
                const answer = await get(site.port, '/index.html', 'GET', {Host: value});
                assert.equal(answer.status, status);
                if (status !== 200) {
                    assert.ok(!answer.body.includes('DOCTYPE'), 'nothing of the file');
                    assert.equal(answer.headers['x-content-type-options'], 'nosniff');
                }
            });
        }

        test('a request without a Host gets nothing', async () => {
            const answer = await exchange(site.port, 'GET /index.html HTTP/1.0\r\n\r\n');
            assert.equal(answer.status, 400);
            assert.ok(!answer.body.includes('DOCTYPE'));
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
});
