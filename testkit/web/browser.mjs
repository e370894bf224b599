// The two engines, headless, as Debian installs them: Chromium over the DevTools protocol,
// Firefox ESR over WebDriver BiDi.

import { accessSync, constants } from 'node:fs';
import { delimiter, join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const engines = ['chromium', 'firefox'];

// The engines to test: all, or those SDVIGUSHA_ENGINE names (comma-separated).
export function enginesToTest() {
  const chosen = process.env.SDVIGUSHA_ENGINE;
  return chosen ? chosen.split(',').filter((name) => engines.includes(name)) : engines;
}

function executable(candidates, command) {
  const onPath = (process.env.PATH ?? '').split(delimiter).map((folder) => join(folder, command));
  for (const file of [...candidates, ...onPath]) {
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch {
      // the next one
    }
  }
  throw new Error(`no ${command} here: install it (scripts/setup.sh --web --test)`);
}

// The binaries themselves before the wrappers on PATH: Debian's /usr/bin/chromium is a shell
// script that prints on some machines.
const binaries = {
  chromium: () => executable(['/usr/lib/chromium/chromium'], 'chromium'),
  firefox: () => executable(['/usr/lib/firefox-esr/firefox-esr'], 'firefox-esr'),
};

// `firefoxPrefs`: preferences for Firefox's profile, such as scripts turned off.
export async function launch(engine, { args = [], firefoxPrefs } = {}) {
  if (engine === 'chromium') {
    // Chromium refuses to start sandboxed as root; as anyone else it keeps its sandbox.
    const root = process.getuid?.() === 0;
    return puppeteer.launch({
      browser: 'chrome',
      executablePath: binaries.chromium(),
      headless: true,
      args: [...(root ? ['--no-sandbox'] : []), ...args],
    });
  }
  if (engine === 'firefox') {
    return puppeteer.launch({
      browser: 'firefox',
      executablePath: binaries.firefox(),
      headless: true,
      args,
      extraPrefsFirefox: firefoxPrefs,
    });
  }
  throw new Error(`unknown engine ${engine}`);
}
