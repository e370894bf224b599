// The form's table for MSAA: one small COM object for the table, made when a reader first
// asks for it, and one for each row and each cell it is asked for, each answering every
// question from the form's Grid() as it is then.

#include "toolkit/win32/accessible_table.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "toolkit/accessible_grid.h"
#include "toolkit/win32/system_dlls.h"

// clang-format off
#include <ole2.h>
#include <oleacc.h>
// clang-format on

namespace toolkit::win32 {

struct AccessibleTable::Link {
    FormPeer* form = nullptr;
};

namespace {

// What the table needs of COM and of oleacc, loaded when a reader first asks for it: oleacc
// is not one of the known DLLs, and a game nobody reads through MSAA loads none of the three.
struct Com {
    decltype(&CoInitializeEx) initialize =
        SystemFunction<decltype(&CoInitializeEx)>(L"ole32.dll", "CoInitializeEx");
    decltype(&SysAllocStringLen) allocString =
        SystemFunction<decltype(&SysAllocStringLen)>(L"oleaut32.dll", "SysAllocStringLen");
    decltype(&LresultFromObject) lresultFromObject =
        SystemFunction<decltype(&LresultFromObject)>(L"oleacc.dll", "LresultFromObject");
    decltype(&AccessibleObjectFromWindow) objectFromWindow =
        SystemFunction<decltype(&AccessibleObjectFromWindow)>(L"oleacc.dll",
                                                              "AccessibleObjectFromWindow");
    decltype(&CreateStdAccessibleObject) standardObject =
        SystemFunction<decltype(&CreateStdAccessibleObject)>(L"oleacc.dll",
                                                             "CreateStdAccessibleObject");
    decltype(&CreateStreamOnHGlobal) streamOnMemory =
        SystemFunction<decltype(&CreateStreamOnHGlobal)>(L"ole32.dll", "CreateStreamOnHGlobal");
    decltype(&CoReleaseMarshalData) releaseMarshalData =
        SystemFunction<decltype(&CoReleaseMarshalData)>(L"ole32.dll", "CoReleaseMarshalData");

    [[nodiscard]] bool Loaded() const {
        return initialize != nullptr && allocString != nullptr && lresultFromObject != nullptr &&
               objectFromWindow != nullptr && standardObject != nullptr &&
               streamOnMemory != nullptr && releaseMarshalData != nullptr;
    }
};

const Com& TheCom() {
    static const Com com;
    return com;
}

enum class Kind { Table, Row, Cell };

bool IsSelf(const VARIANT& child) {
    return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
}

void SetEmpty(VARIANT* out) {
    out->vt = VT_EMPTY;
}

HRESULT SetObject(VARIANT* out, IDispatch* object) {
    if (object == nullptr) {
        SetEmpty(out);
        return S_FALSE;
    }
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
    return S_OK;
}

HRESULT SetText(BSTR* out, const std::wstring& text) {
    if (text.empty()) {
        *out = nullptr;
        return S_FALSE;
    }
    *out = TheCom().allocString(text.data(), static_cast<UINT>(text.size()));
    return *out != nullptr ? S_OK : E_OUTOFMEMORY;
}

// The object the system makes for a window: its client area, or its frame.
IDispatch* SystemObject(HWND hwnd, LONG id) {
    void* object = nullptr;
    if (FAILED(TheCom().objectFromWindow(hwnd, static_cast<DWORD>(id), __uuidof(IDispatch),
                                         &object))) {
        return nullptr;
    }
    return static_cast<IDispatch*>(object);
}

HWND WindowOf(const TButton& button) {
    const ButtonPeer* peer = backend::PeerOf<ButtonPeer>(button);
    return peer != nullptr ? peer->Handle() : nullptr;
}

// The form's button with the keyboard focus, or null.
TButton* FocusedButton(const FormPeer& form) {
    const ButtonPeer* focused = ButtonPeer::Of(GetFocus());
    if (focused == nullptr || &focused->Owner().Owner() != &form.Owner()) {
        return nullptr;
    }
    return &focused->Owner();
}

// A rectangle of the form's logical pixels, in the screen's device pixels.
RECT OnScreen(const FormPeer& form, int left, int top, int right, int bottom) {
    RECT place{form.Scale(left), form.Scale(top), form.Scale(right), form.Scale(bottom)};
    MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&place), 2);
    return place;
}

