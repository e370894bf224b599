#include "toolkit/description.h"

#include <cctype>
#include <charconv>
#include <optional>

namespace toolkit {

namespace {

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0 || c == '_';
}

bool IsNameChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    DescriptionObject Root() {
        SkipBlanks();
        DescriptionObject root = Object();
        SkipBlanks();
        if (!AtEnd()) {
            Fail("text after the last 'end'");
        }
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw DescriptionError("line " + std::to_string(line_) + ": " + what);
    }

    [[nodiscard]] bool AtEnd() const { return at_ >= text_.size(); }
    [[nodiscard]] char Peek() const { return AtEnd() ? '\0' : text_[at_]; }

    void SkipBlanks() {
        while (!AtEnd() && std::isspace(static_cast<unsigned char>(Peek())) != 0) {
            if (Peek() == '\n') {
                ++line_;
            }
            ++at_;
        }
    }

    // Spaces and tabs only: a property stands on one line.
    void SkipSpaces() {
        while (Peek() == ' ' || Peek() == '\t') {
            ++at_;
        }
    }

    void Expect(char c, const std::string& what) {
        SkipSpaces();
        if (Peek() != c) {
            Fail("expected " + what);
        }
        ++at_;
    }

    std::optional<std::string> Name() {
        SkipSpaces();
        if (!IsNameStart(Peek())) {
            return std::nullopt;
        }
        const std::size_t start = at_;
        while (IsNameChar(Peek())) {
            ++at_;
        }
        return std::string(text_.substr(start, at_ - start));
    }

    std::string RequireName(const std::string& what) {
        auto name = Name();
        if (!name) {
            Fail("expected " + what);
        }
        return *name;
    }

    void EndOfLine() {
        SkipSpaces();
        if (Peek() == '\r') {
            ++at_;
        }
        if (!AtEnd() && Peek() != '\n') {
            Fail("unexpected '" + std::string(1, Peek()) + "' at the end of the line");
        }
    }

    DescriptionObject Object() {
        DescriptionObject object;
        object.line = line_;
        if (Name() != "object") {
            Fail("expected 'object'");
        }
        object.name = RequireName("the object's name");
        Expect(':', "':' after the object's name");
        object.className = RequireName("the object's class");
        EndOfLine();
        for (;;) {
            SkipBlanks();
            if (AtEnd()) {
                Fail("'end' missing for object " + object.name);
            }
            const std::size_t lineStart = at_;
            const int line = line_;
            const std::string word = RequireName("a property, 'object' or 'end'");
            if (word == "end") {
                EndOfLine();
                return object;
            }
            if (word == "object") {
                at_ = lineStart;
                object.children.push_back(Object());
                continue;
            }
            object.properties.push_back(Property(word, line));
        }
    }

    DescriptionProperty Property(std::string name, int line) {
        DescriptionProperty property{std::move(name), {}, line};
        while (Peek() == '.') {
            ++at_;
            property.name += '.' + RequireName("a name after '.'");
        }
        Expect('=', "'=' after " + property.name);
        property.value = Value(property.name);
        EndOfLine();
        return property;
    }

    DescriptionValue Value(const std::string& property) {
        SkipSpaces();
        DescriptionValue value;
        const char c = Peek();
        if (c == '\'') {
            value.kind = DescriptionValue::Kind::String;
            value.text = QuotedString();
        } else if (c == '[') {
            value.kind = DescriptionValue::Kind::Set;
            value.items = Set();
        } else if (c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
            value.kind = DescriptionValue::Kind::Number;
            value.number = Number(property);
        } else if (auto name = Name()) {
            value.kind = DescriptionValue::Kind::Name;
            value.text = *name;
        } else {
            Fail("no value for " + property);
        }
        return value;
    }

    std::string QuotedString() {
        ++at_;  // the opening quote
        std::string text;
        for (;;) {
            if (AtEnd() || Peek() == '\n') {
                Fail("unterminated string");
            }
            const char c = text_[at_++];
            if (c != '\'') {
                text += c;
            } else if (Peek() == '\'') {
                text += '\'';
                ++at_;
            } else {
                return text;
            }
        }
    }

    std::vector<std::string> Set() {
        ++at_;  // the opening bracket
        std::vector<std::string> items;
        SkipSpaces();
        if (Peek() == ']') {
            ++at_;
            return items;
        }
        for (;;) {
            items.push_back(RequireName("a name in the set"));
            SkipSpaces();
            if (Peek() == ']') {
                ++at_;
                return items;
            }
            Expect(',', "',' or ']' in the set");
        }
    }

    std::int64_t Number(const std::string& property) {
        const std::size_t start = at_;
        if (Peek() == '-') {
            ++at_;
        }
        while (IsNameChar(Peek())) {
            ++at_;
        }
        const std::string_view word = text_.substr(start, at_ - start);
        std::int64_t number = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), number);
        if (error != std::errc() || end != word.data() + word.size()) {
            Fail("bad number '" + std::string(word) + "' for " + property);
        }
        return number;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    int line_ = 1;
};

}  // namespace

DescriptionObject ReadDescription(std::string_view text) {
    return Reader(text).Root();
}

}  // namespace toolkit
