// The form layer over a toolkit of the test's own: what a form hands the
// toolkit and when, and what the application object does with forms and
// failures, with no window system at all. A second backend must meet the
// same calls.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "form/application.h"
#include "form/form.h"
#include "form/toolkit.h"
#include "platform/exceptions.h"

namespace nuvrel {
namespace {

// Everything the toolkit was asked to do, in order.
struct Calls {
  // Only building, Show and Run leave an entry here. Close, the title, the icon and the error
  // boxes do not, so tests can compare the whole log exactly.
  std::vector<std::string> log;
  std::u16string title;
  std::string icon;
  FormDesign applied;
  std::vector<ControlDesign> made;
  std::vector<std::string> tab_order;
  struct Box {
    std::u16string caption;
    std::string text;
    // Compared by address only, never followed, so it may outlast the form it points to.
    const FormPeer* owner;
  };
  std::vector<Box> boxes;
};

class FakeEdit final : public EditPeer {
 public:
  FakeEdit(std::string name, std::u16string text) : name(std::move(name)), text_(std::move(text)) {}
  std::u16string Text() const override { return text_; }
  void SetText(std::u16string_view text) override { text_ = text; }
  // Cuts each UTF-16 unit to one char, which is right only for ASCII text such as the names used
  // here.
  std::string LocalText() const override { return std::string(text_.begin(), text_.end()); }
  const std::string name;

 private:
  std::u16string text_;
};

class FakeButton final : public ButtonPeer {
 public:
  FakeButton(std::string name, TButton& owner) : name(std::move(name)), owner_(owner) {}
  void Click() override {
    // A button without a handler ignores the click. Going through DispatchEvent is what turns an
    // exception from the handler into an error box instead of letting it leave Click.
    if (owner_.OnClick) DispatchEvent(owner_.OnClick, &owner_);
  }
  const std::string name;

 private:
  // A reference, so the TButton must live at least as long as its peer.
  TButton& owner_;
};

// Finds the fake behind the interface by dynamic_cast. A null pointer or a peer of another kind
// gives "?", which then shows up in the compared tab order.
std::string NameOf(const ControlPeer* peer) {
  if (auto* edit = dynamic_cast<const FakeEdit*>(peer)) return edit->name;
  if (auto* button = dynamic_cast<const FakeButton*>(peer)) return button->name;
  return "?";
}

class FakeForm final : public FormPeer {
 public:
  explicit FakeForm(Calls& calls) : calls_(calls) {}
  void Apply(const FormDesign& design) override {
    calls_.log.push_back("Apply " + design.name);
    calls_.applied = design;
  }
  std::unique_ptr<EditPeer> MakeEdit(TEdit& owner, const ControlDesign& design) override {
    calls_.log.push_back("MakeEdit " + design.name);
    calls_.made.push_back(design);
    // The control must already carry the design's AutoSelect when its peer is asked for; a form
    // that set it afterwards would fail here.
    EXPECT_EQ(owner.AutoSelect, design.auto_select);
    return std::make_unique<FakeEdit>(design.name, design.text.value_or(u""));
  }
  std::unique_ptr<ButtonPeer> MakeButton(TButton& owner, const ControlDesign& design) override {
    calls_.log.push_back("MakeButton " + design.name);
    calls_.made.push_back(design);
    return std::make_unique<FakeButton>(design.name, owner);
  }
  void SetTabOrder(const std::vector<ControlPeer*>& order) override {
    calls_.log.push_back("SetTabOrder");
    for (const ControlPeer* peer : order)
      calls_.tab_order.push_back(NameOf(peer));
  }
  void Show() override {
    calls_.log.push_back("Show");
    visible_ = true;
  }
  // Only hides the window. The peer lives on until its form is destroyed.
  void Close() override { visible_ = false; }
  bool Visible() const override { return visible_; }

