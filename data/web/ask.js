// First in the page, before its style sheets and scripts are read: asks for the game's
// WebAssembly at once. The loader, at the page's end, takes the answer and judges it; a page
// opened as a file, or a browser with no fetch, leaves it to the loader.
'use strict';
var SDVIGUSHA_WASM = location.protocol !== 'file:' && typeof fetch === 'function'
    ? fetch('sdvigusha.wasm', {credentials: 'same-origin'}) : null;
if (SDVIGUSHA_WASM !== null) {
    // A failure is the loader's to tell; until it asks, it is no unhandled rejection.
    SDVIGUSHA_WASM.catch(function () {});
}
