// What the site's tests read off a page.
import {dirname, join, resolve} from 'node:path';
import {fileURLToPath} from 'node:url';

export const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../../..');

// The built site: SDVIGUSHA_SITE, as the build's tests set it, or build-web/site.
export function siteFolder() {
    return process.env.SDVIGUSHA_SITE ?? join(repository, 'build-web', 'site');
}

// Collects what the page writes to the console, its uncaught errors and, in the page itself,
// every breach of its security policy. Call before the page is opened.
export function watch(page) {
    const watcher = {console: [], errors: []};
    page.on('console', (message) => watcher.console.push(`${message.type()}: ${message.text()}`));
    page.on('pageerror', (error) => watcher.errors.push(String(error?.message ?? error)));
    page.evaluateOnNewDocument(() => {
        window.sdvigushaViolations = [];
        document.addEventListener('securitypolicyviolation', (event) => {
            window.sdvigushaViolations.push(`${event.effectiveDirective} ${event.blockedURI}`);
        });
    });
    return watcher;
}

// Waits until the game has shown its board and waits for input.
export async function waitForGame(page) {
    await page.waitForFunction(() => window.sdvigusha !== undefined ||
        document.getElementById('status').textContent !== '', {timeout: 20000});
    const status = await page.evaluate(() => document.getElementById('status').textContent);
    if (status !== '') {
        throw new Error(`the page says: ${status}`);
    }
    await page.evaluate(() => window.sdvigusha.ready);
    const tiles = await page.evaluate(() => {
        const form = document.querySelector('#screen .form');
        return form && !form.hidden ? form.querySelectorAll('.tile').length : 0;
    });
    if (tiles !== 15) {
        throw new Error(`the game runs but shows ${tiles} tiles`);
    }
}

// The sentence in #status: its text, whether it is seen, how many English parts it has, and
// how many boards are seen beside it.
export function statusOf(page) {
    return page.evaluate(() => {
        const status = document.getElementById('status');
        const seen = (element) => element.getClientRects().length > 0 &&
            getComputedStyle(element).visibility !== 'hidden';
        return {
            text: status.textContent,
            visible: seen(status),
            english: status.querySelectorAll('[lang="en"]').length,
            boards: [...document.querySelectorAll('.form')].filter(seen).length,
        };
    });
}
