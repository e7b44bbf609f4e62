// Watches for the application's modal message box while a test drives the
// window: records what each box shows and closes it with its OK button, so a
// test can go on past QMessageBox::exec.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace nuvrel::test {

struct SeenBox {
  QString title;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  QMessageBox::StandardButtons buttons;
  Qt::WindowModality modality = Qt::NonModal;
};

class BoxWatcher : public QObject {
 public:
  // while_up runs while each box is still up, before OK is clicked.
  explicit BoxWatcher(std::function<void(QMessageBox&)> while_up = {});
  const std::vector<SeenBox>& Boxes() const { return boxes_; }

 private:
  void Poll();

  QTimer timer_;
  std::function<void(QMessageBox&)> while_up_;
  std::vector<SeenBox> boxes_;
};

}  // namespace nuvrel::test
