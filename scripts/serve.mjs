// A small static server for the site folder, for playing and testing here: the right types
// (WebAssembly's included), the page's security headers, gzip or Brotli when asked, the
// folder's own regular files only, on this machine's loopback and to its own host names only.
//   node scripts/serve.mjs [--port N] [--allow-host NAME]... [folder]
//   (default: build-web/site, port 8080; NAME[:PORT]: another name to answer as Host)
// Tests import startServer() and may answer a request themselves to stage a broken host.
import {constants} from 'node:fs';
import {lstat, open, realpath, stat} from 'node:fs/promises';
import {createServer} from 'node:http';
import {basename, dirname, extname, join, resolve, sep} from 'node:path';
import {pipeline} from 'node:stream/promises';
import {fileURLToPath} from 'node:url';
import {promisify} from 'node:util';
import zlib from 'node:zlib';

export const TYPES = {
    '.html': 'text/html; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.ico': 'image/x-icon',
    '.svg': 'image/svg+xml',
    '.txt': 'text/plain; charset=utf-8',
};

// What compresses well; PNG is compressed already.
const COMPRESSIBLE = new Set(['.html', '.css', '.js', '.mjs', '.json', '.webmanifest', '.wasm',
    '.svg', '.txt', '.ico']);

// Compressed anew for every answer, so Brotli at a middling quality: its best takes many times
// as long for little less.
const BROTLI = {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 5}};
const brotli = promisify(zlib.brotliCompress);
const gzip = promisify(zlib.gzip);
const CODINGS = {
    br: {whole: (body) => brotli(body, BROTLI), stream: () => zlib.createBrotliCompress(BROTLI)},
    gzip: {whole: (body) => gzip(body), stream: () => zlib.createGzip()},
};

// Files up to this size are read whole before they are sent, so that the length sent is that
// of the bytes read (stat's may be wrong, or the file change meanwhile); larger ones are sent
// as they are read, without a length.
const WHOLE = 4 * 1024 * 1024;

// The names this machine's browsers know it by. Any other Host may be another site's name
// pointed at 127.0.0.1 (DNS rebinding), which must not read the folder.
const OWN_NAMES = ['localhost', '127.0.0.1', '[::1]'];

// The policy for a folder that has no _headers of its own: everything from its own origin.
// The site's page holds its scripts and styles inline, allowed by their hashes: its folder's
// _headers, written by the build, has that policy, the page's own <meta> and what only a
// header can say.
export const CONTENT_SECURITY_POLICY = "default-src 'none'; script-src 'self' 'wasm-unsafe-eval'; " +
    "style-src 'self'; img-src 'self'; manifest-src 'self'; connect-src 'self'; " +
    "worker-src 'self'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

const HEADERS = {
    'Content-Security-Policy': CONTENT_SECURITY_POLICY,
    'X-Content-Type-Options': 'nosniff',
    'Referrer-Policy': 'no-referrer',
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Resource-Policy': 'same-origin',
    // Always asked again: the service worker, not the HTTP cache, keeps the site offline.
    'Cache-Control': 'no-cache',
};

// The headers that the nearest _headers file at or above `file`'s folder (not above root)
// gives to all its paths ("/*"), as hosts that read such a file take them, over HEADERS.
async function headersFor(root, file) {
    for (let folder = dirname(file); within(root, folder) || folder === root;
        folder = dirname(folder)) {
        // Under the same rules as a file served: no link out of the folder.
        const handle = await openRegular(root, join(folder, '_headers'));
        if (handle === null) {
            continue;
        }
        const text = await handle.readFile('utf8').catch(() => '').finally(() => handle.close());
        const headers = {...HEADERS};
        let all = false;
        for (const line of text.split('\n')) {
            if (!/^\s/.test(line)) {
                all = line.trim() === '/*';
            } else if (all && line.includes(':')) {
                const at = line.indexOf(':');
                const name = line.slice(0, at).trim();
                const known = Object.keys(headers).find((n) => n.toLowerCase() === name.toLowerCase());
                headers[known ?? name] = line.slice(at + 1).trim();
            }
        }
        return headers;
    }
    return HEADERS;
}

