#!/usr/bin/env node
// Runs a program built with Emscripten (NAME.js beside NAME.wasm) in a headless browser, as a
// native test runs in a terminal: its output on stdout and stderr, its exit status as ours.
// A page error, an abort or a hang fails it.
//
//   node run-wasm.mjs --browser chromium|firefox [--timeout SECONDS] path/NAME.js [ARGUMENT...]
//
// The ARGUMENTs go to the program's main. The program must be linked with -sEXIT_RUNTIME=1,
// so that its end is seen. The page it runs in is made here: the folder needs nothing else;
// a toolkit.css there is linked, so the toolkit's controls get their real layout.

import { existsSync } from 'node:fs';
import { basename, dirname, resolve } from 'node:path';
import { launch } from '../../testkit/web/browser.mjs';
import { serve } from '../../testkit/web/server.mjs';

const usage = 'usage: run-wasm.mjs --browser chromium|firefox [--timeout SECONDS] NAME.js [ARGUMENT...]';
// Our options first; from the program's file on, everything is the program's.
const argv = process.argv.slice(2);
const values = { browser: undefined, timeout: '120' };
while (argv.length && argv[0].startsWith('--')) {
  const option = argv.shift();
  const [key, inline] = option.slice(2).split(/=(.*)/s);
  if (option === '--') {
    break;
  }
  if (!(key in values)) {
    console.error(`run-wasm.mjs: unknown option ${option}\n${usage}`);
    process.exit(2);
  }
  values[key] = inline ?? argv.shift();
}
const [script, ...programArguments] = argv;
const engine = values.browser;
const timeout = Number(values.timeout) * 1000;
if (!script || !['chromium', 'firefox'].includes(engine) || !(timeout > 0)) {
  console.error(usage);
  process.exit(2);
}
const file = resolve(script);
if (!existsSync(file)) {
  console.error(`run-wasm.mjs: no ${file}`);
  process.exit(2);
}
const folder = dirname(file);
const name = basename(file);

// The program's end, told through the console so that it comes after all its output.
const marker = '\u0001sdvigusha-runner ';
const page = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>${name}</title>
${existsSync(resolve(folder, 'toolkit.css')) ? '<link rel="stylesheet" href="toolkit.css">' : ''}
<script>
var Module = {
  arguments: ${JSON.stringify(programArguments)},
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  onExit: (code) => console.log(${JSON.stringify(marker)} + 'exit ' + code),
  onAbort: (what) => console.log(${JSON.stringify(marker)} + 'abort ' + what),
};
</script>
<script src="${encodeURI(name)}"></script>
</head><body><main id="screen"></main></body></html>`;

// A terminal gets doctest's colours; a pipe, as under ctest, gets plain text, as a native
// program's output would be there.
const plain = (text) => text.replace(/\x1b\[[0-9;]*m/g, '');
const out = (stream, text) => stream.write((stream.isTTY ? text : plain(text)) + '\n');

const server = await serve(folder, {
  intercept: (request, response, path) => {
    if (path === '/') {
      response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(page);
      return true;
    }
    if (path === '/favicon.ico') {
      response.writeHead(204).end();
      return true;
    }
    return false;
  },
});

let browser;
const status = await new Promise(async (finish) => {
  const timer = setTimeout(() => {
    console.error(`run-wasm.mjs: no end after ${timeout / 1000} s`);
    finish(1);
  }, timeout);
  const end = (code) => {
    clearTimeout(timer);
    finish(code);
  };
  try {
    browser = await launch(engine);
    const tab = await browser.newPage();
    tab.on('console', (message) => {
      const text = message.text();
      if (text.startsWith(marker)) {
        const [what, ...rest] = text.slice(marker.length).split(' ');
        if (what === 'exit') {
          end(Number(rest[0]));
        } else {
          console.error(`run-wasm.mjs: the program aborted: ${rest.join(' ')}`);
          end(1);
        }
      } else {
        const type = message.type();
        out(type === 'warn' || type === 'error' ? process.stderr : process.stdout, text);
      }
    });
    tab.on('pageerror', (error) => {
      console.error(`run-wasm.mjs: page error: ${error.message ?? error}`);
      end(1);
    });
    tab.on('requestfailed', (request) => {
      console.error(`run-wasm.mjs: ${request.url()} failed`);
    });
    await tab.goto(server.url, { waitUntil: 'load' });
  } catch (error) {
    console.error(`run-wasm.mjs: ${error.message ?? error}`);
    end(1);
  }
});

await browser?.close().catch(() => {});
await server.close();
process.stdout.write('', () => process.exit(status));
