// Runs before the game's own script, both inline at the end of the page: it loads the
// WebAssembly itself, asked for by the page's first script (ask.js), so that each way that can fail ends in one sentence
// on the page instead of a blank or frozen board; it fits the board to a touch screen; once
// the first board is painted it registers the service worker that keeps the game playable
// offline, and drops it with its cache when the game cannot start.
'use strict';

// What the page says when the game cannot run: Russian, as the game speaks, and the same in
// English for whoever set up the server and may not read Russian.
var SDVIGUSHA_SENTENCES = {
    noWebAssembly: ['Этот браузер не умеет запускать WebAssembly, а без него игра не работает: ' +
        'откройте страницу в современном браузере.',
        'This browser cannot run WebAssembly, which the game needs: open the page in a ' +
        'current browser.'],
    file: ['Страница открыта как файл, а так браузер не загружает игру: откройте её через ' +
        'веб-сервер.',
        'The page was opened as a file, and browsers load no game from there: serve the ' +
        'folder over HTTP.'],
    missing: ['Сервер не отдал файл игры sdvigusha.wasm (HTTP $1): положите на сервер всю ' +
        'папку сайта.',
        'The server did not send the game\'s file sdvigusha.wasm (HTTP $1): put the whole ' +
        'site folder on it.'],
    mime: ['Сервер отдаёт sdvigusha.wasm с типом «$1», а нужен application/wasm.',
        'The server sends sdvigusha.wasm as "$1"; it must be application/wasm.'],
    network: ['Не удалось загрузить игру: нет связи с сервером. Обновите страницу, когда ' +
        'связь появится.',
        'The game could not be loaded: no connection to the server. Reload the page when ' +
        'you are online.'],
    broken: ['Файл игры sdvigusha.wasm повреждён или от другой версии: обновите страницу.',
        'The game\'s file sdvigusha.wasm is damaged or from another version: reload the page.'],
    script: ['Игра не загрузилась: страница пришла изменённой, и браузер не запустил её ' +
        'скрипт. Положите на сервер файлы сайта как они есть.',
        'The game did not load: the page arrived altered, and the browser did not run its ' +
        'script. Put the site\'s files on the server as they are.'],
    stopped: ['Игра остановилась из-за внутренней ошибки: обновите страницу.',
        'The game stopped on an internal error: reload the page.'],
};