// The file under root that a request's path names, or null for anything that leaves it.
function fileOf(root, requestPath) {
    let path;
    try {
        path = decodeURIComponent(requestPath.split('?')[0]);
    } catch {
        return null;
    }
    if (path.includes('\0') || !path.startsWith('/')) {
        return null;
    }
    if (path.endsWith('/')) {
        path += 'index.html';
    }
    const file = resolve(root, `.${path}`);
    return within(root, file) ? file : null;
}

function within(folder, path) {
    return path.startsWith(folder.endsWith(sep) ? folder : folder + sep);
}

// The file opened, if it is a regular file whose real path, links resolved, lies in the
// folder's real path; otherwise null. A link may lead anywhere, a FIFO would hold the read
// and a device never end.
async function openRegular(folder, file) {
    try {
        const [inside, real] = await Promise.all([realpath(folder), realpath(file)]);
        if (!within(inside, real) || !(await lstat(real)).isFile()) {
            return null;
        }
        // Whatever took its place since is not followed, nor waited for.
        const handle = await open(real, constants.O_RDONLY | (constants.O_NOFOLLOW ?? 0) |
            (constants.O_NONBLOCK ?? 0));
        if ((await handle.stat()).isFile()) {
            return handle;
        }
        await handle.close();
    } catch {
        // Gone, unreadable or a loop of links: not found all the same.
    }
    return null;
}

// br or gzip, as the request's Accept-Encoding weighs them (br where they weigh the same), or
// null for the file as it is.
function codingFor(accept = '') {
    const weights = {};
    for (const part of accept.toLowerCase().split(',')) {
        const [name, ...parameters] = part.split(';').map((piece) => piece.trim());
        const q = parameters.find((parameter) => parameter.startsWith('q='));
        weights[name] = q === undefined ? 1 : Number(q.slice(2)) || 0;
    }
    let best = null;
    let bestWeight = 0;
    for (const name of Object.keys(CODINGS)) {
        const weight = weights[name] ?? weights['*'] ?? 0;
        if (weight > bestWeight) {
            [best, bestWeight] = [name, weight];
        }
    }
    return best;
}

// Sends an opened file: whole, with its length, when it is small, else as it is read. An answer
// cut short throws, and the caller closes the file all the same.
async function sendFile(request, response, handle, headers, coding) {
    const head = request.method === 'HEAD';
    if ((await handle.stat()).size <= WHOLE) {
        let body = await handle.readFile();
        if (coding) {
            body = await CODINGS[coding].whole(body);
        }
        response.writeHead(200, {...headers, 'Content-Length': body.length});
        response.end(head ? undefined : body);
        return;
    }
    response.writeHead(200, headers);
    if (head) {
        response.end();
        return;
    }
    const steps = coding ? [CODINGS[coding].stream()] : [];
    await pipeline(handle.createReadStream({autoClose: false}), ...steps, response);
}

