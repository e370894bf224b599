// The window's resource description: how it is read, and how a form is built from it. A
// description that does not match its class must stop the start-up with a message that names
// the culprit, never leave a dead control.

#include "toolkit/description.h"

#include <doctest/doctest.h>
#include <string>
#include <vector>

#include "toolkit/form_builder.h"
#include "toolkit/toolkit.h"

using toolkit::DescriptionError;
using toolkit::DescriptionValue;
using toolkit::ReadDescription;

namespace {

// The form the descriptions are built onto. Its handlers do nothing but count, so a test can tell
// an event that was merely bound from one that was raised while building.
class TSmallForm : public toolkit::TForm {
public:
    // Null until BuildForm finds an object of this name in the description and points the field at
    // the button it made.
    toolkit::TButton* Button1 = nullptr;
    toolkit::TButton* Button2 = nullptr;
    int clicks = 0;
    int creations = 0;
    void FormCreate() { ++creations; }
    void Button1Click() { ++clicks; }
};

// The tests below depend on this text line by line: expected line numbers count from the object
// line as 1, and property indexes count from Left as 0. Adding or moving a line here means
// correcting them. It also holds the awkward values: a doubled quote, negative numbers, an empty
// set and text outside ASCII.
const std::string kGood = R"(object Small: TSmallForm
  Left = 266
  Top = 116
  BorderIcons = [biSystemMenu, biMinimize]
  BorderStyle = bsSingle
  Caption = 'Сдвигуша by Drovnik'
  ClientHeight = 235
  ClientWidth = 200
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OnCreate = FormCreate
  object Button1: TButton
    Left = 10
    Top = 65
    Width = 50
    Height = 40
    Caption = 'It''s 1'
    Font.Height = -24
    Font.Name = 'MS Sans Serif'
    ParentFont = False
    TabOrder = 0
    TabStop = False
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = -5
    Top = 10
    Width = 50
    Height = 50
    Caption = '2'
    TabOrder = 1
  end
end
)";

// Pairs the one table of TSmallForm with whichever description a test wants to try. Use the result
// before calling again, because the next call overwrites the text it refers to.
toolkit::TFormClass SmallClass(const std::string& description) {
    static std::string text;  // the class refers to its description, as to a compiled-in one
    text = description;
    // Built on the first call and kept, since fields and handlers are the same for all
    // descriptions. Its own description is empty and is replaced in the erased copy below.
    static const toolkit::TPublished<TSmallForm> published{
        "TSmallForm",
        {},
        {{"Button1", &TSmallForm::Button1}, {"Button2", &TSmallForm::Button2}},
        {{"FormCreate", &TSmallForm::FormCreate}, {"Button1Click", &TSmallForm::Button1Click}},
    };
    toolkit::TFormClass erased = toolkit::TFormClass::Of(published);
    erased.description = text;
    return erased;
}

// The good description with one line replaced, one inserted before a line, or one removed.
std::string Edited(const std::string& from, const std::string& to) {
    std::string text = kGood;
    // Only the first match is replaced, so the snippet has to single out its place. "Width = 50"
    // occurs in both buttons; the row that drops Height therefore quotes "Height = 40" along with
    // it, which only Button1 has.
    const std::size_t at = text.find(from);
    // Without this, a snippet that no longer occurs in kGood would throw from replace instead of
    // pointing at the stale row.
    REQUIRE(at != std::string::npos);
    text.replace(at, from.size(), to);
    return text;
}

// Builds onto a fresh form and gives the error's text, or an empty string when the build succeeds.
// A description wrongly accepted thus shows up as a mismatch with the expected message. Exceptions
// of other types pass through and fail the test.
std::string BuildError(const std::string& description) {
    TSmallForm form;
    try {
        toolkit::BuildForm(form, SmallClass(description));
    } catch (const DescriptionError& error) {
        return error.what();
    }
    return "";
}

}  // namespace

TEST_CASE("the reader gives the tree of objects with their properties, values and lines") {
    const toolkit::DescriptionObject root = ReadDescription(kGood);
    CHECK(root.name == "Small");
    CHECK(root.className == "TSmallForm");
    CHECK(root.line == 1);
    REQUIRE(root.children.size() == 2);
    CHECK(root.children[1].name == "Button2");
    CHECK(root.children[1].line == 29);

    // Properties keep the order of the text and nested objects are held apart in children, so
    // index 4 is the fifth line after the object line.
    const auto& caption = root.properties[4];
    CHECK(caption.name == "Caption");
    CHECK(caption.value.kind == DescriptionValue::Kind::String);
    CHECK(caption.value.text == "Сдвигуша by Drovnik");
    CHECK(caption.line == 6);

    const auto& icons = root.properties[2];
    CHECK(icons.value.kind == DescriptionValue::Kind::Set);
    CHECK(icons.value.items == std::vector<std::string>{"biSystemMenu", "biMinimize"});
    CHECK(root.properties[12].name == "Font.Style");
    // An empty pair of brackets is still a set, only one without items.
    CHECK(root.properties[12].value.items.empty());
    // The reader keeps the sign as written; the built form has 11, so the sign is dropped later,
    // by BuildForm.
    CHECK(root.properties[10].value.number == -11);
    // A bare word is a Name, a quoted one a String. That difference lets the builder refuse
    // OnCreate = 'FormCreate'.
    CHECK(root.properties[13].value.kind == DescriptionValue::Kind::Name);
    CHECK(root.properties[13].value.text == "FormCreate");
    // Two quotes inside a string stand for one, so 'It''s 1' reads as It's 1.
    CHECK(root.children[0].properties[4].value.text == "It's 1");
}

