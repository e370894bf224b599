// Builds a form from its resource description: the form's own properties, a button for each
// object on it, each object in the field of its name and each event bound to the handler of
// its name. Anything that does not resolve is an error that names it, never a dead control.

#include "toolkit/form_builder.h"

#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "toolkit/description.h"

namespace toolkit {

namespace {

using Kind = DescriptionValue::Kind;

class Builder {
public:
    Builder(TForm& form, const TFormClass& formClass) : form_(form), class_(formClass) {}

    void Build() {
        const DescriptionObject root = ReadDescription(class_.description);
        if (root.className != class_.className) {
            Fail(root.line, "the description is of class " + root.className + ", not " +
                                std::string(class_.className));
        }
        form_.Name = root.name;
        ApplyForm(root);
        for (const DescriptionObject& child : root.children) {
            AddControl(child);
        }
        for (const auto& [name, field] : class_.fields) {
            if (!filled_.contains(name)) {
                throw DescriptionError("field " + std::string(name) + " of " +
                                       std::string(class_.className) +
                                       " has no object in the description");
            }
        }
    }

private:
    [[noreturn]] static void Fail(int line, const std::string& what) {
        throw DescriptionError("line " + std::to_string(line) + ": " + what);
    }

    // The properties of one object, looked up by name; each must be taken by the object's
    // class, and each at most once.
    class Properties {
    public:
        explicit Properties(const DescriptionObject& object) : object_(object) {
            for (const DescriptionProperty& property : object.properties) {
                if (!byName_.emplace(property.name, &property).second) {
                    Fail(property.line, property.name + " of " + object.name + " is given twice");
                }
            }
        }

        [[nodiscard]] const DescriptionProperty* Find(const std::string& name) {
            const auto found = byName_.find(name);
            if (found == byName_.end()) {
                return nullptr;
            }
            taken_.insert(name);
            return found->second;
        }

        [[nodiscard]] int Number(const std::string& name, bool required, int otherwise) {
            const DescriptionProperty* property = Find(name);
            if (property == nullptr) {
                if (required) {
                    Fail(object_.line, object_.name + " has no " + name);
                }
                return otherwise;
            }
            if (property->value.kind != Kind::Number ||
                property->value.number < std::numeric_limits<int>::min() ||
                property->value.number > std::numeric_limits<int>::max()) {
                Fail(property->line, "bad number for " + name + " of " + object_.name);
            }
            return static_cast<int>(property->value.number);
        }

        [[nodiscard]] std::string String(const std::string& name, bool required) {
            const DescriptionProperty* property = Find(name);
            if (property == nullptr) {
                if (required) {
                    Fail(object_.line, object_.name + " has no " + name);
                }
                return {};
            }
            if (property->value.kind != Kind::String) {
                Fail(property->line, name + " of " + object_.name + " is not a string");
            }
            return property->value.text;
        }

        // A name from a fixed list; the index in the list, or `otherwise` when not given.
        [[nodiscard]] std::size_t OneOf(const std::string& name,
                                        const std::vector<std::string_view>& names,
                                        std::size_t otherwise) {
            const DescriptionProperty* property = Find(name);
            if (property == nullptr) {
                return otherwise;
            }
            const auto found = std::find(names.begin(), names.end(), property->value.text);
            if (property->value.kind != Kind::Name || found == names.end()) {
                Fail(property->line, "unsupported value for " + name + " of " + object_.name);
            }
            return static_cast<std::size_t>(found - names.begin());
        }

        [[nodiscard]] bool Boolean(const std::string& name, bool otherwise) {
            return OneOf(name, {"False", "True"}, otherwise ? 1 : 0) == 1;
        }

        // A set of names from a fixed list; which of them it holds.
        [[nodiscard]] std::vector<bool> SetOf(const std::string& name,
                                              const std::vector<std::string_view>& names,
                                              const std::vector<bool>& otherwise) {
            const DescriptionProperty* property = Find(name);
            if (property == nullptr) {
                return otherwise;
            }
            if (property->value.kind != Kind::Set) {
                Fail(property->line, name + " of " + object_.name + " is not a set");
            }
            std::vector<bool> held(names.size(), false);
            for (const std::string& item : property->value.items) {
                const auto found = std::find(names.begin(), names.end(), item);
                if (found == names.end()) {
                    Fail(property->line,
                         "unsupported " + item + " in " + name + " of " + object_.name);
                }
                held[static_cast<std::size_t>(found - names.begin())] = true;
            }
            return held;
        }

        [[nodiscard]] int Line(const std::string& name) const {
            const auto found = byName_.find(name);
            return found == byName_.end() ? object_.line : found->second->line;
        }

