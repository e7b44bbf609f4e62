// The main window: two boxes for the picture's and the clue file's names and
// the start button. Its layout, captions and default names are in main.form.
#pragma once

#include "form/form.h"
#include "platform/memo.h"

namespace nuvrel {

class TForm1 : public TForm {
 public:
  explicit TForm1(TObject* owner);

  TEdit* Edit1 = nullptr;
  TEdit* Edit2 = nullptr;
  TButton* Button1 = nullptr;
  TMemo* Memo1 = nullptr;
  // The start command; a failure leaves it as an exception for the error
  // report.
  void Button1Click(TObject* sender);
};

extern TForm1* Form1;

}  // namespace nuvrel