 private:
  Calls& calls_;
  bool visible_ = false;
};

class FakeToolkit final : public Toolkit {
 public:
  FakeToolkit(Calls& calls, std::map<std::string, std::string> resources)
      : calls_(calls), resources_(std::move(resources)) {}
  // The upper-case name and the dot in the directory test how the title is derived: directory and
  // extension are dropped and all but the first letter is lowered, so TOOL.BIN gives "Tool".
  // Cutting at the first dot of the path would go wrong.
  std::u16string ExecutablePath() const override { return u"/opt/bin.d/TOOL.BIN"; }
  std::u16string LowerCase(std::u16string_view text) const override {
    std::u16string lower(text);
    // Lowers A to Z only, so 'T' becomes 't' and other characters pass unchanged. The arithmetic
    // is done in int, hence the cast back.
    for (char16_t& c : lower) {
      if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return lower;
  }
  void SetApplicationTitle(const std::u16string& title) override { calls_.title = title; }
  std::optional<std::string> Resource(const std::string& name) const override {
    // The match is exact, case included. The form asks for "TTestForm" and the key is "TTESTFORM",
    // so the name must be upper-cased before it gets here.
    auto found = resources_.find(name);
    if (found == resources_.end()) return std::nullopt;
    return found->second;
  }
  bool HasResource(const std::string& name) const override { return resources_.contains(name); }
  void SetApplicationIcon(const std::string& resource) override { calls_.icon = resource; }
  std::unique_ptr<FormPeer> MakeForm(TForm&) override {
    calls_.log.push_back("MakeForm");
    return std::make_unique<FakeForm>(calls_);
  }
  void Run() override {
    // There is no event loop: Run closes the main form, if there is one, and returns at once, so
    // TApplication::Run goes straight on to its clean-up.
    calls_.log.push_back("Run");
    // The user closes the main window.
    if (Application->MainForm() != nullptr) Application->MainForm()->Close();
  }
  void ShowErrorBox(const std::u16string& caption, const std::string& text,
                    const FormPeer* owner) override {
    calls_.boxes.push_back({caption, text, owner});
  }

 private:
  Calls& calls_;
  std::map<std::string, std::string> resources_;
};

const char kDescription[] =
    "object Form1: TTestForm\n"
    "  Caption = 'Test'\n"
    "  object Button1: TButton\n"
    "    TabOrder = 1\n"
    "    OnClick = Button1Click\n"
    "  end\n"
    "  object Edit1: TEdit\n"
    "    TabOrder = 0\n"
    "    Text = 'name.bmp'\n"
    "    AutoSelect = False\n"
    "  end\n"
    "  object Memo1: TMemo\n"
    "    Lines = ('Memo1')\n"
    "  end\n"
    "end\n";

class TTestForm : public TForm {
 public:
  explicit TTestForm(TObject* owner) : TForm(owner) {
    // Names must be published before ReadForm, which looks up the description's controls and its
    // OnClick handler among them.
    Publish("Edit1", Edit1);
    Publish("Button1", Button1);
    Publish("Memo1", Memo1);
    Publish("Button1Click", &TTestForm::Button1Click);
    ReadForm("TTestForm");
  }
  void Button1Click(TObject* sender) {
    last_sender = sender;
    if (fail) throw EWriteError(kStreamWriteError);
  }

  // These initializers run after the TForm constructor and before this class's constructor body.
  // ReadForm therefore has to be called from the body; pointers filled any earlier would be reset
  // to null.
  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TMemo* Memo1 = nullptr;
  TObject* last_sender = nullptr;
  bool fail = false;
};

class FormLayer : public testing::Test {
 protected:
  // Called by each test rather than from SetUp, because the resources must be chosen before the
  // application is made.
  void Start(std::map<std::string, std::string> resources = {{"TTESTFORM", kDescription},
                                                             {"MAINICON", ""}}) {
    application_ =
        std::make_unique<TApplication>(std::make_unique<FakeToolkit>(calls_, std::move(resources)));
  }
  void TearDown() override { application_.reset(); }

