#pragma once

// The reader of a window's resource description: a tree of objects, each with a name, a class,
// its properties and the objects on it, in the text form of the form designer:
//
//     object Form1: TForm1
//       Caption = 'Сдвигуша'
//       BorderIcons = [biSystemMenu, biMinimize]
//       object Button1: TButton
//         Left = 10
//         OnClick = Button1Click
//       end
//     end
//
// A value is a whole number, a 'quoted string' (UTF-8; '' stands for a quote), a name, or a
// [set, of, names]. A property's name may be dotted (Font.Height).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

// A description that cannot be read, or that does not match its form class. The text names
// the line and the culprit.
class DescriptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct DescriptionValue {
    enum class Kind { Number, String, Name, Set };
    Kind kind = Kind::Number;
    std::int64_t number = 0;
    std::string text;                // a string's or a name's text
    std::vector<std::string> items;  // a set's names
};

struct DescriptionProperty {
    std::string name;
    DescriptionValue value;
    int line = 0;
};

struct DescriptionObject {
    std::string name;
    std::string className;
    int line = 0;
    std::vector<DescriptionProperty> properties;
    std::vector<DescriptionObject> children;
};

// Reads a whole description: one root object and nothing after it.
[[nodiscard]] DescriptionObject ReadDescription(std::string_view text);

}  // namespace toolkit
