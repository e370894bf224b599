#pragma once

// The page's own calls, in page.js: its elements by number, the queue of input its listeners
// fill, and the waits that give the browser its turn. The waits pause the program (Asyncify)
// and are the only calls that do.

#include <cstdint>

namespace toolkit::web {

// What the listeners queue, as page.js numbers it.
enum class EventKind : std::int32_t {
    None = 0,
    KeyDown = 1,   // a: the virtual-key code; b: the modifiers
    KeyUp = 2,     // likewise
    Press = 3,     // target: the tile, or 0 for the form's own area (a finger's press: by
                   // where it touched); a: the mouse button; b: the presses counted as one
                   // double-click; c: the form
    Click = 4,     // target: the tile (a finger's: the one its press was on)
    BoxClose = 5,  // target: the box, whose OK was clicked
    Shown = 6,     // the page came into view
};

// The modifiers of a key event, as page.js gives them.
inline constexpr std::int32_t kShift = 1;
inline constexpr std::int32_t kControl = 2;
inline constexpr std::int32_t kAlt = 4;
inline constexpr std::int32_t kKeypad = 8;
inline constexpr std::int32_t kRepeat = 16;

struct PageEvent {
    EventKind kind = EventKind::None;
    std::int32_t target = 0;
    std::int32_t a = 0;
    std::int32_t b = 0;
    std::int32_t c = 0;
};

}  // namespace toolkit::web

extern "C" {

void page_start();
int page_form_create(const char* caption, int width, int height, const char* family, int size);
void page_form_show(int form);
void page_form_focus(int form);
// The form's grid for assistive technology: rows × columns button ids, row by row, 0 for none.
void page_form_grid(int form, int rows, int columns, const int* buttons);
void page_element_remove(int element);
int page_button_create(int form, const char* caption, int width, int height, const char* family,
                       int size);
void page_button_move(int button, int left, int top);
// Sets `count` buttons at once, from {button, left, top, enabled} each.
void page_buttons_set(const std::int32_t* buttons, int count);
void page_button_enable(int button, int form, int enabled);
void page_button_focus(int button);
int page_focused();
int page_box_open(const char* title, const char* text);
void page_box_close(int box);
int page_hidden();
int page_next_event(toolkit::web::PageEvent* out);
double page_now();

// These pause the program until the browser calls back.
void page_wait_event();
void page_yield();
void page_wait_frame(double deadline);

// For the input seams of the tests.
void page_test_set_hidden(int hidden);
void page_test_click(int form, int x, int y, int button, int count);
void page_test_key(int type, int vk, int modifiers);
void page_test_box_view(int box, std::int32_t* out);
int page_test_box_text(int box, int part, char* out, int capacity);
int page_test_form_active(int form);

}  // extern "C"