        // Every property given must have been taken.
        void CheckAllTaken(const std::string& className) const {
            for (const DescriptionProperty& property : object_.properties) {
                if (!taken_.contains(property.name)) {
                    Fail(property.line, "unknown property " + property.name + " of " +
                                            object_.name + " (" + className + ")");
                }
            }
        }

    private:
        const DescriptionObject& object_;
        std::map<std::string, const DescriptionProperty*, std::less<>> byName_;
        std::set<std::string, std::less<>> taken_;
    };

    static void ApplyFont(Properties& properties, TFont& font) {
        font.Name = properties.String("Font.Name", false);
        // Written negative, as the form designer does: the height of the characters alone.
        font.Height = -properties.Number("Font.Height", false, -font.Height);
        if (font.Height <= 0) {
            Fail(properties.Line("Font.Height"), "Font.Height must be negative");
        }
        // What the platforms draw besides these: the system's own colours and charset, plain.
        static_cast<void>(properties.OneOf("Font.Charset", {"DEFAULT_CHARSET"}, 0));
        static_cast<void>(properties.OneOf("Font.Color", {"clWindowText"}, 0));
        static_cast<void>(properties.SetOf("Font.Style", {}, {}));
    }

    // The handler an event names, bound to the form.
    TNotifyEvent Handler(Properties& properties, const std::string& event) {
        const DescriptionProperty* property = properties.Find(event);
        if (property == nullptr) {
            return {};
        }
        if (property->value.kind != Kind::Name) {
            Fail(property->line, event + " does not name a handler");
        }
        const auto& handlers = class_.handlers;
        const auto found = std::find_if(handlers.begin(), handlers.end(), [&](const auto& entry) {
            return entry.first == property->value.text;
        });
        if (found == handlers.end()) {
            Fail(property->line, "no handler " + property->value.text + " in " +
                                     std::string(class_.className) + " for " + event);
        }
        return [&form = form_, handler = found->second] { handler(form); };
    }

    void ApplyForm(const DescriptionObject& root) {
        Properties properties(root);
        form_.Caption = properties.String("Caption", true);
        form_.SetLeft(properties.Number("Left", true, 0));
        form_.SetTop(properties.Number("Top", true, 0));
        form_.ClientWidth = properties.Number("ClientWidth", true, 0);
        form_.ClientHeight = properties.Number("ClientHeight", true, 0);
        form_.BorderStyle = properties.OneOf("BorderStyle", {"bsSizeable", "bsSingle"}, 0) == 1
                                ? TBorderStyle::bsSingle
                                : TBorderStyle::bsSizeable;
        const auto icons = properties.SetOf(
            "BorderIcons", {"biSystemMenu", "biMinimize", "biMaximize"}, {true, true, true});
        form_.BorderIcons = {icons[0], icons[1], icons[2]};
        static_cast<void>(properties.OneOf("Color", {"clBtnFace"}, 0));
        ApplyFont(properties, form_.Font);
        form_.OnCreate = Handler(properties, "OnCreate");
        form_.OnActivate = Handler(properties, "OnActivate");
        form_.OnDblClick = Handler(properties, "OnDblClick");
        properties.CheckAllTaken(root.className);
    }

    void AddControl(const DescriptionObject& object) {
        if (object.className != "TButton") {
            Fail(object.line, "unsupported class " + object.className + " of " + object.name);
        }
        if (!object.children.empty()) {
            Fail(object.children.front().line, "a button holds no objects");
        }
        const auto& fields = class_.fields;
        const auto field = std::find_if(fields.begin(), fields.end(), [&](const auto& entry) {
            return entry.first == object.name;
        });
        if (field == fields.end()) {
            Fail(object.line, "no field " + object.name + " in " + std::string(class_.className));
        }
        if (!filled_.insert(field->first).second) {
            Fail(object.line, "a second object " + object.name);
        }
        TButton& button = form_.AddButton();
        button.Name = object.name;
        Properties properties(object);
        button.SetLeft(properties.Number("Left", true, 0));
        button.SetTop(properties.Number("Top", true, 0));
        button.Width = properties.Number("Width", true, 0);
        button.Height = properties.Number("Height", true, 0);
        button.Caption = properties.String("Caption", true);
        button.ParentFont = properties.Boolean("ParentFont", true);
        ApplyFont(properties, button.Font);
        button.TabOrder = properties.Number("TabOrder", false, 0);
        button.TabStop = properties.Boolean("TabStop", true);
        button.OnClick = Handler(properties, "OnClick");
        properties.CheckAllTaken(object.className);
        field->second(form_, &button);
    }

    TForm& form_;
    const TFormClass& class_;
    std::set<std::string_view> filled_;
};

}  // namespace

void BuildForm(TForm& form, const TFormClass& formClass) {
    Builder(form, formClass).Build();
}

}  // namespace toolkit
