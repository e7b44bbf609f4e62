// The form: reading its description, checking it against the published
// members and building the window through the toolkit.
#include "form/form.h"

#include <cctype>

#include "form/application.h"
#include "form/formreader.h"
#include "platform/exceptions.h"

namespace nuvrel {

namespace {

// Turns a form's text description into controls held by the form. ReadForm finds the text,
// ReadFormText has it checked against the names recorded by Publish, and Build makes the controls
// through the window's peer and writes their addresses into the published members. Publishing must
// come first, because a description naming an unpublished member or handler is refused.
template <class Field>
ControlClass ClassOf(const Field& field) {
  if (std::holds_alternative<TEdit**>(field)) return ControlClass::kEdit;
  if (std::holds_alternative<TButton**>(field)) return ControlClass::kButton;
  return ControlClass::kMemo;
}

}  // namespace

// Needs the application object to exist already, since the window's peer comes from its toolkit.
TForm::TForm(TObject* owner) : owner_(owner), peer_(CurrentToolkit().MakeForm(*this)) {}

TForm::~TForm() = default;

void TForm::ReadForm(const std::string& class_name) {
  std::string resource = class_name;
  // The cast keeps bytes above 127 from reaching toupper as negative values, which it does not
  // accept.
  for (char& c : resource)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::optional<std::string> text = CurrentToolkit().Resource(resource);
  if (!text) throw EReadError("Resource " + resource + " not found");
  ReadFormText(*text, class_name, resource);
}

void TForm::ReadFormText(std::string_view text, const std::string& class_name,
                         const std::string& source_name) {
  PublishedNames published;
  for (const auto& [name, field] : fields_) {
    published.members[name] = ClassOf(field);
  }
  for (const auto& [name, method] : methods_)
    published.handlers.insert(name);
  const Toolkit& toolkit = CurrentToolkit();
  const FormDesign design = DesignForm(
      ReadFormDescription(text, source_name), class_name, published,
      [&toolkit](const std::string& name) { return toolkit.HasResource(name); }, source_name);
  Build(design);
}

// The design is checked whole before this runs, so building cannot fail on
// the description; only the toolkit can fail, by throwing.
void TForm::Build(const FormDesign& design) {
  name_ = design.name;
  peer_->Apply(design);
  std::vector<ControlPeer*> peers;
  for (const ControlDesign& control : design.controls) {
    // Neither at() nor std::get can throw here: DesignForm has matched each name and class to a
    // published member.
    const Field& field = fields_.at(control.name);
    if (control.control_class == ControlClass::kEdit) {
      std::unique_ptr<TEdit> edit(new TEdit(control.name));
      edit->AutoSelect = control.auto_select;
      // The peer is set before the member receives the pointer, because TEdit's text methods
      // dereference it unchecked.
      edit->peer_ = peer_->MakeEdit(*edit, control);
      *std::get<TEdit**>(field) = edit.get();
      controls_.push_back(std::move(edit));
    } else {
      std::unique_ptr<TButton> button(new TButton(control.name));
      if (!control.on_click.empty()) button->OnClick = methods_.at(control.on_click);
      button->peer_ = peer_->MakeButton(*button, control);
      *std::get<TButton**>(field) = button.get();
      controls_.push_back(std::move(button));
    }
    // Grows in step with design.controls, so an index into one fits the other; memos have no peer
    // and stay out.
    peers.push_back(controls_.back()->Peer());
  }
  for (const MemoDesign& memo_design : design.memos) {
    auto memo = std::make_unique<TMemo>();
    memo->SetText(memo_design.text);
    *std::get<TMemo**>(fields_.at(memo_design.name)) = memo.get();
    memos_.push_back(std::move(memo));
  }
  std::vector<ControlPeer*> tab_order;
  // Each entry is a control's index, not its rank: TabOrder values 2, 0, 1 arrive as 1, 2, 0,
  // putting the second control first.
  for (std::size_t index : design.tab_order)
    tab_order.push_back(peers[index]);
  peer_->SetTabOrder(tab_order);
}

}  // namespace nuvrel
