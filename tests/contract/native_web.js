// The page's side of the contract's native checks: the form's element by its label, a tile of
// it by its text, and their state as the page has it.

mergeInto(LibraryManager.library, {
  $NativePage: {
    form: function(label) {
      return Array.from(document.querySelectorAll('section.form'))
          .find((element) => element.getAttribute('aria-label') === label) || null;
    },
  },

  // A press as a browser's accessibility interface makes one: the button's mousedown, mouseup
  // and click at its middle, as Firefox sends them for a press (a click at least, in any
  // engine), whatever covers the button.
  native_button_press__deps: ['$NativePage'],
  native_button_press: function(form, caption) {
    const section = NativePage.form(UTF8ToString(form));
    if (section === null) return;
    const text = UTF8ToString(caption);
    const button = Array.from(section.querySelectorAll('button.tile'))
        .find((element) => element.textContent === text);
    if (!button) return;
    const rect = button.getBoundingClientRect();
    const init = {bubbles: true, cancelable: true, composed: true, view: window, detail: 1,
                  clientX: rect.left + rect.width / 2, clientY: rect.top + rect.height / 2};
    for (const kind of ['mousedown', 'mouseup', 'click']) {
      button.dispatchEvent(new MouseEvent(kind, init));
    }
  },

  // -1 where there is no such tile; else 1 when it is enabled, plus 2 when it has the focus.
  native_button_state__deps: ['$NativePage'],
  native_button_state: function(form, caption) {
    const section = NativePage.form(UTF8ToString(form));
    if (section === null) return -1;
    const text = UTF8ToString(caption);
    const button = Array.from(section.querySelectorAll('button.tile'))
        .find((element) => element.textContent === text);
    if (!button) return -1;
    return (button.disabled ? 0 : 1) | (document.activeElement === button ? 2 : 0);
  },

  // Whether the form itself has the focus, none of its buttons: its element, or its grid,
  // where the form's focus rests when it has one.
  native_form_focused__deps: ['$NativePage'],
  native_form_focused: function(form) {
    const section = NativePage.form(UTF8ToString(form));
    const focused = document.activeElement;
    return section !== null && (focused === section ||
        (section.contains(focused) && focused.matches('.client[role="grid"]'))) ? 1 : 0;
  },

  native_form_hide_and_show__deps: ['$NativePage'],
  native_form_hide_and_show: function(form) {
    const section = NativePage.form(UTF8ToString(form));
    if (section !== null) {
      section.hidden = true;
      section.hidden = false;
    }
  },
});
