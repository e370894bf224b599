// The page's own calls for the toolkit's browser backend: its elements, the queue of input
// that the listeners fill, and the waits that hand the browser its turn. Listeners only queue
// and wake the program's loop: in a browser only that loop may run the program's handlers,
// since a paused call may not be entered again.

mergeInto(LibraryManager.library, {
  $Page: {
    elements: [null],  // by the ids the program knows them by; 0 is none
    queue: [],
    wake: null,  // resolves the loop's wait for input
    forcedHidden: false,  // a test's stand-in for a page in a background tab
    frameMs: 1000 / 60,  // the time between two animation frames, as last seen
    lastTouch: null,  // the last press of a finger: its time and place
    // What the finger's press now under way was judged to press (see underFinger), whose
    // click follows; undefined when the last press was the mouse's.
    touched: undefined,
    waiting: [],  // callers of sdvigusha.idle(), until the loop next waits
    grids: [],  // by the form's id: its grid's cells and the button each owns now

    add: function(element) {
      Page.elements.push(element);
      return Page.elements.length - 1;
    },
    idOf: function(element) {
      const id = Page.elements.indexOf(element);
      return id > 0 ? id : 0;
    },
    hidden: function() {
      return Page.forcedHidden || document.visibilityState === 'hidden';
    },
    push: function(kind, target, a, b, c) {
      Page.queue.push([kind, target, a | 0, b | 0, c | 0]);
      const wake = Page.wake;
      Page.wake = null;
      if (wake) wake();
    },
    // Kinds, as toolkit/web/page.h names them.
    KEY_DOWN: 1, KEY_UP: 2, PRESS: 3, CLICK: 4, BOX_CLOSE: 5, SHOWN: 6,

    modifiers: function(event) {
      return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
          (event.metaKey ? 2 : 0) | (event.location === 3 ? 8 : 0) | (event.repeat ? 16 : 0);
    },
    keyListener: function(event) {
      // The key codes of the page are the virtual-key codes of Windows; an input method's
      // keys have none.
      const vk = event.keyCode === 229 ? 0 : event.keyCode;
      // What the program does with these keys, it does itself: arrows never scroll the page,
      // and Enter and Space reach a button, and Esc a box, only as the program's loop hands
      // them on, after its hook.
      // F2 (113) is the program's too: no browser's own use of it comes before the hook's.
      const ours = (vk >= 37 && vk <= 40) || vk === 13 || vk === 32 || vk === 113 ||
          (vk === 27 && document.querySelector('dialog.box[open]') !== null);
      if (ours) {
        event.preventDefault();
      }
      // As on the desktop, focus cues show once the keyboard has been used.
      if (event.type === 'keydown') document.documentElement.classList.add('keyboard-used');
      Page.push(event.type === 'keydown' ? Page.KEY_DOWN : Page.KEY_UP, 0, vk,
                Page.modifiers(event), 0);
    },
    // Gives each cell of a grid the button it wants, once a frame. Firefox applies a frame's
    // changes of aria-owns in one pass, owner by owner in the order they first changed, and
    // skips a button that another owner still holds: a cell that changed earlier in the frame
    // and takes the button of one that changed later stays empty for good. So a button is
    // given up in one frame and taken in a later one: a cell takes only a button no cell owns.
    ownGrid: function(grid) {
      grid.frame = 0;
      if (!grid.form.isConnected) return;  // the form is gone
      const owned = new Set(grid.owned);
      let again = false;
      grid.cells.forEach((cell, i) => {
        const button = grid.wanted[i];
        if (grid.owned[i] === 0 && button !== 0) {
          if (owned.has(button)) {
            again = true;
          } else {
            const element = Page.elements[button];
            if (!element.id) element.id = 'button-' + button;
            cell.setAttribute('aria-owns', element.id);
            grid.owned[i] = button;
          }
        }
      });
      grid.cells.forEach((cell, i) => {
        if (grid.owned[i] !== 0 && grid.owned[i] !== grid.wanted[i]) {
          cell.removeAttribute('aria-owns');
          grid.owned[i] = 0;
          again = again || grid.wanted[i] !== 0;
        }
      });
      if (again) grid.frame = requestAnimationFrame(() => Page.ownGrid(grid));
    },
    // What a finger at (x, y) presses: the tile whose square it is on, the client area itself
    // where it is on no tile (the margin, a gap, the blank), or null outside the client area
    // and on a disabled tile. The point, not the event's target, tells it: the browser's touch
    // adjustment hands taps near a tile to that tile.
    underFinger: function(client, x, y) {
      const inside = (r) => x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      if (!inside(client.getBoundingClientRect())) return null;
      for (const tile of client.querySelectorAll('button.tile')) {
        if (inside(tile.getBoundingClientRect())) return tile.disabled ? null : tile;
      }
      return client;
    },
    // A press on a tile, or on the form's own area (0): the first of a double-click, or its
    // second when `count` is even.
    pressListener: function(form, event) {
      const formId = Page.idOf(form);
      const client = form.querySelector('.client');
      let pressed = null;
      let count = event.detail;
      if (event.type === 'pointerdown') {
        if (event.pointerType === 'mouse') return;  // mousedown tells it, with its count
        pressed = Page.underFinger(client, event.clientX, event.clientY);
        Page.touched = pressed;
        // No mouse events after it, so that none reaches a tile the finger was not on; the
        // tap's click still comes, and goes where the finger was. The caption's are its own.
        const onTile = event.target.closest ? event.target.closest('button.tile') !== null : false;
        if (pressed !== null || onTile) event.preventDefault();
        if (pressed === null) return;
        // A finger's presses come without the browser's count in some engines: paired here,
        // by the time and distance of a double-click.
        const last = Page.lastTouch;
        const near = last !== null && event.timeStamp - last.time < 500 &&
            Math.abs(event.clientX - last.x) < 24 && Math.abs(event.clientY - last.y) < 24;
        count = near ? last.count + 1 : 1;
        Page.lastTouch = {time: event.timeStamp, x: event.clientX, y: event.clientY, count: count};
      } else {
        Page.touched = undefined;  // the mouse's: its clicks go where the browser sends them
        const tile = event.target.closest ? event.target.closest('button.tile') : null;
        pressed = tile !== null ? tile : event.target === client ? client : null;
        if (pressed === null) return;  // the caption, as a title bar's
      }
      Page.push(Page.PRESS, pressed !== client ? Page.idOf(pressed) : 0, event.button, count,
                formId);
    },
    // The click that ends a press: a finger's clicks the tile its press was judged to be on,
    // or nothing; a mouse's, the tile the browser gives it to.
    clickListener: function(event) {
      let tile = event.target.closest('button.tile');
      if (Page.touched !== undefined) {
        tile = Page.touched !== null && Page.touched.matches('button.tile') ? Page.touched : null;
        Page.touched = undefined;
      }
      if (tile !== null) Page.push(Page.CLICK, Page.idOf(tile), 0, 0, 0);
    },
  },

  page_form_create__deps: ['$Page'],
  page_form_create: function(caption, width, height, family, size) {
    const form = document.createElement('section');
    form.className = 'form';
    form.hidden = true;
    form.tabIndex = -1;
    form.setAttribute('aria-label', UTF8ToString(caption));
    const bar = document.createElement('div');
    bar.className = 'caption';
    bar.textContent = UTF8ToString(caption);
    const client = document.createElement('div');
    client.className = 'client';
    // The geometry is the toolkit's, whatever the page's stylesheets say; the look is
    // toolkit.css's.
    client.style.position = 'relative';
    client.style.overflow = 'hidden';
    client.style.width = width + 'px';
    client.style.height = height + 'px';
    client.style.fontFamily = UTF8ToString(family);
    client.style.fontSize = size + 'px';
    form.append(bar, client);
    for (const kind of ['mousedown', 'pointerdown']) {
      form.addEventListener(kind, (event) => Page.pressListener(form, event));
    }
    form.addEventListener('click', Page.clickListener);
    // No menu on a long press, no text picked by a double-click.
    form.addEventListener('contextmenu', (event) => event.preventDefault());
    (document.getElementById('screen') || document.body).append(form);
    document.title = UTF8ToString(caption);
    return Page.add(form);
  },

  page_form_show__deps: ['$Page'],
  page_form_show: function(id) {
    const form = Page.elements[id];
    form.hidden = false;
    form.focus({preventScroll: true});
  },

  page_form_focus__deps: ['$Page'],
  page_form_focus: function(id) {
    Page.elements[id].focus({preventScroll: true});
  },

  page_element_remove__deps: ['$Page'],
  page_element_remove: function(id) {
    const element = Page.elements[id];
    if (element) {
      element.remove();
      Page.elements[id] = null;
      Page.grids[id] = undefined;
    }
  },

  // The table assistive technology reads: the client area as a grid, named by the caption, of
  // `rows` rows of `columns` cells, each owning (aria-owns) the button that stands in it, its id
  // in buttons[row * columns + column], or empty (0). The buttons stay where they are in the
  // page and slide as they do; the rows and cells take no room and paint nothing. The cells
  // follow at the next frames (Page.ownGrid).
  page_form_grid__deps: ['$Page'],
  page_form_grid: function(id, rows, columns, buttons) {
    let grid = Page.grids[id];
    if (grid === undefined) {
      const form = Page.elements[id];
      const client = form.querySelector('.client');
      const caption = form.querySelector('.caption');
      caption.id = 'caption-' + id;
      client.setAttribute('role', 'grid');
      client.setAttribute('aria-labelledby', caption.id);
      grid = {form: form, cells: [], wanted: [], owned: [], frame: 0};
      const lines = [];
      for (let row = 0; row < rows; ++row) {
        const line = document.createElement('div');
        line.setAttribute('role', 'row');
        for (let column = 0; column < columns; ++column) {
          const cell = document.createElement('div');
          cell.setAttribute('role', 'gridcell');
          line.append(cell);
          grid.cells.push(cell);
          grid.owned.push(0);
        }
        lines.push(line);
      }
      client.prepend(...lines);
      Page.grids[id] = grid;
    }
    grid.wanted = Array.from(HEAP32.subarray(buttons >> 2, (buttons >> 2) + grid.cells.length));
    if (grid.frame === 0) grid.frame = requestAnimationFrame(() => Page.ownGrid(grid));
  },

  page_button_create__deps: ['$Page'],
  page_button_create: function(form, caption, width, height, family, size) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'tile';
    button.tabIndex = -1;  // no tab stop: only a press focuses it
    button.textContent = UTF8ToString(caption);
    button.style.position = 'absolute';
    button.style.boxSizing = 'border-box';
    button.style.margin = '0';
    button.style.width = width + 'px';
    button.style.height = height + 'px';
    if (family) {
      button.style.fontFamily = UTF8ToString(family);
      button.style.fontSize = size + 'px';
    }
    Page.elements[form].querySelector('.client').append(button);
    return Page.add(button);
  },

  page_button_move__deps: ['$Page'],
  page_button_move: function(id, left, top) {
    const style = Page.elements[id].style;
    style.left = left + 'px';
    style.top = top + 'px';
  },

  page_buttons_set__deps: ['$Page'],
  page_buttons_set: function(buttons, count) {
    for (let i = 0; i < count; ++i) {
      const [id, left, top, enabled] = HEAP32.subarray((buttons >> 2) + 4 * i,
                                                       (buttons >> 2) + 4 * i + 4);
      const button = Page.elements[id];
      button.style.left = left + 'px';
      button.style.top = top + 'px';
      button.disabled = !enabled;
    }
  },

  page_button_enable__deps: ['$Page'],
  page_button_enable: function(id, form, enabled) {
    const button = Page.elements[id];
    // A disabled button loses the focus to no element at all; the form takes it instead.
    if (!enabled && document.activeElement === button) {
      Page.elements[form].focus({preventScroll: true});
    }
    button.disabled = !enabled;
  },

  page_button_focus__deps: ['$Page'],
  page_button_focus: function(id) {
    Page.elements[id].focus({preventScroll: true, focusVisible: false});
  },

  page_focused__deps: ['$Page'],
  page_focused: function() {
    return Page.idOf(document.activeElement);
  },

  page_box_open__deps: ['$Page'],
  page_box_open: function(title, text) {
    const box = document.createElement('dialog');
    box.className = 'box';
    box.setAttribute('role', 'alertdialog');
    const id = Page.elements.length;
    const heading = document.createElement('h2');
    heading.className = 'title';
    heading.id = 'box-title-' + id;
    heading.textContent = UTF8ToString(title);
    const body = document.createElement('p');
    body.className = 'text';
    body.id = 'box-text-' + id;
    body.textContent = UTF8ToString(text);
    const ok = document.createElement('button');
    ok.type = 'button';
    ok.className = 'ok';
    ok.textContent = 'OK';
    box.setAttribute('aria-labelledby', heading.id);
    box.setAttribute('aria-describedby', body.id);
    box.append(heading, body, ok);
    ok.addEventListener('click', () => Page.push(Page.BOX_CLOSE, id, 0, 0, 0));
    // Esc closes the box only as the program's loop hands it on, after its hook.
    box.addEventListener('cancel', (event) => event.preventDefault());
    document.body.append(box);
    box.showModal();
    ok.focus({preventScroll: true});
    return Page.add(box);
  },

  page_box_close__deps: ['$Page'],
  page_box_close: function(id) {
    const box = Page.elements[id];
    if (box) {
      box.close();
      box.remove();
      Page.elements[id] = null;
    }
  },

  page_hidden__deps: ['$Page'],
  page_hidden: function() {
    return Page.hidden() ? 1 : 0;
  },

  // The next event of the queue into out[0..4]; 0 when there is none.
  page_next_event__deps: ['$Page'],
  page_next_event: function(out) {
    const event = Page.queue.shift();
    if (event === undefined) return 0;
    for (let i = 0; i < 5; ++i) HEAP32[(out >> 2) + i] = event[i];
    return 1;
  },

  page_start__deps: ['$Page'],
  page_start: function() {
    for (const kind of ['keydown', 'keyup']) {
      window.addEventListener(kind, Page.keyListener, {capture: true});
    }
    document.addEventListener('visibilitychange', () => {
      if (!Page.hidden()) Page.push(Page.SHOWN, 0, 0, 0, 0);
    });
    let ready = null;
    window.sdvigusha = {
      // When the first shuffle has ended and the program waits for input.
      ready: new Promise((resolve) => { ready = resolve; }),
      // As soon as the program waits with nothing queued: now, if it does.
      idle: () => new Promise((resolve) => {
        if (Page.wake !== null && Page.queue.length === 0) {
          resolve();
        } else {
          Page.waiting.push(resolve);
        }
      }),
      memoryBytes: () => HEAP8.length,
    };
    Page.ready = ready;
  },

  // Waits until an event is queued. The first wait is the program's start done.
  page_wait_event__deps: ['$Page'],
  page_wait_event: function() {
    return Asyncify.handleAsync(function() {
      if (Page.queue.length > 0) return Promise.resolve();
      if (Page.ready) {
        Page.ready();
        Page.ready = null;
      }
      for (const resolve of Page.waiting.splice(0)) resolve();
      return new Promise((resolve) => { Page.wake = resolve; });
    });
  },

  // Hands the browser its turn, to paint and take input, and comes back as soon as it is
  // done: a message to ourselves, which no timer's clamping delays.
  page_yield__deps: ['$Page'],
  page_yield: function() {
    return Asyncify.handleAsync(function() {
      return new Promise((resolve) => {
        if (!Page.channel) Page.channel = new MessageChannel();
        Page.channel.port1.onmessage = () => resolve();
        Page.channel.port2.postMessage(0);
      });
    });
  },

  // The pause: waits for the animation frame nearest to the deadline (performance.now()'s
  // milliseconds), never less than one, and comes back once that frame is painted, so that
  // each step of a slide is painted in a frame of its own. Where no frames come (a page in the
  // background) the deadline ends it.
  page_wait_frame__deps: ['$Page'],
  page_wait_frame: function(deadline) {
    return Asyncify.handleAsync(function() {
      return new Promise((resolve) => {
        let done = false;
        let previous = null;
        const finish = () => {
          if (!done) {
            done = true;
            clearTimeout(timer);
            resolve();
          }
        };
        const frame = (time) => {
          if (previous !== null) {
            Page.frameMs = Math.min(Math.max(time - previous, 4), 50);
          }
          previous = time;
          if (time >= deadline - Page.frameMs / 2) {
            // A task of its own runs after this frame is painted.
            const channel = new MessageChannel();
            channel.port1.onmessage = finish;
            channel.port2.postMessage(0);
          } else {
            requestAnimationFrame(frame);
          }
        };
        requestAnimationFrame(frame);
        const timer = setTimeout(finish, Math.max(0, deadline - performance.now()) + 100);
      });
    });
  },

  page_now: function() {
    return performance.now();
  },

  // ---- For the tests' input seams ----

  page_test_set_hidden__deps: ['$Page'],
  page_test_set_hidden: function(hidden) {
    Page.forcedHidden = !!hidden;
    if (!Page.hidden()) Page.push(Page.SHOWN, 0, 0, 0, 0);
  },

  // A press and release at a point of the form's client area, as the pointer gives them:
  // to the element the browser finds there, none to a disabled button.
  page_test_click__deps: ['$Page'],
  page_test_click: function(form, x, y, button, count) {
    const client = Page.elements[form].querySelector('.client');
    const rect = client.getBoundingClientRect();
    const clientX = rect.left + x;
    const clientY = rect.top + y;
    const target = document.elementFromPoint(clientX, clientY);
    if (target === null || target.closest('button:disabled') !== null) return;
    const init = {bubbles: true, cancelable: true, composed: true, view: window, clientX: clientX,
                  clientY: clientY, button: button, buttons: button === 0 ? 1 : 2,
                  detail: count};
    target.dispatchEvent(new MouseEvent('mousedown', init));
    target.dispatchEvent(new MouseEvent('mouseup', init));
    if (button === 0) target.dispatchEvent(new MouseEvent('click', init));
  },

  page_test_key__deps: ['$Page'],
  page_test_key: function(type, vk, modifiers) {
    const init = {bubbles: true, cancelable: true, composed: true, view: window, keyCode: vk,
                  which: vk, shiftKey: (modifiers & 1) !== 0, ctrlKey: (modifiers & 2) !== 0,
                  altKey: (modifiers & 4) !== 0, location: (modifiers & 8) !== 0 ? 3 : 0,
                  repeat: (modifiers & 16) !== 0};
    const target = document.activeElement || document.body;
    target.dispatchEvent(new KeyboardEvent(type === 1 ? 'keydown' : 'keyup', init));
  },

  page_test_box_view__deps: ['$Page'],
  page_test_box_view: function(id, out) {
    const box = Page.elements[id];
    const rect = box.getBoundingClientRect();
    const dx = rect.left + rect.width / 2 - window.innerWidth / 2;
    const dy = rect.top + rect.height / 2 - window.innerHeight / 2;
    HEAP32[out >> 2] = Math.round(Math.max(Math.abs(dx), Math.abs(dy)));
    HEAP32[(out >> 2) + 1] = box.matches(':modal') ? 1 : 0;
    HEAP32[(out >> 2) + 2] = box.querySelector('img, svg, .icon') !== null ? 1 : 0;
  },

  page_test_box_text__deps: ['$Page'],
  // Writes what fits of the text as UTF-8 to `out`, and returns its whole length in bytes.
  page_test_box_text: function(id, part, out, capacity) {
    const box = Page.elements[id];
    const selector = ['.title', '.text', 'button'][part];
    const text = Array.from(box.querySelectorAll(selector), (e) => e.textContent).join('\n');
    const bytes = new TextEncoder().encode(text);
    HEAPU8.set(bytes.subarray(0, capacity), out);
    return bytes.length;
  },

  page_test_form_active__deps: ['$Page'],
  page_test_form_active: function(form) {
    const element = Page.elements[form];
    return !Page.hidden() && !element.hidden && element.contains(document.activeElement) &&
        document.querySelector('dialog.box[open]') === null ? 1 : 0;
  },
});