var Module = (function () {
    var status = document.getElementById('status');
    var screen = document.getElementById('screen');
    var root = document.documentElement;
    // Set once the page has said why the game cannot run.
    var failed = false;
    // Set when the failure is the environment's, not the game's: the error that the game's
    // script then throws says nothing more, so it is kept out of the console.
    var quiet = false;
    var wasmLoading = false;
    var workers = 'serviceWorker' in navigator &&
        (location.protocol === 'https:' || location.protocol === 'http:');
    var registering = null;

    // A start that failed leaves nothing of this site cached: what the worker kept may be the
    // cause, and the reload the sentence asks for must reach the host.
    function forgetSite() {
        if (!workers) {
            return;
        }
        // The worker's place, as registering sw.js gives it, names its caches.
        var scope = new URL('./', new URL('sw.js', location.href)).href;
        var prefix = 'sdvigusha ' + scope + ' ';
        var ignore = function () {};
        Promise.resolve(registering).catch(ignore).then(function () {
            return navigator.serviceWorker.getRegistration();
        }).then(function (registration) {
            // Not a worker of a folder above, which is another site's.
            if (registration && registration.scope === scope) {
                return registration.unregister();
            }
        }).catch(ignore).then(function () {
            return typeof caches === 'object' ? caches.keys() : [];
        }).then(function (names) {
            return Promise.all(names.filter(function (name) {
                return name.indexOf(prefix) === 0;
            }).map(function (name) {
                return caches.delete(name);
            }));
        }).catch(ignore);
    }

    function say(name, detail) {
        if (failed) {
            return;
        }
        failed = true;
        var sentence = SDVIGUSHA_SENTENCES[name];
        // The detail comes from the server: taken as plain text, never as a pattern.
        var filled = function (text) {
            return text.replace('$1', function () {
                return detail;
            });
        };
        var english = document.createElement('span');
        english.lang = 'en';
        english.textContent = filled(sentence[1]);
        status.textContent = filled(sentence[0]) + ' ';
        status.appendChild(english);
        status.hidden = false;
        screen.hidden = true;
        forgetSite();
    }

    function sayQuietly(name, detail) {
        quiet = true;
        say(name, detail);
    }

    function swallowIfQuiet(event) {
        if (quiet) {
            event.preventDefault();
        }
    }
    window.addEventListener('error', swallowIfQuiet);
    window.addEventListener('unhandledrejection', swallowIfQuiet);

    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
        sayQuietly('noWebAssembly');
    }

    // A failure of our own making, carrying the sentence that describes it.
    function Failure(name, detail) {
        this.name = name;
        this.detail = detail;
    }

    // The WebAssembly is fetched and compiled while the game's script is read and run: the
    // answer checked first, as the sentences tell its faults apart.
    function compile() {
        var answer = window.SDVIGUSHA_WASM || fetch('sdvigusha.wasm', {credentials: 'same-origin'});
        return answer.then(function (response) {
            if (!response.ok) {
                throw new Failure('missing', String(response.status));
            }
            var type = (response.headers.get('Content-Type') || '').split(';')[0].trim();
            if (type.toLowerCase() !== 'application/wasm') {
                throw new Failure('mime', type || '—');
            }
            var compiled = typeof WebAssembly.compileStreaming === 'function'
                ? WebAssembly.compileStreaming(response)
                : response.arrayBuffer().then(function (bytes) {
                    return WebAssembly.compile(bytes);
                });
            return compiled.catch(function () {
                throw new Failure('broken');
            });
        }, function () {
            throw new Failure('network');
        });
    }
    // Browsers fetch nothing from a page opened as a file.
    var compiling = null;
    if (!failed && location.protocol !== 'file:') {
        compiling = compile();
        // Seen when the game's script asks for it, or at the load event if it never does.
        compiling.catch(function () {});
    }

    function loadWasm(imports, receive) {
        wasmLoading = true;
        if (failed) {
            return {};
        }
        if (compiling === null) {
            sayQuietly('file');
            return {};
        }
        compiling.then(function (module) {
            return WebAssembly.instantiate(module, imports).then(function (instance) {
                receive(instance, module);
            }, function () {
                throw new Failure('broken');
            });
        }).catch(function (failure) {
            if (failure instanceof Failure) {
                sayQuietly(failure.name, failure.detail);
            } else {
                say('stopped');
                throw failure;
            }
        });
        return {};
    }

    // On a touch screen the board grows to fill the screen's smaller side less a margin, in
    // either orientation, and never needs scrolling. A message box grows as much, or as much as
    // fits if it is the wider.
    var coarse = window.matchMedia('(pointer: coarse)');
    var margin = 12;
    // The factor that makes an element of this size fit, rounded down so that rounding never
    // makes the page scroll; at least 1.
    function fitting(element, limit) {
        var zoom = parseFloat(getComputedStyle(element).zoom) || 1;
        var box = element.getBoundingClientRect();
        if (box.width === 0 || box.height === 0) {
            return 0;
        }
        var fitted = Math.min(limit, (window.innerWidth - 2 * margin) * zoom / box.width,
            (window.innerHeight - 2 * margin) * zoom / box.height);
        return Math.max(Math.floor(fitted * 1000) / 1000, 1);
    }
    function fitBox(box) {
        var scale = fitting(box, parseFloat(root.style.getPropertyValue('--scale')) || 1);
        if (scale) {
            box.style.setProperty('--box-scale', String(scale));
        }
    }
    function fit() {
        var form = screen.querySelector('.form');
        if (!coarse.matches || !form) {
            root.style.removeProperty('--scale');
        } else {
            var scale = fitting(form, Infinity);
            if (scale) {
                root.style.setProperty('--scale', String(scale));
            }
        }
        document.querySelectorAll('dialog.box').forEach(fitBox);
    }
    window.addEventListener('resize', fit);
    window.addEventListener('orientationchange', fit);
    coarse.addEventListener('change', fit);
    // The toolkit adds the form and shows it when the game starts, and adds a box to the page
    // each time it opens one. Each is fitted as it appears, before the frame that first draws
    // it: fitted later, by the size observer, it would be drawn once at its own size and then
    // jump to the scaled one.
    if (typeof ResizeObserver === 'function') {
        var sizes = new ResizeObserver(fit);
        sizes.observe(screen);
        new MutationObserver(function (changes) {
            changes.forEach(function (change) {
                change.addedNodes.forEach(function (node) {
                    if (node.nodeType === 1 && node.matches('dialog.box')) {
                        fitBox(node);
                        sizes.observe(node);
                    }
                });
            });
        }).observe(document.body, {childList: true});
        new MutationObserver(fit).observe(screen,
            {subtree: true, childList: true, attributes: true, attributeFilter: ['hidden']});
    }

    // Without the worker the game still plays, online only; a page that failed does not
    // register it. Its install fetches every file of the site: after the first board, so
    // that it never competes with it.
    function registerWorker() {
        if (workers && !failed && registering === null) {
            registering = navigator.serviceWorker.register('sw.js');
            registering.catch(function () {});
        }
    }

    window.addEventListener('load', function () {
        // The game's script has run by the load event: if it never asked for its
        // WebAssembly, it did not run.
        if (!wasmLoading) {
            sayQuietly('script');
        }
    });

    return {
        instantiateWasm: loadWasm,
        onAbort: function () {
            say('stopped');
        },
        onRuntimeInitialized: function () {
            if (!failed) {
                status.hidden = true;
            }
            // The program runs its start, the first shuffle and the showing of the board, in
            // this task: the frame after it has the board.
            requestAnimationFrame(function () {
                setTimeout(registerWorker, 0);
            });
        },
        // The program ends only on a failure at start-up, after its line on stderr; the
        // page must not stay blank then.
        onExit: function (status) {
            if (status !== 0) {
                say('stopped');
            }
        },
        print: function () {},
        printErr: function (text) {
            if (!quiet) {
                console.error(text);
            }
        },
    };
})();