// A cell is as large as the buttons standing in the lattice.
SIZE CellSize(const TForm& form) {
    SIZE size{};
    for (const auto& button : form.Controls()) {
        size.cx = std::max(size.cx, static_cast<LONG>(button->Width));
        size.cy = std::max(size.cy, static_cast<LONG>(button->Height));
    }
    return size;
}

RECT CellPlace(const FormPeer& form, int row, int column) {
    const AccessibleGrid& grid = form.Owner().Grid();
    const SIZE size = CellSize(form.Owner());
    const int left = grid.ColumnLeft(column);
    const int top = grid.RowTop(row);
    return OnScreen(form, left, top, left + size.cx, top + size.cy);
}

RECT RowPlace(const FormPeer& form, int row) {
    const AccessibleGrid& grid = form.Owner().Grid();
    RECT place = CellPlace(form, row, 0);
    place.right = CellPlace(form, row, grid.Columns() - 1).right;
    return place;
}

// A COM object: it ends through Release alone, so its destructor is private.
// NOLINTNEXTLINE(cppcoreguidelines-virtual-class-destructor)
class Node final : public IAccessible, public IOleWindow {
public:
    Node(std::shared_ptr<AccessibleTable::Link> link, Kind kind, int row = 0, int column = 0)
        : link_(std::move(link)), kind_(kind), row_(row), column_(column) {}
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
    Node(Node&&) = delete;
    Node& operator=(Node&&) = delete;