TEST_CASE("a form is built with its properties, fields and events") {
    TSmallForm form;
    toolkit::BuildForm(form, SmallClass(kGood));
    CHECK(form.Name == "Small");
    CHECK(form.Caption == "Сдвигуша by Drovnik");
    CHECK(form.Left() == 266);
    CHECK(form.Top() == 116);
    CHECK(form.ClientWidth == 200);
    CHECK(form.ClientHeight == 235);
    CHECK(form.BorderStyle == toolkit::TBorderStyle::bsSingle);
    CHECK(form.BorderIcons.biSystemMenu);
    CHECK(form.BorderIcons.biMinimize);
    // Not listed in BorderIcons, hence off: the set replaces the icons as a whole.
    CHECK(!form.BorderIcons.biMaximize);
    CHECK(form.Font.Name == "MS Sans Serif");
    CHECK(form.Font.Height == 11);

    REQUIRE(form.Button1 != nullptr);
    REQUIRE(form.Button2 != nullptr);
    REQUIRE(form.Controls().size() == 2);
    // The field and the form's list refer to the same button, and the list follows the order of
    // the description.
    CHECK(form.Controls()[0].get() == form.Button1);
    const toolkit::TButton& one = *form.Button1;
    CHECK(one.Name == "Button1");
    CHECK(one.Left() == 10);
    CHECK(one.Top() == 65);
    CHECK(one.Width == 50);
    CHECK(one.Height == 40);
    CHECK(one.Caption == "It's 1");
    CHECK(one.Font.Height == 24);
    CHECK(!one.ParentFont);
    CHECK(!one.TabStop);
    CHECK(form.Button2->Left() == -5);
    // Button2's description mentions neither ParentFont nor TabStop, so these two checks pin the
    // defaults. Button1 sets both to False and shows the other value.
    CHECK(form.Button2->ParentFont);
    CHECK(form.Button2->TabStop);
    CHECK(form.Button2->TabOrder == 1);

    // Events are bound, and nothing is raised while building.
    CHECK(form.creations == 0);
    REQUIRE(form.OnCreate);
    form.OnCreate();
    CHECK(form.creations == 1);
    // Goes through the bound OnClick to Button1Click on this very form, which is why the form's
    // own counter rises.
    form.Button1->Click();
    CHECK(form.clicks == 1);
    CHECK(!form.Button2->OnClick);
    CHECK(!form.OnActivate);
}

TEST_CASE("a broken description names its culprit") {
    struct Row {
        std::string name;
        std::string description;
        std::string error;
    };
    const std::vector<Row> rows{
        {"unknown handler", Edited("OnClick = Button1Click", "OnClick = Button1Clik"),
         "line 27: no handler Button1Clik in TSmallForm for OnClick"},
        {"unknown field", Edited("object Button2: TButton", "object Button3: TButton"),
         "line 29: no field Button3 in TSmallForm"},
        {"field without an object",
         Edited("  object Button2: TButton\n    Left = -5\n    Top = 10\n    Width = 50\n"
                "    Height = 50\n    Caption = '2'\n    TabOrder = 1\n  end\n",
                ""),
         "field Button2 of TSmallForm has no object in the description"},
        {"a second object of one name",
         Edited("object Button2: TButton", "object Button1: TButton"),
         "line 29: a second object Button1"},
        {"missing property", Edited("    Width = 50\n    Height = 40\n", "    Width = 50\n"),
         "line 16: Button1 has no Height"},
        {"missing caption of the form", Edited("  Caption = 'Сдвигуша by Drovnik'\n", ""),
         "line 1: Small has no Caption"},
        {"bad number", Edited("Left = 266", "Left = 26x6"), "line 2: bad number '26x6' for Left"},
        {"a number too big", Edited("Top = 116", "Top = 99999999999"),
         "line 3: bad number for Top of Small"},
        {"a string for a number", Edited("ClientWidth = 200", "ClientWidth = '200'"),
         "line 8: bad number for ClientWidth of Small"},
        {"unknown property", Edited("TabOrder = 1", "TabOrdre = 1"),
         "line 35: unknown property TabOrdre of Button2 (TButton)"},
        {"property given twice", Edited("Top = 116", "Top = 116\n  Top = 117"),
         "line 4: Top of Small is given twice"},
        {"unsupported value", Edited("bsSingle", "bsDialog"),
         "line 5: unsupported value for BorderStyle of Small"},
        {"unsupported set member", Edited("biMinimize]", "biHelp]"),
         "line 4: unsupported biHelp in BorderIcons of Small"},
        {"positive font height", Edited("Font.Height = -24", "Font.Height = 24"),
         "line 22: Font.Height must be negative"},
        {"unsupported class", Edited("Button2: TButton", "Button2: TEdit"),
         "line 29: unsupported class TEdit of Button2"},
        {"another form's description", Edited("Small: TSmallForm", "Small: TForm2"),
         "line 1: the description is of class TForm2, not TSmallForm"},
        {"unterminated string", Edited("Caption = '2'", "Caption = '2"),
         "line 34: unterminated string"},
        {"missing end", kGood.substr(0, kGood.rfind("end")),
         "line 37: 'end' missing for object Small"},
        {"text after the end", kGood + "object Another: TSmallForm\n",
         "line 38: text after the last 'end'"},
        {"missing '='", Edited("Left = -5", "Left -5"), "line 30: expected '=' after Left"},
        {"a handler given as a string", Edited("OnCreate = FormCreate", "OnCreate = 'FormCreate'"),
         "line 15: OnCreate does not name a handler"},
        {"empty", "", "line 1: expected 'object'"},
    };
    for (const Row& row : rows) {
        CAPTURE(row.name);
        // The whole message is compared, so rewording an error or shifting its line number fails
        // the row.
        CHECK(BuildError(row.description) == row.error);
    }
}