// options: root (folder), host, port (0: any free one), intercept(request, response, path,
// headers): a test's own answer to a request (true when it answered), given the headers the
// server would send; allowHosts: more names to answer as Host beside this machine's own (at the
// server's port, or at the one a name is given with); record: keep the paths asked for.
// Resolves to {server, port, url, close()}, and with record, requests: the paths asked for, in
// order.
export function startServer({root, host = '127.0.0.1', port = 0, intercept = () => false,
    allowHosts = [], record = false}) {
    const folder = resolve(root);
    const requests = record ? [] : null;
    const hosts = new Set();
    const server = createServer(async (request, response) => {
        const path = request.url.split('?')[0];
        requests?.push(path);
        const send = (status, text) => {
            response.writeHead(status, {...HEADERS, 'Content-Type': 'text/plain; charset=utf-8'});
            response.end(request.method === 'HEAD' ? undefined : text);
        };
        const asked = request.headers.host?.toLowerCase();
        if (asked === undefined) {
            send(400, 'Bad request\n');
            return;
        }
        if (!hosts.has(asked)) {
            send(421, 'Misdirected request\n');
            return;
        }
        const file = fileOf(folder, request.url);
        const own = file === null ? HEADERS : await headersFor(folder, file);
        if (await intercept(request, response, path, own)) {
            return;
        }
        if (request.method !== 'GET' && request.method !== 'HEAD') {
            response.setHeader('Allow', 'GET, HEAD');
            send(405, 'Method not allowed\n');
            return;
        }
        if (file === null) {
            send(400, 'Bad request\n');
            return;
        }
        // The hosts' file of headers is read, never served.
        const handle = basename(file) === '_headers' ? null : await openRegular(folder, file);
        if (handle === null) {
            send(404, 'Not found\n');
            return;
        }
        const extension = extname(file).toLowerCase();
        const type = TYPES[extension] ?? 'application/octet-stream';
        const headers = {...own, 'Content-Type': type};
        let coding = null;
        if (COMPRESSIBLE.has(extension)) {
            headers.Vary = 'Accept-Encoding';
            coding = codingFor(request.headers['accept-encoding']);
            if (coding) {
                headers['Content-Encoding'] = coding;
            }
        }
        try {
            await sendFile(request, response, handle, headers, coding);
        } catch {
            // A read that failed before the answer began is the server's fault; one cut
            // short, most often by the client going away, ends the connection.
            if (response.headersSent) {
                response.destroy();
            } else {
                send(500, 'Internal error\n');
            }
        } finally {
            await handle.close().catch(() => {});
        }
    });
    return new Promise((resolvePromise, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
            server.off('error', reject);
            const address = server.address();
            const name = address.family === 'IPv6' ? `[${address.address}]` : address.address;
            // Each name at the server's port (a Host without one is port 80's); a name given
            // with a port, as a proxy in front may send it, as it is.
            for (const own of [...OWN_NAMES, name, ...allowHosts.map((n) => n.toLowerCase())]) {
                if (/:[0-9]+$/.test(own)) {
                    hosts.add(own);
                    continue;
                }
                hosts.add(`${own}:${address.port}`);
                if (address.port === 80) {
                    hosts.add(own);
                }
            }
            resolvePromise({
                server,
                port: address.port,
                ...(record ? {requests} : {}),
                url: `http://${host === 'localhost' ? 'localhost' : name}:${address.port}/`,
                close: () => new Promise((done) => {
                    server.closeAllConnections();
                    server.close(() => done());
                }),
            });
        });
    });
}

async function main(args) {
    let port = 8080;
    let root = join(fileURLToPath(new URL('..', import.meta.url)), 'build-web', 'site');
    const allowHosts = [];
    for (let i = 0; i < args.length; i++) {
        if (args[i] === '--port' && /^[0-9]+$/.test(args[i + 1] ?? '')) {
            port = Number(args[++i]);
        } else if (args[i] === '--allow-host' && /^[^\s,]+$/.test(args[i + 1] ?? '')) {
            allowHosts.push(args[++i]);
        } else if (!args[i].startsWith('-')) {
            root = args[i];
        } else {
            console.error('usage: node scripts/serve.mjs [--port N] [--allow-host NAME]... ' +
                '[folder]');
            process.exit(2);
        }
    }
    try {
        const info = await stat(join(root, 'index.html'));
        if (!info.isFile()) {
            throw new Error();
        }
    } catch {
        console.error(`serve.mjs: no index.html in ${root}: build the site first`);
        process.exit(1);
    }
    let site;
    try {
        site = await startServer({root, host: 'localhost', port, allowHosts});
    } catch (error) {
        console.error(`serve.mjs: cannot listen on localhost:${port}: ${error.code ?? error}` +
            (error.code === 'EADDRINUSE' ? ' (choose another with --port N)' : ''));
        process.exit(1);
    }
    console.log(`Serving ${resolve(root)}`);
    console.log(`Open ${site.url} in a browser; Ctrl+C stops the server.`);
    const stop = () => site.close().then(() => process.exit(0));
    process.on('SIGINT', stop);
    process.on('SIGTERM', stop);
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
    await main(process.argv.slice(2));
}
