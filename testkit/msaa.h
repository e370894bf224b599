#pragma once

// A screen reader's reading of a window through MSAA, for the Windows tests: an object's role,
// state, name and place, each of the object itself.

#include <string>
#include <utility>

// clang-format off
#include <windows.h>
#include <ole2.h>
#include <oleacc.h>
// clang-format on

namespace msaa {

// An owned COM reference.
template <typename Interface>
class Ref {
public:
    Ref() = default;
    explicit Ref(Interface* object) : object_(object) {}
    ~Ref() { Reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    Ref& operator=(Ref&& other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    void Reset() {
        if (object_ != nullptr) {
            std::exchange(object_, nullptr)->Release();
        }
    }
    Interface* operator->() const { return object_; }
    [[nodiscard]] Interface* Get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    Interface* object_ = nullptr;
};

// The child id of an object itself.
VARIANT Self();

// Each -1, empty or an empty rectangle where the object does not answer.
LONG Role(IAccessible* object);
LONG State(IAccessible* object);
std::wstring Name(IAccessible* object);
RECT Location(IAccessible* object);

}  // namespace msaa
