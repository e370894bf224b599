// The runner of wasm programs, on a doctest program whose cases end it in each way it must
// tell apart: passing, failing (before and after a pause), aborting, hanging.
// SDVIGUSHA_RUNNER_PROBE: the probe's .js.

import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { describe, test } from 'node:test';
import { enginesToTest } from '../../../testkit/web/browser.mjs';

const runner = fileURLToPath(new URL('../run-wasm.mjs', import.meta.url));
const probe = process.env.SDVIGUSHA_RUNNER_PROBE;

function run(...args) {
  return new Promise((done) => {
    const child = spawn(process.execPath, [runner, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '';
    let stderr = '';
    child.stdout.on('data', (chunk) => (stdout += chunk));
    child.stderr.on('data', (chunk) => (stderr += chunk));
    child.on('close', (status) => done({ status, stdout, stderr }));
  });
}

const cases = [
  { name: 'passes', status: 0, stdout: /Status: SUCCESS!/ },
  { name: 'fails', status: 1, stdout: /arithmetic is broken[\s\S]*Status: FAILURE!/ },
  { name: 'pauses', status: 0, stdout: /1 passed \| 0 failed/ },
  { name: 'pauses and fails', status: 1, stdout: /0 passed \| 1 failed/ },
  { name: 'aborts', status: 1, stderr: /the program aborted/ },
  { name: 'hangs', status: 1, stderr: /no end after 3 s/, options: ['--timeout', '3'] },
];

for (const engine of enginesToTest()) {
  describe(engine, { concurrency: true }, () => {
    for (const { name, status, stdout, stderr, options = [] } of cases) {
      test(name, async () => {
        assert.ok(probe, 'SDVIGUSHA_RUNNER_PROBE names no probe');
        const result = await run('--browser', engine, ...options, probe, `--test-case=${name}`);
        assert.equal(result.status, status, result.stdout + result.stderr);
        if (stdout) {
          assert.match(result.stdout, stdout);
        }
        if (stderr) {
          assert.match(result.stderr, stderr);
        }
        // A pipe gets no colours.
        assert.doesNotMatch(result.stdout, /\x1b\[/);
      });
    }
  });
}

describe('usage', () => {
  test('a missing program or engine is a usage error', async () => {
    for (const args of [['--browser', 'chromium', '/nonexistent/x.js'], [probe ?? 'x.js'], ['--browser', 'lynx', 'x.js']]) {
      const result = await run(...args);
      assert.equal(result.status, 2, args.join(' '));
    }
  });
});
