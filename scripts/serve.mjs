// A small static server for the site folder, for playing and testing here: the right types
// (WebAssembly's included), the page's security headers, gzip or Brotli when asked, the
// folder's own regular files only, on this machine's loopback and to its own host names only.
//   node scripts/serve.mjs [--port N] [--allow-host NAME]... [folder]
//   (default: build-web/site, port 8080; NAME[:PORT]: another name to answer as Host)
// Tests import startServer() and may answer a request themselves to stage a broken host.
import {constants} from 'node:fs';
import {access, lstat, open, realpath, stat} from 'node:fs/promises';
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

// A browser waits while a file is first compressed, so Brotli at a middling quality: its best
// takes many times as long for little less.
// A large file's encoder looks back 256 KiB, not 4 MiB: it takes 3 MB, not 14 and more.
const BROTLI = {params: {[zlib.constants.BROTLI_PARAM_QUALITY]: 5}};
const BROTLI_STREAM = {params: {...BROTLI.params, [zlib.constants.BROTLI_PARAM_LGWIN]: 18}};
const brotli = promisify(zlib.brotliCompress);
const gzip = promisify(zlib.gzip);
const CODINGS = {
    br: {whole: (body) => brotli(body, BROTLI),
        stream: () => zlib.createBrotliCompress(BROTLI_STREAM)},
    gzip: {whole: (body) => gzip(body), stream: () => zlib.createGzip()},
};

// Files up to this size are read whole before they are sent, so that the length sent is that
// of the bytes read (stat's may be wrong, or the file change meanwhile); larger ones are sent
// as they are read, without a length.
const WHOLE = 4 * 1024 * 1024;

// What the server's memory may hold whatever its clients do: the bytes of files read whole and
// of their compressed forms, those still being sent included; how many whole reads and
// compressions run at once (each holds a file and an encoder's tables, tens of MB for a large
// text), and how many large files are compressed as they are sent (the others go as they are).
const KEEP = 64 * 1024 * 1024;
const AT_ONCE = 2;
const STREAMS = 4;

// A client that takes nothing of its answer for this long is let go, with all it held.
const SEND_TIMEOUT = 30 * 1000;

// The names this machine's browsers know it by. Any other Host may be another site's name
// pointed at 127.0.0.1 (DNS rebinding), which must not read the folder.
const OWN_NAMES = ['localhost', '127.0.0.1', '[::1]'];

// The Host values a server at `port` answers: this machine's own names and `names`, each at
// that port (a Host without one is port 80's), or as given where a name has its own port, as a
// proxy in front may send it.
export function ownHosts(port, names = []) {
    const hosts = new Set();
    for (const own of [...OWN_NAMES, ...names.map((name) => name.toLowerCase())]) {
        if (/:[0-9]+$/.test(own)) {
            hosts.add(own);
            continue;
        }
        hosts.add(`${own}:${port}`);
        if (port === 80) {
            hosts.add(own);
        }
    }
    return hosts;
}

// The status that refuses a request for its Host: 400 without one or with more than one (which
// one would count is the client's guess), 421 for a name not in `hosts`; 0 to answer it.
export function hostRefusal(request, hosts) {
    const given = request.rawHeaders.filter((name, i) => i % 2 === 0 &&
        name.toLowerCase() === 'host');
    if (given.length !== 1) {
        return 400;
    }
    return hosts.has(request.headers.host.toLowerCase()) ? 0 : 421;
}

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