  // Declared before application_ and so destroyed after it, since the toolkit and the form peers
  // hold references to it.
  Calls calls_;
  std::unique_ptr<TApplication> application_;
};

TEST_F(FormLayer, TitleAndIcon) {
  Start();
  EXPECT_EQ(Application, application_.get());
  EXPECT_EQ(Application->Title(), u"Tool");
  EXPECT_EQ(calls_.title, u"Tool");
  EXPECT_EQ(calls_.icon, "MAINICON");
}

TEST_F(FormLayer, NoIconWithoutTheResource) {
  // The braces make an empty map; they do not select the default argument.
  Start({});
  EXPECT_EQ(calls_.icon, "");
}

// The description is checked whole, then the window gets its own
// properties before any control is made, and the tab order last.
TEST_F(FormLayer, FormHandsTheDesignToTheToolkit) {
  Start();
  TTestForm form(nullptr);
  // Memo1 has no entry, as a memo asks the toolkit for no peer.
  EXPECT_EQ(calls_.log, (std::vector<std::string>{"MakeForm", "Apply Form1", "MakeButton Button1",
                                                  "MakeEdit Edit1", "SetTabOrder"}));
  EXPECT_EQ(form.Name(), "Form1");
  EXPECT_EQ(calls_.applied.caption, u"Test");
  EXPECT_EQ(calls_.tab_order, (std::vector<std::string>{"Edit1", "Button1"}));
  ASSERT_NE(form.Edit1, nullptr);
  ASSERT_NE(form.Button1, nullptr);
  ASSERT_NE(form.Memo1, nullptr);
  EXPECT_EQ(form.Edit1->Name(), "Edit1");
  EXPECT_FALSE(form.Edit1->AutoSelect);
  EXPECT_EQ(form.Edit1->Text(), u"name.bmp");
  EXPECT_EQ(form.Edit1->LocalText(), "name.bmp");
  form.Edit1->SetText(u"other.bmp");
  EXPECT_EQ(form.Edit1->Text(), u"other.bmp");
  EXPECT_EQ(form.Memo1->Text(), "Memo1");

  form.Button1->Click();
  EXPECT_EQ(form.last_sender, static_cast<TObject*>(form.Button1));
  EXPECT_TRUE(calls_.boxes.empty());
}

// A description that fails anywhere makes no control: no half-built window.
TEST_F(FormLayer, FailingDescriptionMakesNoControl) {
  std::string text = kDescription;
  text.replace(text.find("('Memo1')"), 9, "5");
  Start({{"TTESTFORM", text}});
  try {
    TTestForm form(nullptr);
    FAIL() << "the description was accepted";
  } catch (const EReadError& error) {
    EXPECT_EQ(error.Message(), "Error reading form TTESTFORM, line 13: invalid value for Lines");
  }
  // The form's peer is made before the description is read, so this one entry remains, but nothing
  // was applied to it.
  EXPECT_EQ(calls_.log, std::vector<std::string>{"MakeForm"});
}

TEST_F(FormLayer, MissingDescription) {
  Start({});
  try {
    TTestForm form(nullptr);
    FAIL() << "a missing description was accepted";
  } catch (const EReadError& error) {
    EXPECT_EQ(error.Message(), "Resource TTESTFORM not found");
  }
}

// A failing handler goes to the error report, over the main window while it
// is shown, and the button works again afterwards.
TEST_F(FormLayer, FailingHandlerIsReported) {
  Start();
  TTestForm* form = nullptr;
  Application->CreateForm(form);
  form->fail = true;
  // Clicked once before Show and once after: the first box must have no owner, the second the
  // form's peer.
  form->Button1->Click();
  form->Show();
  form->Button1->Click();
  ASSERT_EQ(calls_.boxes.size(), 2u);
  for (const Calls::Box& box : calls_.boxes) {
    EXPECT_EQ(box.caption, u"Tool");
    EXPECT_EQ(box.text, "Stream write error.");
  }
  EXPECT_EQ(calls_.boxes[0].owner, nullptr);
  EXPECT_EQ(calls_.boxes[1].owner, form->Peer());
  form->fail = false;
  form->Button1->Click();
  EXPECT_EQ(calls_.boxes.size(), 2u);
}

TEST_F(FormLayer, ErrorReportTexts) {
  Start();
  Application->HandleException(std::bad_alloc());
  // The full stop is added even after other punctuation, so "Why?" is shown as "Why?.".
  Application->HandleException(EFOpenError("Why?"));
  // A startup error has its own caption and gives the class name, a blank line and the message,
  // with no full stop added.
  TApplication::ShowStartupError(EReadError("Resource TFORM1 not found"));
  ASSERT_EQ(calls_.boxes.size(), 3u);
  EXPECT_EQ(calls_.boxes[0].text, "Out of memory.");
  EXPECT_EQ(calls_.boxes[1].text, "Why?.");
  EXPECT_EQ(calls_.boxes[2].caption, u"Application Error");
  EXPECT_EQ(calls_.boxes[2].text, "EReadError\n\nResource TFORM1 not found");
}

// The first form made is the main window: Run shows it, runs the loop, then
// destroys every form and clears the variables CreateForm filled.
TEST_F(FormLayer, RunShowsTheMainFormAndDestroysTheForms) {
  Start();
  TTestForm* first = nullptr;
  TTestForm* second = nullptr;
  // Run writes null into these variables later, so they must still be alive when it is called.
  Application->CreateForm(first);
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), first);
  // Drops the entries from building the two forms, leaving only what Run causes.
  calls_.log.clear();
  Application->Run();
  // A single Show: the second form is made but not shown by Run.
  EXPECT_EQ(calls_.log, (std::vector<std::string>{"Show", "Run"}));
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST_F(FormLayer, ApplicationEndsWithItsObject) {
  Start();
  // TearDown resets the pointer again, which does nothing once it is empty.
  application_.reset();
  EXPECT_EQ(Application, nullptr);
  EXPECT_THROW(CurrentToolkit(), std::logic_error);
}

}  // namespace
}  // namespace nuvrel
