// The main window's class: its members, published to its description, and
// the start button's handler.
#include "ui/main.h"

#include "clues/press.h"

namespace nuvrel {

TForm1* Form1 = nullptr;

TForm1::TForm1(TObject* owner) : TForm(owner) {
  Publish("Edit1", Edit1);
  Publish("Edit2", Edit2);
  Publish("Button1", Button1);
  Publish("Memo1", Memo1);
  Publish("Button1Click", &TForm1::Button1Click);
  ReadForm("TForm1");
}

void TForm1::Button1Click(TObject* /*sender*/) {
  // File names on Linux are bytes, while the boxes hold Unicode text: each
  // name goes to the system in the local 8-bit encoding, the same bytes the
  // toolkit's own file classes would use for it.
  MemoSink memo(*Memo1);
  RunPress(Edit1->LocalText(), Edit2->LocalText(), memo);
}

}  // namespace nuvrel
