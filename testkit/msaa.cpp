/*
 * Asks an accessible object about itself, turning a failed call into a fallback value.
 */
#include "testkit/msaa.h"

namespace msaa {

VARIANT Self() {
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    return self;
}

LONG Role(IAccessible* object) {
    VARIANT role{};
    // lVal holds the answer only when vt is VT_I4, so another type counts as no answer.
    if (FAILED(object->get_accRole(Self(), &role)) || role.vt != VT_I4) {
        return -1;
    }
    return role.lVal;
}

LONG State(IAccessible* object) {
    VARIANT state{};
    if (FAILED(object->get_accState(Self(), &state)) || state.vt != VT_I4) {
        return -1;
    }
    return state.lVal;
}

std::wstring Name(IAccessible* object) {
    BSTR name = nullptr;
    if (FAILED(object->get_accName(Self(), &name)) || name == nullptr) {
        return {};
    }
    // The caller owns the BSTR: it is copied by its stored length, then freed.
    std::wstring text(name, SysStringLen(name));
    SysFreeString(name);
    return text;
}

RECT Location(IAccessible* object) {
    LONG left = 0;
    LONG top = 0;
    LONG width = 0;
    LONG height = 0;
    if (FAILED(object->accLocation(&left, &top, &width, &height, Self()))) {
        return {};
    }
    // MSAA gives a size, while RECT wants right and bottom edges.
    return {left, top, left + width, top + height};
}

}  // namespace msaa
