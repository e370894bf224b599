// First in the page, before its style sheets and scripts are read: asks for the game's
// WebAssembly at once. The loader, at the page's end, takes the answer and judges it; a page
// opened as a file, or a browser with no fetch, leaves it to the loader.
'use strict';
// The digest of the build's WebAssembly, which the build writes in: any other bytes, such as
// an older build's on a host half updated, are refused before they can run.
var SDVIGUSHA_WASM_INTEGRITY = '@WASM_INTEGRITY@';
var SDVIGUSHA_WASM = location.protocol !== 'file:' && typeof fetch === 'function'
    ? fetch('sdvigusha.wasm', {credentials: 'same-origin', integrity: SDVIGUSHA_WASM_INTEGRITY})
    : null;
if (SDVIGUSHA_WASM !== null) {
    // A failure is the loader's to tell; until it asks, it is no unhandled rejection.
    SDVIGUSHA_WASM.catch(function () {});
}
