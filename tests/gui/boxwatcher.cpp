// Watches for the application's error box while a test presses the button,
// reads it and closes it, so the test can go on.
#include "tests/gui/boxwatcher.h"

#include <QAbstractButton>
#include <QApplication>

namespace nuvrel::test {

BoxWatcher::BoxWatcher(std::function<void(QMessageBox&)> while_up)
    : while_up_(std::move(while_up)) {
  connect(&timer_, &QTimer::timeout, this, &BoxWatcher::Poll);
  timer_.start(10);
}

void BoxWatcher::Poll() {
  auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
  if (box == nullptr || !box->isVisible()) return;
  SeenBox seen;
  seen.title = box->windowTitle();
  seen.text = box->text();
  seen.icon = box->icon();
  seen.buttons = box->standardButtons();
  seen.modality = box->windowModality();
  boxes_.push_back(seen);
  if (while_up_) while_up_(*box);
  if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
    ok->click();
  } else {
    box->reject();
  }
}

}  // namespace nuvrel::test