    // ---- IUnknown ----
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        if (IsEqualIID(id, __uuidof(IUnknown)) || IsEqualIID(id, __uuidof(IDispatch)) ||
            IsEqualIID(id, __uuidof(IAccessible))) {
            *object = static_cast<IAccessible*>(this);
        } else if (IsEqualIID(id, __uuidof(IOleWindow))) {
            *object = static_cast<IOleWindow*>(this);
        } else {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references_;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    // ---- IDispatch: no type information; readers call IAccessible's methods directly ----
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT /*index*/, LCID /*locale*/,
                                          ITypeInfo** info) override {
        *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID /*id*/, LPOLESTR* /*names*/, UINT /*count*/,
                                            LCID /*locale*/, DISPID* /*ids*/) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID /*member*/, REFIID /*id*/, LCID /*locale*/,
                                     WORD /*flags*/, DISPPARAMS* /*parameters*/,
                                     VARIANT* /*result*/, EXCEPINFO* /*exception*/,
                                     UINT* /*argumentError*/) override {
        return E_NOTIMPL;
    }

    // ---- IAccessible ----
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        *parent = nullptr;
        const FormPeer* form = Form();
        if (form == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        switch (kind_) {
            case Kind::Table:
                *parent = SystemObject(form->Handle(), OBJID_WINDOW);
                break;
            case Kind::Row:
                *parent = Make(Kind::Table);
                break;
            case Kind::Cell:
                *parent = Make(Kind::Row, row_);
                break;
        }
        return *parent != nullptr ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* count) override {
        *count = 0;
        if (Form() == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        *count = ChildCount();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        *object = nullptr;
        if (Form() == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        if (child.vt != VT_I4 || child.lVal < 1 || child.lVal > ChildCount()) {
            return E_INVALIDARG;
        }
        *object = Child(child.lVal - 1);
        return *object != nullptr ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        *name = nullptr;
        const HRESULT usable = Check(child);
        if (usable != S_OK) {
            return usable;
        }
        switch (kind_) {
            case Kind::Table: {
                std::wstring caption(
                    static_cast<std::size_t>(GetWindowTextLengthW(Form()->Handle())) + 1, L'\0');
                caption.resize(static_cast<std::size_t>(GetWindowTextW(
                    Form()->Handle(), caption.data(), static_cast<int>(caption.size()))));
                return SetText(name, caption);
            }
            case Kind::Row:
                return S_FALSE;
            case Kind::Cell: {
                // The tile's number, as its button is named; an empty cell has no name.
                const TButton* button = Button();
                return SetText(name, button != nullptr ? Widen(button->Caption) : std::wstring());
            }
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return NoText(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        return NoText(child, description);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        SetEmpty(role);
        const HRESULT usable = Check(child);
        if (usable != S_OK) {
            return usable;
        }
        role->vt = VT_I4;
        role->lVal = kind_ == Kind::Table ? ROLE_SYSTEM_TABLE
                     : kind_ == Kind::Row ? ROLE_SYSTEM_ROW
                                          : ROLE_SYSTEM_CELL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        SetEmpty(state);
        const HRESULT usable = Check(child);
        if (usable != S_OK) {
            return usable;
        }
        const FormPeer& form = *Form();
        LONG flags = 0;
        if (IsWindowVisible(form.Handle()) == FALSE || IsIconic(form.Handle()) != FALSE) {
            flags |= STATE_SYSTEM_INVISIBLE;
        }
        if (kind_ == Kind::Table) {
            // The form itself holds the focus when no tile does (after a shuffle).
            flags |= STATE_SYSTEM_FOCUSABLE;
            if (GetFocus() == form.Handle()) {
                flags |= STATE_SYSTEM_FOCUSED;
            }
        }
        state->vt = VT_I4;
        state->lVal = flags;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return NoText(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, LONG* topic) override {
        *topic = -1;
        return NoText(child, file);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return NoText(child, shortcut);
    }
    // The object holding the focus, down to the focused tile's own: the table names its row,
    // the row its cell, the cell the tile.
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
        SetEmpty(focus);
        const FormPeer* form = Form();
        if (form == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        if (kind_ == Kind::Table && GetFocus() == form->Handle()) {
            focus->vt = VT_I4;
            focus->lVal = CHILDID_SELF;
            return S_OK;
        }
        const TButton* button = FocusedButton(*form);
        if (button == nullptr) {
            return S_FALSE;
        }
        const auto cell = form->Owner().Grid().CellOf(*button);
        if (!cell || (kind_ != Kind::Table && cell->row != row_) ||
            (kind_ == Kind::Cell && cell->column != column_)) {
            return S_FALSE;
        }
        return SetObject(focus, Child(kind_ == Kind::Table ? cell->row
                                      : kind_ == Kind::Row ? cell->column
                                                           : 0));
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
        SetEmpty(selection);
        return Form() != nullptr ? S_FALSE : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return NoText(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(LONG /*flags*/, VARIANT child) override {
        const HRESULT usable = Check(child);
        return usable != S_OK ? usable : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE accLocation(LONG* left, LONG* top, LONG* width, LONG* height,
                                          VARIANT child) override {
        *left = *top = *width = *height = 0;
        const HRESULT usable = Check(child);
        if (usable != S_OK) {
            return usable;
        }
        const RECT place = Place();
        *left = place.left;
        *top = place.top;
        *width = place.right - place.left;
        *height = place.bottom - place.top;
        return S_OK;
    }
    // Rows go up and down; cells left and right in their row, and up and down to the cell of
    // the same column in the next row.
    HRESULT STDMETHODCALLTYPE accNavigate(LONG direction, VARIANT start, VARIANT* end) override {
        SetEmpty(end);
        const HRESULT usable = Check(start);
        if (usable != S_OK) {
            return usable;
        }
        const AccessibleGrid& grid = Form()->Owner().Grid();
        int row = row_;
        int column = column_;
        switch (direction) {
            case NAVDIR_FIRSTCHILD:
                return SetObject(end, ChildCount() > 0 ? Child(0) : nullptr);
            case NAVDIR_LASTCHILD:
                return SetObject(end, ChildCount() > 0 ? Child(ChildCount() - 1) : nullptr);
            case NAVDIR_NEXT:
                (kind_ == Kind::Row ? row : column) += 1;
                break;
            case NAVDIR_PREVIOUS:
                (kind_ == Kind::Row ? row : column) -= 1;
                break;
            case NAVDIR_DOWN:
                row += 1;
                break;
            case NAVDIR_UP:
                row -= 1;
                break;
            case NAVDIR_RIGHT:
                column += kind_ == Kind::Cell ? 1 : 0;
                break;
            case NAVDIR_LEFT:
                column -= kind_ == Kind::Cell ? 1 : 0;
                break;
            default:
                return E_INVALIDARG;
        }
        const bool moved = row != row_ || column != column_;
        if (kind_ == Kind::Table || !moved || row < 0 || row >= grid.Rows() || column < 0 ||
            column >= grid.Columns()) {
            return S_FALSE;
        }
        return SetObject(end, Make(kind_, row, column));
    }
    HRESULT STDMETHODCALLTYPE accHitTest(LONG x, LONG y, VARIANT* child) override {
        SetEmpty(child);
        const FormPeer* form = Form();
        if (form == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        const POINT point{x, y};
        const RECT own = Place();
        if (PtInRect(&own, point) == FALSE) {
            return S_FALSE;
        }
        for (int index = 0; index < ChildCount(); ++index) {
            const RECT place = ChildPlace(index);
            if (PtInRect(&place, point) != FALSE) {
                return SetObject(child, Child(index));
            }
        }
        child->vt = VT_I4;
        child->lVal = CHILDID_SELF;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        const HRESULT usable = Check(child);
        return usable != S_OK ? usable : DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT /*child*/, BSTR /*name*/) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT /*child*/, BSTR /*value*/) override {
        return E_NOTIMPL;
    }

    // ---- IOleWindow: the window of every object of the table is the form's ----
    HRESULT STDMETHODCALLTYPE GetWindow(HWND* window) override {
        const FormPeer* form = Form();
        *window = form != nullptr ? form->Handle() : nullptr;
        return form != nullptr ? S_OK : CO_E_OBJNOTCONNECTED;
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL /*enter*/) override { return E_NOTIMPL; }

private:
    ~Node() = default;

    [[nodiscard]] FormPeer* Form() const { return link_->form; }

    // Whether a question about the object itself can be answered.
    [[nodiscard]] HRESULT Check(const VARIANT& child) const {
        if (Form() == nullptr) {
            return CO_E_OBJNOTCONNECTED;
        }
        return IsSelf(child) ? S_OK : E_INVALIDARG;
    }
    [[nodiscard]] HRESULT NoText(const VARIANT& child, BSTR* text) const {
        *text = nullptr;
        const HRESULT usable = Check(child);
        return usable != S_OK ? usable : S_FALSE;
    }

    [[nodiscard]] IDispatch* Make(Kind kind, int row = 0, int column = 0) const {
        return new Node(link_, kind, row, column);
    }

    [[nodiscard]] TButton* Button() const { return Form()->Owner().Grid().At(row_, column_); }

    [[nodiscard]] LONG ChildCount() const {
        const AccessibleGrid& grid = Form()->Owner().Grid();
        switch (kind_) {
            case Kind::Table:
                return grid.Rows();
            case Kind::Row:
                return grid.Columns();
            case Kind::Cell:
                return Button() != nullptr && WindowOf(*Button()) != nullptr ? 1 : 0;
        }
        return 0;
    }

    // A new reference to a child, counted from 0.
    [[nodiscard]] IDispatch* Child(int index) const {
        switch (kind_) {
            case Kind::Table:
                return Make(Kind::Row, index);
            case Kind::Row:
                return Make(Kind::Cell, row_, index);
            case Kind::Cell:
                return SystemObject(WindowOf(*Button()), OBJID_CLIENT);
        }
        return nullptr;
    }

    [[nodiscard]] RECT Place() const {
        const FormPeer& form = *Form();
        switch (kind_) {
            case Kind::Table: {
                RECT client{};
                GetClientRect(form.Handle(), &client);
                MapWindowPoints(form.Handle(), nullptr, reinterpret_cast<POINT*>(&client), 2);
                return client;
            }
            case Kind::Row:
                return RowPlace(form, row_);
            case Kind::Cell:
                return CellPlace(form, row_, column_);
        }
        return {};
    }

    [[nodiscard]] RECT ChildPlace(int index) const {
        const FormPeer& form = *Form();
        switch (kind_) {
            case Kind::Table:
                return RowPlace(form, index);
            case Kind::Row:
                return CellPlace(form, row_, index);
            case Kind::Cell: {
                RECT place{};
                GetWindowRect(WindowOf(*Button()), &place);
                return place;
            }
        }
        return {};
    }

    std::shared_ptr<AccessibleTable::Link> link_;
    Kind kind_;
    int row_;
    int column_;
    std::atomic<ULONG> references_{1};
};

// Under Wine an answer is a global atom that names this process, a file mapping of the
// marshalled table and its size; the reader that takes the answer deletes the atom and closes
// the mapping. An answer no reader takes holds them for good, and the atoms, shared by every
// program of the session, run out after some 16,000: then no answer can be made at all, and
// readers get the system's plain client object. So an answer waits for its reader while this
// many more are handed out, and is then withdrawn if it is still there. (Windows' answers are
// of another kind, which this leaves alone.)
constexpr std::size_t kWaitingAnswers = 64;

std::wstring AtomName(ATOM atom) {
    std::wstring name(64, L'\0');
    name.resize(GlobalGetAtomNameW(atom, name.data(), static_cast<int>(name.size())));
    return name;
}

// The next field of an answer's name: hexadecimal digits, then a colon or the end.
bool HexField(std::wstring_view& rest, DWORD& value) {
    const std::size_t end = std::min(rest.find(L':'), rest.size());
    if (end == 0 || end > 8) {
        return false;
    }
    value = 0;
    for (const wchar_t digit : rest.substr(0, end)) {
        const auto at = std::wstring_view(L"0123456789abcdef").find(digit);
        if (at == std::wstring_view::npos) {
            return false;
        }
        value = value * 16 + static_cast<DWORD>(at);
    }
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return true;
}

// What Wine's oleacc made of an answer of this process, or nothing for an answer of another
// kind.
std::optional<AccessibleTable::Handed> WineAnswer(LRESULT answer) {
    if (answer <= 0 || answer > 0xFFFF) {
        return std::nullopt;
    }
    const auto atom = static_cast<ATOM>(answer);
    std::wstring name = AtomName(atom);
    constexpr std::wstring_view kPrefix = L"wine_oleacc:";
    std::wstring_view rest(name);
    if (!rest.starts_with(kPrefix)) {
        return std::nullopt;
    }
    rest.remove_prefix(kPrefix.size());
    DWORD process = 0;
    DWORD mapping = 0;
    DWORD size = 0;
    if (!HexField(rest, process) || !HexField(rest, mapping) || !HexField(rest, size) ||
        !rest.empty() || process != GetCurrentProcessId()) {
        return std::nullopt;
    }
    return AccessibleTable::Handed{atom, std::move(name), ULongToHandle(mapping), size};
}

// Whether no reader has taken the answer yet: its atom still has the name it had.
bool Waiting(const AccessibleTable::Handed& answer) {
    return AtomName(answer.atom) == answer.name;
}

// Withdraws an answer as a reader takes it, but releases the table instead of unmarshalling
// it.
void Withdraw(const AccessibleTable::Handed& answer) {
    GlobalDeleteAtom(answer.atom);
    if (void* view = MapViewOfFile(answer.mapping, FILE_MAP_READ, 0, 0, 0)) {
        if (HGLOBAL data = GlobalAlloc(GMEM_FIXED, answer.size)) {
            std::memcpy(data, view, answer.size);
            IStream* stream = nullptr;
            if (SUCCEEDED(TheCom().streamOnMemory(data, TRUE, &stream))) {
                TheCom().releaseMarshalData(stream);
                stream->Release();
            } else {
                GlobalFree(data);
            }
        }
        UnmapViewOfFile(view);
    }
    CloseHandle(answer.mapping);
}

}  // namespace

AccessibleTable::AccessibleTable(FormPeer& form) : link_(std::make_shared<Link>()) {
    link_->form = &form;
}

AccessibleTable::~AccessibleTable() {
    link_->form = nullptr;
    // A global atom outlives the process that made it.
    for (const Handed& answer : handed_) {
        if (Waiting(answer)) {
            Withdraw(answer);
        }
    }
    if (table_ != nullptr) {
        table_->Release();
    }
}

LRESULT AccessibleTable::Answer(WPARAM wParam) {
    const Com& com = TheCom();
    if (!com.Loaded()) {
        return 0;
    }
    // The table is handed out through COM, which this thread then joins as an apartment of
    // its own: readers' calls come in as messages, handled by the program's loops between
    // its moves, so they never see the board halfway through a change of its tables.
    static const HRESULT joined = com.initialize(nullptr, COINIT_APARTMENTTHREADED);
    static_cast<void>(joined);
    // One object for every request: a reader that asks again and again, and never takes what
    // it is handed, holds no new object each time.
    if (table_ == nullptr) {
        table_ = new Node(link_, Kind::Table);
    }
    if (handed_.size() >= kWaitingAnswers) {
        const Handed oldest = std::move(handed_.front());
        handed_.pop_front();
        if (Waiting(oldest)) {
            Withdraw(oldest);
        }
    }
    const LRESULT answer = com.lresultFromObject(__uuidof(IAccessible), wParam, table_);
    if (auto made = WineAnswer(answer)) {
        // An atom the system hands out again was taken, and so was the answer it named.
        std::erase_if(handed_, [&](const Handed& old) { return old.atom == made->atom; });
        handed_.push_back(std::move(*made));
    }
    return answer > 0 ? answer : 0;
}

void AccessibleTable::Changed(HWND form) {
    // Without a reader listening, the system returns at once.
    NotifyWinEvent(EVENT_OBJECT_REORDER, form, OBJID_CLIENT, CHILDID_SELF);
}

}  // namespace toolkit::win32
