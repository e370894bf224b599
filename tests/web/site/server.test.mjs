// The static server of scripts/serve.mjs, alone: the types a browser insists on, the page's
// security headers, and nothing served from outside the folder.
import assert from 'node:assert/strict';
import {mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {request} from 'node:http';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';

import {CONTENT_SECURITY_POLICY, startServer} from '../../../scripts/serve.mjs';
import {repository} from './page.mjs';

// A raw request, its path sent as written (fetch would tidy away the dots).
function get(port, path, method = 'GET') {
    return new Promise((done, fail) => {
        const sent = request({host: '127.0.0.1', port, path, method}, (response) => {
            const chunks = [];
            response.on('data', (chunk) => chunks.push(chunk));
            response.on('end', () => done({status: response.statusCode, headers: response.headers,
                body: Buffer.concat(chunks).toString()}));
        });
        sent.on('error', fail);
        sent.end();
    });
}

describe('serve.mjs', () => {
    let folder;
    let site;
    before(async () => {
        const work = mkdtempSync(join(tmpdir(), 'sdvigusha-serve-'));
        folder = join(work, 'site');
        mkdirSync(join(folder, 'sub'), {recursive: true});
        writeFileSync(join(work, 'secret.txt'), 'outside\n');
        writeFileSync(join(folder, 'index.html'), '<!DOCTYPE html><title>t</title>\n');
        writeFileSync(join(folder, 'sub', 'index.html'), 'sub\n');
        for (const name of ['a.js', 'a.css', 'a.wasm', 'a.webmanifest', 'a.png', 'a.ico',
            'a.bin']) {
            writeFileSync(join(folder, name), name);
        }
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
    ];
    for (const [path, statuses] of refused) {
        test(`${path} is refused`, async () => {
            const answer = await get(site.port, path);
            assert.ok(statuses.includes(answer.status), `status ${answer.status}`);
            assert.ok(!answer.body.includes('outside'));
            assert.equal(answer.headers['x-content-type-options'], 'nosniff');
        });
    }

    test('only GET and HEAD', async () => {
        assert.equal((await get(site.port, '/a.js', 'POST')).status, 405);
        const head = await get(site.port, '/a.js', 'HEAD');
        assert.equal(head.status, 200);
        assert.equal(head.body, '');
        assert.equal(head.headers['content-length'], '4');
    });

    test('the header\'s policy is the page\'s own, and keeps other sites from framing it',
        () => {
            const page = readFileSync(join(repository, 'data/web/index.html'), 'utf8');
            const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/
                .exec(page)[1];
            assert.equal(CONTENT_SECURITY_POLICY, `${meta}; frame-ancestors 'none'`);
        });
});
