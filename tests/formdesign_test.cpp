// The form description's reader and its checks, with no toolkit: malformed
// text, properties and values a class does not take, handlers that are not
// published, the UTF-16 strings, and the program's own main.form.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "form/formdesign.h"
#include "form/formreader.h"
#include "platform/exceptions.h"
#include "tests/support/goodform.h"

namespace nuvrel {
namespace {

using test::kGoodForm;

// A form class like the test window's: an edit, a button and a memo, and
// one handler.
PublishedNames TestNames() {
  // This is the class's side of the check, and it holds both ways: a description may only name
  // these members, each with this class, and each of them must be described. Leaving Memo1 out of
  // a text is therefore an error too.
  PublishedNames names;
  names.members = {{"Edit1", ControlClass::kEdit},
                   {"Button1", ControlClass::kButton},
                   {"Memo1", ControlClass::kMemo}};
  names.handlers = {"Button1Click"};
  return names;
}

// Answers whether an image resource exists, so Icon can be checked without loading one: 'MAINICON'
// is accepted and 'NOSUCHICON' is refused with "no image resource".
bool OnlyMainIcon(const std::string& name) {
  return name == "MAINICON";
}

// Runs both stages in one expression. ReadFormDescription parses the text and raises the grammar
// errors; DesignForm then checks the result against the class name, the published names and the
// icon test. Both are given "TEST" as the source, the name that the expected messages carry. A
// test that needs more members passes its own names.
FormDesign Design(const std::string& text, const PublishedNames& names = TestNames()) {
  return DesignForm(ReadFormDescription(text, "TEST"), "TTestForm", names, OnlyMainIcon, "TEST");
}

// The message Design fails with, or "accepted".
std::string Failure(const std::string& text) {
  try {
    // The design is dropped, as only the exception matters. Anything other than an EReadError is
    // not caught here and fails the calling test.
    Design(text);
  } catch (const EReadError& error) {
    return error.Message();
  }
  // Set against an expected error this is a plain mismatch, which is how a text accepted by
  // mistake fails its test.
  return "accepted";
}

// kGoodForm with its first `from` replaced by `to`.
std::string Edited(const std::string& from, const std::string& to) {
  std::string text = kGoodForm;
  const std::size_t at = text.find(from);
  // EXPECT and not ASSERT, because gtest's fatal assertions return without a value and do not
  // compile in a function that returns a string.
  EXPECT_NE(at, std::string::npos) << from;
  // Replacing at npos would throw std::out_of_range. Skipping it returns the text unchanged and
  // leaves the failure above to name the pattern that was not found.
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(FormDesign, GoodDescription) {
  const FormDesign design = Design(kGoodForm);
  EXPECT_EQ(design.name, "Form1");
  // A doubled quote inside a string stands for one quote, so 'It''s a test' comes out with a
  // single one.
  EXPECT_EQ(design.caption, u"It's a test");
  EXPECT_EQ(design.client_width, 100);
  EXPECT_EQ(design.client_height, 50);
  // What the description does not give stays unset in the design, so it can be told apart from a
  // value of zero.
  EXPECT_FALSE(design.left.has_value());
  EXPECT_FALSE(design.font.stated);
  // Two and not three, because the memo goes to design.memos; indexes into controls do not count
  // it. ASSERT ends the test here, before the indexing below could run past the end.
  ASSERT_EQ(design.controls.size(), 2u);
  const ControlDesign& edit = design.controls[0];
  EXPECT_EQ(edit.control_class, ControlClass::kEdit);
  EXPECT_EQ(edit.name, "Edit1");
  EXPECT_EQ(edit.left, 4);
  EXPECT_EQ(edit.top, 6);
  EXPECT_EQ(edit.width, 40);
  EXPECT_EQ(edit.height, 20);
  EXPECT_EQ(edit.text, u"a b");
  EXPECT_TRUE(edit.auto_select);
  const ControlDesign& button = design.controls[1];
  EXPECT_EQ(button.control_class, ControlClass::kButton);
  // A button's Caption and an edit's Text end up in the same field, although each class accepts
  // only its own property name.
  EXPECT_EQ(button.text, u"Go");
  EXPECT_EQ(button.on_click, "Button1Click");
  EXPECT_FALSE(button.width.has_value());  // the toolkit's natural size
  ASSERT_EQ(design.memos.size(), 1u);
  EXPECT_EQ(design.memos[0].name, "Memo1");
  // The strings of the list are joined with CR LF between them and none after the last.
  EXPECT_EQ(design.memos[0].text, "one\r\ntwo");
}

// Every failure names the source and the line it is on.
TEST(FormDesign, Failures) {
  struct Case {
    const char* name;
    std::string text;
    std::string message;  // after "Error reading form TEST, "
  };
  const std::vector<Case> cases = {
      // The grammar.
      {"empty", "", "line 1: expected 'object'"},
      {"no colon", Edited("Form1: TTestForm", "Form1 TTestForm"), "line 1: expected ':'"},
      {"no class", Edited("Form1: TTestForm", "Form1: 'TTestForm'"),
       "line 1: expected a class name"},
      {"no end", Edited("end\nend\n", "end\n"), "line 19: expected a property, 'object' or 'end'"},
      {"text after the end", Edited("end\nend\n", "end\nend\nend\n"),
       "line 20: text after the last 'end'"},
      {"no equals sign", Edited("Top = 6", "Top 6"), "line 7: expected '='"},
      {"no value", Edited("Top = 6", "Top = ?"), "line 7: expected a value"},
      {"letters after a number", Edited("Top = 6", "Top = 6px"), "line 7: expected a number"},
      {"minus sign alone", Edited("Top = 6", "Top = -x"), "line 7: expected a digit"},
      {"number too large", Edited("Top = 6", "Top = 2147483648"), "line 7: number too large"},
      {"string not closed", Edited("Text = 'a b'", "Text = 'a b"),
       "line 10: string not closed on its line"},
      {"string across lines", Edited("Text = 'a b'", "Text = 'a\nb'"),
       "line 10: string not closed on its line"},
      {"set not closed", Edited("Caption = 'Go'", "Font.Style = [fsBold"), "line 14: expected ','"},
      {"set of strings", Edited("Caption = 'Go'", "Font.Style = ['fsBold']"),
       "line 13: expected a set member"},
      {"number in a list", Edited("('one' 'two')", "('one' 2)"),
       "line 17: expected a string or ')'"},
      {"list not closed", Edited("('one' 'two')", "('one' 'two'"),
       "line 18: expected a string or ')'"},
      // The checks against the class.
      {"other class", Edited("Form1: TTestForm", "Form1: TOther"),
       "line 1: the description is of class TOther, not TTestForm"},
      {"unknown form property", Edited("ClientWidth", "ClientWide"),
       "line 3: property ClientWide does not exist here"},
      {"unknown control property", Edited("Top = 6", "Tip = 6"),
       "line 7: property Tip does not exist here"},
      {"button property on an edit", Edited("Text = 'a b'", "Caption = 'a b'"),
       "line 10: property Caption does not exist here"},
      {"edit property on a button", Edited("Caption = 'Go'", "Text = 'Go'"),
       "line 13: property Text does not exist here"},
      {"unknown font property", Edited("Top = 6", "Font.Size = 6"),
       "line 7: property Font.Size does not exist here"},
      {"unknown memo property", Edited("Lines =", "Text ="),
       "line 17: property Text does not exist here"},
      {"string where a number goes", Edited("Top = 6", "Top = '6'"),
       "line 7: invalid value for Top"},
      {"number where a string goes", Edited("Text = 'a b'", "Text = 5"),
       "line 10: invalid value for Text"},
      {"word where a list goes", Edited("('one' 'two')", "one"),
       "line 17: invalid value for Lines"},
      {"neither True nor False", Edited("Text = 'a b'", "AutoSelect = Yes"),
       "line 10: invalid value for AutoSelect"},
      {"negative size", Edited("Width = 40", "Width = -40"), "line 8: invalid value for Width"},
      {"size too large", Edited("Width = 40", "Width = 10001"), "line 8: invalid value for Width"},
      {"position too far", Edited("Top = 6", "Top = -10001"), "line 7: invalid value for Top"},
      {"negative tab order", Edited("Top = 6", "TabOrder = -1"),
       "line 7: invalid value for TabOrder"},
      {"unknown colour", Edited("ClientWidth = 100", "Color = clPink"),
       "line 3: invalid value for Color"},
      {"unknown border", Edited("ClientWidth = 100", "BorderStyle = bsDialog"),
       "line 3: invalid value for BorderStyle"},
      {"unknown style", Edited("ClientWidth = 100", "Font.Style = [fsWavy]"),
       "line 3: invalid value for Font.Style"},
      {"unknown charset", Edited("ClientWidth = 100", "Font.Charset = OEM_CHARSET"),
       "line 3: invalid value for Font.Charset"},
      {"font too tall", Edited("ClientWidth = 100", "Font.Height = -1001"),
       "line 3: invalid value for Font.Height"},
      {"pixels per inch too low", Edited("ClientWidth = 100", "PixelsPerInch = 23"),
       "line 3: PixelsPerInch out of range"},
      {"no text height", Edited("ClientWidth = 100", "TextHeight = 0"),
       "line 3: invalid value for TextHeight"},
      {"missing image", Edited("ClientWidth = 100", "Icon = 'NOSUCHICON'"),
       "line 3: no image resource NOSUCHICON"},
      {"unknown class", Edited("Edit1: TEdit", "Edit1: TFancyEdit"),
       "line 5: class TFancyEdit not found"},
      {"no such member", Edited("Edit1: TEdit", "Edit9: TEdit"),
       "line 5: Form1 has no member Edit9"},
      {"member of another class", Edited("Edit1: TEdit", "Edit1: TButton"),
       "line 5: Edit1 is not of class TButton"},
      {"control inside a control", Edited("    Text = 'a b'\n", "    object X: TEdit\n    end\n"),
       "line 10: controls hold no controls"},
      {"handler not published", Edited("OnClick = Button1Click", "OnClick = Button2Click"),
       "line 14: no handler named Button2Click"},
      {"handler given as a string", Edited("OnClick = Button1Click", "OnClick = 'Button1Click'"),
       "line 14: invalid value for OnClick"},
      {"member left out", Edited("  object Memo1: TMemo\n    Lines = ('one' 'two')\n  end\n", ""),
       "line 1: Form1.Memo1 is not in the description"},
      {"member described twice",
       Edited("  object Memo1", "  object Memo1: TMemo\n  end\n  object Memo1"),
       "line 18: Memo1 is described twice"},
      // Strings shown to the user must be UTF-8.
      {"caption not UTF-8", Edited("'It''s a test'", "'caf\xE9'"),
       "line 2: invalid value for Caption"},
      {"text not UTF-8", Edited("'a b'", "'\xC3'"), "line 10: invalid value for Text"},
      {"font name not UTF-8", Edited("ClientWidth = 100", "Font.Name = '\xFF'"),
       "line 3: invalid value for Font.Name"},
  };
  for (const Case& c : cases) {
    // The case's name is printed with a mismatch, since every case fails on this same line of the
    // test.
    EXPECT_EQ(Failure(c.text), "Error reading form TEST, " + c.message) << c.name;
  }
}

// Line numbers count LF-ended lines; CR, tabs and comments are blanks. The
// text is read whole before it is checked.
TEST(FormDesign, LinesCommentsAndCarriageReturns) {
  // Tip stands on the fourth LF-ended line, and neither the CRs nor the line holding only a
  // comment may shift that. Button1 and Memo1 are absent too, yet Tip is what gets reported: a
  // control's properties are checked before the form's members are found missing.
  const std::string text =
      "# a comment\r\n"
      "object Form1: TTestForm # another\r\n"
      "\tobject Edit1: TEdit\r\n"
      "\t\tTip = 1\r\n"
      "\tend\r\n"
      "end\r\n";
  EXPECT_EQ(Failure(text), "Error reading form TEST, line 4: property Tip does not exist here");
}

// Any cut of a good description is read without a crash and refused, with
// one of the reader's messages; this run under the sanitizers shows no read
// past the text.
TEST(FormDesign, EveryTruncationIsRefused) {
  const std::string text = kGoodForm;
  // The last "end" closes the form, so the description is complete three characters after this
  // position.
  const std::size_t last_end = text.rfind("end");
  // The sizes run from 0, the empty text, to one short of complete, where the text stops at "en".
  for (std::size_t size = 0; size < last_end + 3; ++size) {
    const std::string message = Failure(text.substr(0, size));
    // rfind from position 0 can only match at the very start, which makes this a prefix test. The
    // rest of the message depends on where the cut falls.
    EXPECT_EQ(message.rfind("Error reading form TEST, line ", 0), 0u) << size << ": " << message;
  }
  // Shows that the loop went right up to the boundary, and that no line break is needed after the
  // last 'end'.
  EXPECT_EQ(Failure(text.substr(0, last_end + 3)), "accepted");
}

// Sixteen levels are read, the seventeenth refused before it can exhaust the
// stack.
TEST(FormDesign, NestingIsBounded) {
  std::string text;
  for (int depth = 0; depth < 100; ++depth)
    text += "object A: TTestForm\n";
  EXPECT_EQ(Failure(text), "Error reading form TEST, line 17: objects nested too deep");
}

TEST(FormDesign, LengthsScaleWithPixelsPerInch) {
  // PixelsPerInch holds for the whole form wherever it stands in it.
  const FormDesign design = Design(Edited("  Caption",
                                          "  Left = -30\n  Font.Height = -11\n"
                                          "  PixelsPerInch = 192\n  Caption"));
  // Lengths are multiplied by 96 / PixelsPerInch, one half at 192. Left stands before
  // PixelsPerInch and goes from -30 to -15; ClientWidth stands after it and goes from 100 to 50.
  EXPECT_EQ(design.left, -15);
  EXPECT_EQ(design.client_width, 50);
  EXPECT_EQ(design.client_height, 25);
  // The sign of Font.Height is dropped, and half of 11, 5.5, comes out as 5.
  EXPECT_EQ(design.font.pixel_size, 5);
  // Controls follow the form's PixelsPerInch as well: 4 becomes 2, and the width of 40 becomes 20.
  EXPECT_EQ(design.controls[0].left, 2);
  EXPECT_EQ(design.controls[0].width, 20);
  // A font never scales below one pixel; Font.Height = 0 keeps the default.
  EXPECT_EQ(Design(Edited("  Caption", "  Font.Height = 1\n  PixelsPerInch = 960\n  Caption"))
                .font.pixel_size,
            1);
  const FormDesign zero = Design(Edited("  Caption", "  Font.Height = 0\n  Caption"));
  // A height of 0 still counts as a font property being given, so stated is true while the size
  // stays unset.
  EXPECT_TRUE(zero.font.stated);
  EXPECT_FALSE(zero.font.pixel_size.has_value());
}

TEST(FormDesign, FontAndFrame) {
  // The lines go in before the form's Caption, ahead of the first control, so they are properties
  // of the form.
  const FormDesign design = Design(Edited("  Caption",
                                          "  Font.Style = [fsItalic, fsStrikeOut]\n"
                                          "  Font.Color = clWhite\n"
                                          "  Color = clBtnFace\n"
                                          "  BorderStyle = bsToolWindow\n"
                                          "  Position = poScreenCenter\n"
                                          "  Icon = 'MAINICON'\n"
                                          "  Caption"));
  // The styles are optional as a whole: a set that is given decides all four flags, so bold and
  // underline are false here because the set leaves them out. ASSERT keeps the dereferences below
  // from touching an empty optional.
  ASSERT_TRUE(design.font.styles.has_value());
  EXPECT_FALSE(design.font.styles->bold);
  EXPECT_TRUE(design.font.styles->italic);
  EXPECT_FALSE(design.font.styles->underline);
  EXPECT_TRUE(design.font.styles->strike_out);
  EXPECT_EQ(design.font.colour, NamedColour::kWhite);
  EXPECT_EQ(design.colour, NamedColour::kBtnFace);
  EXPECT_TRUE(design.tool_window);
  EXPECT_TRUE(design.centre_on_screen);
  EXPECT_EQ(design.icon, "MAINICON");
  // An empty set clears every style.
  const FormDesign plain = Design(Edited("  Caption", "  Font.Style = []\n  Caption"));
  // The empty set still counts as given, unlike a font with no Font.Style at all.
  ASSERT_TRUE(plain.font.styles.has_value());
  EXPECT_FALSE(plain.font.styles->italic);
}

// By TabOrder; controls without one come last, ties in the description's
// order.
TEST(FormDesign, TabOrder) {
  // The two extra edits are published in this copy only. In TestNames they would make the other
  // texts fail, as those do not describe them.
  PublishedNames names = TestNames();
  names.members["Edit2"] = ControlClass::kEdit;
  names.members["Edit3"] = ControlClass::kEdit;
  std::string text = Edited("  object Memo1",
                            "  object Edit2: TEdit\n    TabOrder = 0\n  end\n"
                            "  object Edit3: TEdit\n    TabOrder = 0\n  end\n"
                            "  object Memo1");
  // Sixteen is the length of the searched text: four blanks and twelve characters. The first match
  // is Edit1's Text, so Edit1 trades it for a TabOrder of 1.
  text.replace(text.find("    Text = 'a b'"), 16, "    TabOrder = 1");
  const FormDesign design = Design(text, names);
  // Edit2 and Edit3 (0, in the description's order), Edit1 (1), Button1
  // (none).
  std::vector<std::string> order;
  // The entries are indexes into design.controls, which holds Edit1, Button1, Edit2 and Edit3 in
  // that order. The expected sequence is thus 2, 3, 0, 1.
  for (std::size_t index : design.tab_order)
    order.push_back(design.controls[index].name);
  EXPECT_EQ(order, (std::vector<std::string>{"Edit2", "Edit3", "Edit1", "Button1"}));
}

TEST(Utf16FromUtf8, Conversions) {
  struct Case {
    const char* name;
    std::string utf8;
    // Holds nullopt where the whole string is to be refused; no replacement character is put in
    // for the bad part. An empty input is valid and gives an empty string, so the two results must
    // stay distinct.
    std::optional<std::u16string> utf16;
  };
  // The limits are tested from both sides. ED 9F BF is U+D7FF and passes, while ED A0 80 would be
  // the surrogate U+D800; F4 8F BF BF is U+10FFFF and passes, while F4 90 80 80 would be U+110000.
  // The overlong rows spell a value in more bytes than it needs, as C0 80 does for U+0000. U+1F600
  // does not fit in one unit and becomes the pair D83D DE00.
  const std::vector<Case> cases = {
      {"ASCII", "Go", u"Go"},
      {"empty", "", u""},
      {"two bytes", "\xC3\xA9", u"\u00E9"},
      {"Cyrillic", "\xD0\xA1\xD0\xA2\xD0\x90\xD0\xA0\xD0\xA2", u"\u0421\u0422\u0410\u0420\u0422"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"last before the surrogates", "\xED\x9F\xBF", u"\uD7FF"},
      {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600"},
      {"highest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
      {"stray continuation byte", "a\x80", std::nullopt},
      {"lead byte at the end", "a\xC3", std::nullopt},
      {"three-byte form cut short", "\xE2\x82", std::nullopt},
      {"continuation missing", "\xC3(", std::nullopt},
      {"overlong two bytes", "\xC0\x80", std::nullopt},
      {"overlong three bytes", "\xE0\x80\xAF", std::nullopt},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", std::nullopt},
      {"encoded surrogate", "\xED\xA0\x80", std::nullopt},
      {"past U+10FFFF", "\xF4\x90\x80\x80", std::nullopt},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", std::nullopt},
      {"byte FF", "\xFF", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf16FromUtf8(c.utf8), c.utf16) << c.name;
  }
}

// The program's own window description, checked as the window will read it.
TEST(FormDesign, MainWindowDescription) {
  std::ifstream file(NUVREL_MAIN_FORM, std::ios::binary);
  // Without this stop an unopened file would read as empty text and fail with "expected 'object'",
  // hiding the cause.
  ASSERT_TRUE(file.good());
  std::stringstream text;
  text << file.rdbuf();
  PublishedNames names;
  // This list has to agree with main.form both ways: a control missing here is refused as no
  // member, and a name missing there as not in the description.
  names.members = {{"Edit1", ControlClass::kEdit},
                   {"Edit2", ControlClass::kEdit},
                   {"Button1", ControlClass::kButton},
                   {"Memo1", ControlClass::kMemo}};
  names.handlers = {"Button1Click"};
  const FormDesign design = DesignForm(ReadFormDescription(text.str(), "TFORM1"), "TForm1", names,
                                       OnlyMainIcon, "TFORM1");
  EXPECT_EQ(design.caption, u"Nuvrel Beta 0.2");
  EXPECT_EQ(design.client_width, 237);
  EXPECT_EQ(design.client_height, 78);
  EXPECT_TRUE(design.tool_window);
  EXPECT_TRUE(design.centre_on_screen);
  EXPECT_EQ(design.font.pixel_size, 11);
  ASSERT_EQ(design.controls.size(), 3u);
  EXPECT_EQ(design.controls[0].text, u"bitmap.bmp");
  EXPECT_EQ(design.controls[1].text, u"noname.txt");
  const ControlDesign& button = design.controls[2];
  EXPECT_EQ(button.text, u"\u0421\u0422\u0410\u0420\u0422");  // СТАРТ
  // The button carries a font of its own, 15 pixels against the form's 11.
  EXPECT_EQ(button.font.name, u"Comic Sans MS");
  EXPECT_EQ(button.font.pixel_size, 15);
  ASSERT_TRUE(button.font.styles.has_value());
  EXPECT_TRUE(button.font.styles->bold);
  EXPECT_EQ(button.on_click, "Button1Click");
  // The indexes stand for the two edits and the button. The memo is kept in memos and has no place
  // in this order.
  EXPECT_EQ(design.tab_order, (std::vector<std::size_t>{0, 1, 2}));
  ASSERT_EQ(design.memos.size(), 1u);
  EXPECT_EQ(design.memos[0].text, "Memo1");
}

}  // namespace
}  // namespace nuvrel
