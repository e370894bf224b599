// The site under test: SDVIGUSHA_SITE, or the browser build's site folder.

import { existsSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const siteFolder =
  process.env.SDVIGUSHA_SITE ?? fileURLToPath(new URL('../../../build-web/site', import.meta.url));

export function requireSite() {
  if (!existsSync(siteFolder)) {
    throw new Error(`no site in ${siteFolder}: build it (cmake --build build-web) or set SDVIGUSHA_SITE`);
  }
  return siteFolder;
}
