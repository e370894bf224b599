// A static server for one folder, as a plain host would serve the site: the right types
// (WebAssembly must come as application/wasm), nothing cached, on this machine only: its
// loopback, to its own names for itself.

import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
// The site's own server's types and Host rules, so that the tests see what a visitor's
// browser gets, and nothing else on the machine is answered.
import { TYPES, hostRefusal, ownHosts } from '../../scripts/serve.mjs';

// Serves `root` on a free port. `intercept(request, response)` may answer a request itself
// (return true), for a page the test makes or a fault it stages. Resolves to {url, requests,
// close}: `requests` lists the paths asked for, in order.
export async function serve(root, { intercept } = {}) {
  const base = resolve(root);
  const requests = [];
  let hosts = new Set();
  const server = createServer(async (request, response) => {
    response.setHeader('cache-control', 'no-store');
    try {
      const refusal = hostRefusal(request, hosts);
      if (refusal !== 0) {
        response.writeHead(refusal, { 'content-type': 'text/plain' }).end();
        return;
      }
      const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      requests.push(path);
      if (intercept && (await intercept(request, response, path))) {
        return;
      }
      let file = normalize(join(base, path));
      if (file !== base && !file.startsWith(base + sep)) {
        response.writeHead(403).end();
        return;
      }
      if ((await stat(file)).isDirectory()) {
        file = join(file, 'index.html');
      }
      const body = await readFile(file);
      response.writeHead(200, {
        'content-type': TYPES[extname(file)] ?? 'application/octet-stream',
        'content-length': body.length,
      });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      if (!response.headersSent) {
        response.writeHead(404, { 'content-type': 'text/plain' });
      }
      response.end();
    }
  });
  // A page left open keeps a connection alive; closing must not wait for it.
  server.keepAliveTimeout = 1000;
  // Both engines reach localhost at 127.0.0.1, even where the hosts file names ::1 first.
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(0, '127.0.0.1', done);
  });
  hosts = ownHosts(server.address().port);
  return {
    url: `http://localhost:${server.address().port}/`,
    requests,
    close: () =>
      new Promise((done) => {
        server.closeAllConnections();
        server.close(() => done());
      }),
  };
}