// A _headers file's lines for all its paths ("/*"), as hosts that read such a file take them,
// over HEADERS.
function parseHeaders(text) {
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

// The file opened, and its real path, if it is a regular file that lies in the folder's real
// path, links resolved; otherwise null. A link may lead anywhere, a FIFO would hold the read
// and a device never end.
async function openRegular(folder, file) {
    let handle = null;
    try {
        const [inside, real] = await Promise.all([realpath(folder), realpath(file)]);
        if (!within(inside, real) || !(await lstat(real)).isFile()) {
            return null;
        }
        // Whatever took its place since is not followed, nor waited for.
        handle = await open(real, constants.O_RDONLY | (constants.O_NOFOLLOW ?? 0) |
            (constants.O_NONBLOCK ?? 0));
        // O_NOFOLLOW guards the last name only: a folder on the way may have been swapped for a
        // link since the check. Where the descriptor itself leads is what counts.
        const [opened, info] = await Promise.all([realpath(`/proc/self/fd/${handle.fd}`),
            handle.stat()]);
        if (info.isFile() && within(inside, opened)) {
            const found = {handle, real: opened};
            handle = null;
            return found;
        }
    } catch {
        // Gone, unreadable or a loop of links: not found all the same.
    } finally {
        await handle?.close().catch(() => {});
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

// Thrown for work that nobody waits for any more, and for a form that finds no room.
const GONE = new Error('the client has gone');
const NO_ROOM = new Error('no room to keep it');

// Whether the client of a response is still there to take it.
function present(response) {
    return !response.destroyed && !response.req.socket.destroyed;
}

// Runs at most `size` jobs at once, in the order given; a job that nobody wants by its turn
// fails with GONE instead of running. `work` counts the jobs run and the most at once.
function workQueue(size, work) {
    let running = 0;
    const waiting = [];
    const next = () => {
        while (running < size && waiting.length > 0) {
            const {job, wanted, done, fail} = waiting.shift();
            if (!wanted()) {
                fail(GONE);
                continue;
            }
            running++;
            work.most = Math.max(work.most, running);
            Promise.resolve().then(job).then(done, fail).finally(() => {
                running--;
                next();
            });
        }
    };
    return (job, wanted) => new Promise((done, fail) => {
        waiting.push({job, wanted, done, fail});
        next();
    });
}

// The bytes of files read whole and their compressed forms, each made once per version of its
// file (device, inode, size and modification time), within `budget` bytes. An entry is held by
// every answer that uses it until that answer ends; the least recently used that none holds
// go first to make room, and an entry replaced by a newer version, or never to be kept, counts
// until its last answer ends.
class Bodies {
    constructor(budget, run, work) {
        Object.assign(this, {budget, run, work, used: 0, entries: new Map()});
    }

    // The file's bytes as `coding` (null: as they are) gives them, or null where there is no
    // room to hold them. Throws GONE when the client goes before its turn.
    async whole(handle, info, coding, response) {
        const entry = this.entry(info, response);
        const size = Number(info.size);
        const plain = () => this.form(entry, '', response, size, (wanted) => this.run(() => {
            this.work.reads++;
            return handle.readFile();
        }, wanted)).then((body) => {
            // A file whose stat does not know its size (as /proc's), or that changed while it
            // was read, is sent as read but not kept.
            if (body.length !== size) {
                this.drop(entry);
            }
            return body;
        });
        const coded = () => this.form(entry, coding, response, size, async (wanted) => {
            const body = await plain();
            return this.run(() => {
                this.work.compressions++;
                return CODINGS[coding].whole(body);
            }, wanted);
        });
        for (;;) {
            try {
                return await (coding === null ? plain() : coded());
            } catch (error) {
                if (error === NO_ROOM) {
                    return null;
                }
                // Work skipped as all who had asked for it had gone, just as this client came.
                if (error !== GONE || !present(response)) {
                    throw error;
                }
            }
        }
    }

    entry(info, response) {
        const key = `${info.dev}:${info.ino}`;
        const version = `${info.size}:${info.mtimeNs}`;
        let entry = this.entries.get(key);
        if (entry !== undefined && entry.version !== version) {
            this.drop(entry);
            entry = undefined;
        }
        if (entry === undefined) {
            entry = {key, version, forms: new Map(), bytes: 0, users: 0, making: 0, kept: true};
        }
        if (entry.kept) {
            // The most recently used last.
            this.entries.delete(key);
            this.entries.set(key, entry);
        }
        entry.users++;
        response.once('close', () => {
            entry.users--;
            this.settle(entry);
        });
        return entry;
    }

    // A form of the entry's bytes, made once by make(wanted) for all who ask meanwhile, once
    // room for `estimate` bytes is found. wanted() tells whether any of them is still there; a
    // form whose clients have all gone by its turn is forgotten, so that the next client asks
    // anew.
    form(entry, name, response, estimate, make) {
        let form = entry.forms.get(name);
        if (form !== undefined) {
            form.waiters?.add(response);
            return form.promise;
        }
        if (!this.room(estimate)) {
            return Promise.reject(NO_ROOM);
        }
        this.resize(entry, estimate);
        entry.making++;
        form = {waiters: new Set([response])};
        entry.forms.set(name, form);
        const forget = () => {
            if (entry.forms.get(name) === form) {
                entry.forms.delete(name);
            }
        };
        const wanted = () => {
            if ([...form.waiters].some(present)) {
                return true;
            }
            forget();
            return false;
        };
        form.promise = make(wanted).then((body) => {
            this.resize(entry, body.length - estimate);
            return body;
        }, (error) => {
            this.resize(entry, -estimate);
            forget();
            throw error;
        }).finally(() => {
            form.waiters = null;
            entry.making--;
            this.settle(entry);
        });
        return form.promise;
    }

    resize(entry, change) {
        entry.bytes += change;
        this.used += change;
    }

    // Whether `bytes` more fit, once the entries that nothing holds have gone as need be.
    room(bytes) {
        for (const entry of this.entries.values()) {
            if (this.used + bytes <= this.budget) {
                break;
            }
            if (entry.users === 0 && entry.making === 0) {
                this.drop(entry);
            }
        }
        return this.used + bytes <= this.budget;
    }

    drop(entry) {
        if (this.entries.get(entry.key) === entry) {
            this.entries.delete(entry.key);
        }
        entry.kept = false;
        this.settle(entry);
    }

    // An entry no longer kept lets go of its bytes once nothing uses or makes them.
    settle(entry) {
        if (!entry.kept && entry.users === 0 && entry.making === 0) {
            this.used -= entry.bytes;
            entry.bytes = 0;
        }
    }
}

// options: root (folder), host, port (0: any free one), intercept(request, response, path,
// headers): a test's own answer to a request (true when it answered), given the headers the
// server would send; allowHosts: more names to answer as Host beside this machine's own (at the
// server's port, or at the one a name is given with); record: keep the paths asked for;
// sendTimeout: how long in ms a client may take nothing before it is let go; keep: the bytes
// of files and their compressed forms held at most.
// Resolves to {server, port, url, work, close()}, and with record, requests: the paths asked
// for, in order. work counts the whole reads and compressions made, and the most that ran at
// once.
export function startServer({root, host = '127.0.0.1', port = 0, intercept = () => false,
    allowHosts = [], record = false, sendTimeout = SEND_TIMEOUT, keep = KEEP}) {
    const folder = resolve(root);
    const requests = record ? [] : null;
    const work = {reads: 0, compressions: 0, most: 0};
    const run = workQueue(AT_ONCE, work);
    const bodies = new Bodies(keep, run, work);
    let streams = 0;
    let hosts = new Set();

    // The headers that the nearest _headers file at or above `file`'s folder (not above the
    // folder served) gives, each file's read in its turn, once per version.
    const parsed = new Map();
    const headersFor = async (file, response) => {
        for (let at = dirname(file); within(folder, at) || at === folder; at = dirname(at)) {
            // Under the same rules as a file served: no link out of the folder.
            const found = await openRegular(folder, join(at, '_headers'));
            if (found === null) {
                continue;
            }
            try {
                const info = await found.handle.stat({bigint: true});
                const version = `${info.dev}:${info.ino}:${info.size}:${info.mtimeNs}`;
                const known = parsed.get(found.real);
                if (known?.version === version) {
                    return known.headers;
                }
                const text = await run(() => found.handle.readFile('utf8'), () => present(response))
                    .catch((error) => {
                        if (error === GONE) {
                            throw error;
                        }
                        return '';
                    });
                const headers = parseHeaders(text);
                parsed.set(found.real, {version, headers});
                return headers;
            } finally {
                await found.handle.close().catch(() => {});
            }
        }
        return HEADERS;
    };

    // Sends an opened file: whole, with its length, when it is small and there is room, else as
    // it is read. An answer cut short throws, and the caller closes the file all the same.
    const sendFile = async (request, response, handle, headers, coding) => {
        const head = request.method === 'HEAD';
        const info = await handle.stat({bigint: true});
        if (info.size <= WHOLE) {
            const body = await bodies.whole(handle, info, coding, response);
            if (body !== null) {
                response.writeHead(200, {...headers, 'Content-Length': body.length});
                response.end(head ? undefined : body);
                return;
            }
        }
        if (head) {
            response.writeHead(200, headers);
            response.end();
            return;
        }
        const compress = coding !== null && streams < STREAMS;
        if (!compress) {
            delete headers['Content-Encoding'];
        }
        response.writeHead(200, headers);
        const steps = compress ? [CODINGS[coding].stream()] : [];
        streams += compress ? 1 : 0;
        try {
            await pipeline(handle.createReadStream({autoClose: false}), ...steps, response);
        } finally {
            streams -= compress ? 1 : 0;
        }
    };

    const server = createServer(async (request, response) => {
        const path = request.url.split('?')[0];
        requests?.push(path);
        const file = fileOf(folder, request.url);
        let own = HEADERS;
        const send = (status, text) => {
            response.writeHead(status, {...own, 'Content-Type': 'text/plain; charset=utf-8'});
            response.end(request.method === 'HEAD' ? undefined : text);
        };
        try {
            // Every answer, a refusal too, carries the folder's headers: the nearest
            // _headers' for a file, the folder's own for a request that names none.
            const refusal = hostRefusal(request, hosts);
            own = await headersFor(refusal === 0 && file !== null ? file :
                join(folder, 'index.html'), response);
            if (refusal !== 0) {
                send(refusal, refusal === 400 ? 'Bad request\n' : 'Misdirected request\n');
                return;
            }
            if (await intercept(request, response, path, {...own})) {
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
        } catch (error) {
            if (error !== GONE) {
                send(500, 'Internal error\n');
            }
            return;
        }
        // The hosts' file of headers is read, never served: not by its name, nor through a
        // link to it.
        const found = basename(file) === '_headers' ? null : await openRegular(folder, file);
        if (found === null || basename(found.real) === '_headers') {
            await found?.handle.close().catch(() => {});
            send(404, 'Not found\n');
            return;
        }
        const {handle} = found;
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
        } catch (error) {
            // A read that failed before the answer began is the server's fault; one cut
            // short, most often by the client going away, ends the connection.
            if (response.headersSent || error === GONE) {
                response.destroy();
            } else {
                send(500, 'Internal error\n');
            }
        } finally {
            await handle.close().catch(() => {});
        }
    });
    // A client that takes nothing for so long is let go: its socket goes, and the answer with it.
    server.setTimeout(sendTimeout);
    return new Promise((resolvePromise, reject) => {
        server.once('error', reject);
        server.listen(port, host, () => {
            server.off('error', reject);
            const address = server.address();
            const name = address.family === 'IPv6' ? `[${address.address}]` : address.address;
            hosts = ownHosts(address.port, [name, ...allowHosts]);
            resolvePromise({
                server,
                port: address.port,
                work,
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
    // Where each file opened lies is read from /proc; without it nothing would be served.
    try {
        await access('/proc/self/fd');
    } catch {
        console.error('serve.mjs: /proc is not mounted: it tells where each file opened lies');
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
