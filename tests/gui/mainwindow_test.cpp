// The main window as the user meets it: its layout, focus and keys, a press
// of the start button, and the error box of a failing press.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <memory>
#include <string>
#include <vector>

#include "form/application.h"
#include "form/qt/widgets_qt.h"
#include "tests/gui/boxwatcher.h"
#include "ui/main.h"

namespace nuvrel {
namespace {

// Drives a real TForm1 through Qt Test and judges a press by what it leaves behind: the clue file
// on disk, the text of Memo1 and the boxes a BoxWatcher records. init makes the form in an empty
// temporary folder that is the current one, so the relative names in Edit1 and Edit2 land there;
// cleanup undoes this in reverse. Bmp24 builds pictures in memory, little-endian through Append16
// and Append32; WriteFile puts them in the folder and ReadFile fetches the clues. main constructs
// the TApplication before the tests, since widgets need it.
void Append16(QByteArray& out, quint16 value) {
  out.append(static_cast<char>(value & 0xFF)).append(static_cast<char>(value >> 8));
}
// The low half goes first, so 54 comes out as the hex bytes 36 00 00 00.
void Append32(QByteArray& out, quint32 value) {
  Append16(out, static_cast<quint16>(value & 0xFFFF));
  Append16(out, static_cast<quint16>(value >> 16));
}

// An uncompressed 24-bit BMP, stored bottom-up as usual. Rows are given from
// the top, 'X' for a black pixel and '.' for a white one.
QByteArray Bmp24(const std::vector<std::string>& rows) {
  const quint32 height = static_cast<quint32>(rows.size());
  const quint32 width = rows.empty() ? 0 : static_cast<quint32>(rows.front().size());
  // Rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and a stride of 12, 2 pixels
  // take 6 and a stride of 8. The width comes from the first row alone, so the others must be as
  // long.
  const quint32 stride = (width * 3 + 3) / 4 * 4;
  QByteArray out = "BM";
  // The pixels start after a 14-byte file header and a 40-byte picture header, hence 54. A 3 x 2
  // picture makes 54 + 12 * 2 = 78 bytes.
  Append32(out, 54 + stride * height);
  Append32(out, 0);
  Append32(out, 54);
  Append32(out, 40);
  Append32(out, width);
  // A positive height says that the bottom row comes first, which the reverse loop below has to
  // match.
  Append32(out, height);
  Append16(out, 1);
  Append16(out, 24);
  Append32(out, 0);
  Append32(out, stride * height);
  Append32(out, 2835);
  Append32(out, 2835);
  Append32(out, 0);
  Append32(out, 0);
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    QByteArray line;
    for (char pixel : *row)
      line.append(3, pixel == 'X' ? '\0' : '\xFF');
    line.append(static_cast<qsizetype>(stride - width * 3), '\0');
    out += line;
  }
  return out;
}

// A failed check here returns from this helper only: the test is marked as failed, but its
// remaining lines still run. The file is closed on return, so a press that follows sees all the
// bytes.
void WriteFile(const QString& name, const QByteArray& bytes) {
  QFile file(name);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// The Qt widgets behind the window's controls.
QLineEdit* Widget(TEdit* edit) {
  return QtWidget(*edit);
}
QPushButton* Widget(TButton* button) {
  return QtWidget(*button);
}

// The marker keeps a missing file apart from an empty one in a failed comparison.
QByteArray ReadFile(const QString& name) {
  QFile file(name);
  if (!file.open(QIODevice::ReadOnly)) return "<missing>";
  return file.readAll();
}

}  // namespace

// Qt Test runs the private slots as tests, with init and cleanup around each data row too; a slot
// ending in _data supplies the rows. Helpers stay outside the slots section so that they are not
// run as tests.
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Every test gets a fresh window, shown and active, and a fresh empty
  // folder as the current one.
  void init() {
    previous_dir_ = QDir::currentPath();
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    QVERIFY(QDir::setCurrent(folder_->path()));
    form_ = std::make_unique<TForm1>(nullptr);
    form_->Show();
    // Focus and key tests depend on this wait: QApplication::focusWidget() is null while no window
    // of the program is active.
    QVERIFY(QTest::qWaitForWindowActive(Window()));
  }
  void cleanup() {
    // The form goes first, then the current folder is left before it is deleted, as some systems
    // refuse to remove a folder in use. The reset does nothing when a test has already destroyed
    // the form.
    form_.reset();
    QDir::setCurrent(previous_dir_);
    folder_.reset();
  }

  void windowLooksAsDescribed() {
    QCOMPARE(Window()->windowTitle(), QString("Nuvrel Beta 0.2"));
    QCOMPARE(Window()->size(), QSize(237, 78));
    QCOMPARE(Window()->minimumSize(), QSize(237, 78));
    QCOMPARE(Window()->maximumSize(), QSize(237, 78));
    QVERIFY(!Window()->windowIcon().isNull());
    QVERIFY(Window()->autoFillBackground());
    QCOMPARE(Window()->palette().color(QPalette::Window),
             Window()->palette().color(QPalette::Button));

    // This is the family asked for, not the one the system substitutes, so the check holds where
    // the font is not installed.
    QCOMPARE(Window()->font().families().value(0), QString("MS Sans Serif"));
    QCOMPARE(Window()->font().pixelSize(), 11);
    QVERIFY(!Window()->font().bold());
    QCOMPARE(Widget(form_->Edit1)->font().pixelSize(), 11);
    QCOMPARE(Widget(form_->Button1)->font().families().value(0), QString("Comic Sans MS"));
    QCOMPARE(Widget(form_->Button1)->font().pixelSize(), 15);
    QVERIFY(Widget(form_->Button1)->font().bold());

    QCOMPARE(Widget(form_->Edit1)->text(), QString("bitmap.bmp"));
    QCOMPARE(Widget(form_->Edit2)->text(), QString("noname.txt"));
    QCOMPARE(Widget(form_->Button1)->text(), u"СТАРТ"_qs);
    QCOMPARE(form_->Memo1->Text(), std::string("Memo1"));
    // In a dialog, a default or auto-default button would take Enter pressed in a box; the Enter
    // rows of keys_data rely on this one not doing so.
    QVERIFY(!Widget(form_->Button1)->isDefault());
    QVERIFY(!Widget(form_->Button1)->autoDefault());
  }

  // A fixed frame with a close button only, yet an ordinary window (not a
  // tool window), so that it keeps its taskbar entry.
  void windowFlags() {
    const Qt::WindowFlags flags = Window()->windowFlags();
    // The whole type is compared because Qt::Dialog and Qt::Tool contain the Qt::Window bit, so
    // testing that bit alone would let them through.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Window);
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  }

  void controlPlaces_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::newRow("Edit1") << "Edit1" << QRect(8, 8, 153, 21);
    QTest::newRow("Edit2") << "Edit2" << QRect(8, 48, 153, 21);
    QTest::newRow("Button1") << "Button1" << QRect(168, 16, 65, 49);
  }
  void controlPlaces() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    // The lookup goes by object name, so the controls must carry their names as Qt object names.
    auto* control = Window()->findChild<QWidget*>(name);
    QVERIFY(control != nullptr);
    QCOMPARE(control->geometry(), rect);
    QVERIFY(control->isVisible());
  }

  void centredOnThePrimaryScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const QRect frame = Window()->frameGeometry();
    // One pixel is allowed for rounding: on a screen 1920 wide a frame of 237 fits the middle at
    // 841 or 842, with centres 959 and 960 against the screen's 959.
    QVERIFY2(qAbs(frame.center().x() - screen.center().x()) <= 1, "not centred across");
    QVERIFY2(qAbs(frame.center().y() - screen.center().y()) <= 1, "not centred down");
  }

  void startsInTheFirstBoxWithItsTextSelected() {
    QCOMPARE(QApplication::focusWidget(), Widget(form_->Edit1));
    QCOMPARE(Widget(form_->Edit1)->selectedText(), QString("bitmap.bmp"));
  }

  void tabGoesRoundTheControls() {
    struct Step {
      bool back;
      QWidget* expected;
    };
    // Each key goes to whatever has the focus, so the steps form one walk from Edit1: forward
    // through all three controls and back again.
    const std::vector<Step> steps = {
        {false, Widget(form_->Edit2)}, {false, Widget(form_->Button1)},
        {false, Widget(form_->Edit1)}, {true, Widget(form_->Button1)},
        {true, Widget(form_->Edit2)},  {true, Widget(form_->Edit1)},
    };
    for (const Step& step : steps) {
      QTest::keyClick(QApplication::focusWidget(), step.back ? Qt::Key_Backtab : Qt::Key_Tab,
                      step.back ? Qt::ShiftModifier : Qt::NoModifier);
      QCOMPARE(QApplication::focusWidget(), step.expected);
      // The cast gives null for the button, so the selection is checked only where Tab lands in a
      // box.
      if (auto* edit = qobject_cast<QLineEdit*>(step.expected)) {
        QCOMPARE(edit->selectedText(), edit->text());
      }
    }
  }

  void clickIntoABoxDoesNotSelectIt() {
    QTest::mouseClick(Widget(form_->Edit2), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(QApplication::focusWidget(), Widget(form_->Edit2));
    QVERIFY(!Widget(form_->Edit2)->hasSelectedText());
  }

  // Which keys start the command, with a good picture in place: the clue
  // file appears only when one did.
  void keys_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("starts");
    QTest::newRow("Enter in the first box") << "Edit1" << int(Qt::Key_Return) << false;
    QTest::newRow("keypad Enter in the first box") << "Edit1" << int(Qt::Key_Enter) << false;
    QTest::newRow("Enter in the second box") << "Edit2" << int(Qt::Key_Return) << false;
    QTest::newRow("Esc in a box") << "Edit1" << int(Qt::Key_Escape) << false;
    QTest::newRow("Esc on the button") << "Button1" << int(Qt::Key_Escape) << false;
    QTest::newRow("Space on the button") << "Button1" << int(Qt::Key_Space) << true;
    QTest::newRow("Enter on the button") << "Button1" << int(Qt::Key_Return) << true;
    QTest::newRow("keypad Enter on the button") << "Button1" << int(Qt::Key_Enter) << true;
  }
  void keys() {
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(bool, starts);
    WriteFile("bitmap.bmp", Bmp24({"X."}));
    auto* widget = Window()->findChild<QWidget*>(control);
    widget->setFocus(Qt::OtherFocusReason);
    QCOMPARE(QApplication::focusWidget(), widget);
    // The watcher must exist before the key is sent, since a modal box would hold up keyClick
    // until it is closed.
    test::BoxWatcher watcher;
    QTest::keyClick(widget, static_cast<Qt::Key>(key));
    // There is no wait here, so a key that starts the command must have it finished by the time
    // keyClick returns.
    QCOMPARE(QFile::exists("noname.txt"), starts);
    QCOMPARE(watcher.Boxes().size(), 0u);
    QVERIFY(Window()->isVisible());
  }

  void mouseClickStartsTheCommand() {
    // An empty file counts as a picture of 0 x 0, not as an error, so the clues are just the size
    // line.
    WriteFile("bitmap.bmp", QByteArray());
    QTest::mouseClick(Widget(form_->Button1), Qt::LeftButton);
    QCOMPARE(ReadFile("noname.txt"), QByteArray("0 0\r\n"));
  }

  void pressWithTheDefaultNames_data() {
    QTest::addColumn<QByteArray>("picture");
    QTest::addColumn<QByteArray>("clues");
    QTest::newRow("empty file") << QByteArray() << QByteArray("0 0\r\n");
    // After the size come the columns from the left, then the rows from the top, with a space
    // after each length. The columns of X.X over XX. hold 2, 1 and 1; the rows hold 1 1 and 2.
    QTest::newRow("3 x 2 picture")
        << Bmp24({"X.X", "XX."}) << QByteArray("3 2\r\n2 \r\n1 \r\n1 \r\n1 1 \r\n2 \r\n");
  }
  void pressWithTheDefaultNames() {
    QFETCH(QByteArray, picture);
    QFETCH(QByteArray, clues);
    WriteFile("bitmap.bmp", picture);
    // If the press wrote over the old file without cutting it short, the leftover letters would
    // show in the comparison.
    WriteFile("noname.txt", QByteArray(100, 'o'));  // longer than the new text
    test::BoxWatcher watcher;
    Widget(form_->Button1)->click();
    QCOMPARE(watcher.Boxes().size(), 0u);
    QCOMPARE(ReadFile(QDir(folder_->path()).filePath("noname.txt")), clues);
    QCOMPARE(QByteArray::fromStdString(form_->Memo1->Text()), clues);
  }

  // A press without the picture: the error box, with the window blocked while
  // it is up; after OK both boxes keep their texts and a mended press works.
  void failingPressThenMendedPress() {
    bool click_blocked = false;
    // The callback clicks the button again while the first box is up. If that click got through,
    // the picture would still be missing and a second box would raise the count to 2. The outer
    // test on the count keeps such a second box from clicking again without end.
    test::BoxWatcher watcher([&](QMessageBox&) {
      if (watcher.Boxes().size() == 1) {
        ClickButtonAsTheUser();
        click_blocked = watcher.Boxes().size() == 1;
      }
    });
    Widget(form_->Edit2)->setText("clues.txt");
    ClickButtonAsTheUser();

    QCOMPARE(watcher.Boxes().size(), 1u);
    const test::SeenBox& box = watcher.Boxes().front();
    QCOMPARE(box.text, "Cannot open file \"" + QDir::currentPath() +
                           "/bitmap.bmp\". No such file or directory.");
    QCOMPARE(box.title, QString::fromStdU16String(Application->Title()));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QVERIFY2(click_blocked, "the window took a click while the error box was up");

    QVERIFY(Window()->isVisible());
    QCOMPARE(Widget(form_->Edit1)->text(), QString("bitmap.bmp"));
    QCOMPARE(Widget(form_->Edit2)->text(), QString("clues.txt"));
    QVERIFY(!QFile::exists("clues.txt"));
    QCOMPARE(form_->Memo1->Text(), std::string("Memo1"));

    WriteFile("picture.bmp", QByteArray());
    Widget(form_->Edit1)->setText("picture.bmp");
    ClickButtonAsTheUser();
    // The watcher counts over the whole test, so a count still at 1 means the mended press raised
    // no box.
    QCOMPARE(watcher.Boxes().size(), 1u);
    QCOMPARE(ReadFile("clues.txt"), QByteArray("0 0\r\n"));
  }

  // The names go to the system as the bytes of their local 8-bit form.
  void nonAsciiNames() {
    WriteFile(u"картинка.bmp"_qs, QByteArray());
    Widget(form_->Edit1)->setText(u"картинка.bmp"_qs);
    Widget(form_->Edit2)->setText(u"ключи.txt"_qs);
    test::BoxWatcher watcher;
    Widget(form_->Button1)->click();
    QCOMPARE(watcher.Boxes().size(), 0u);
    QCOMPARE(ReadFile(u"ключи.txt"_qs), QByteArray("0 0\r\n"));
  }

  // Start-up as the program does it: the first form made is the main window,
  // and closing it ends the loop and destroys the form.
  void closingTheMainWindowEndsTheRun() {
    // The form from init goes first, so that the one made by CreateForm is the only one during the
    // run.
    form_.reset();
    Application->Initialize();
    Application->CreateForm(Form1);
    QVERIFY(Form1 != nullptr);
    QCOMPARE(Application->MainForm(), static_cast<TForm*>(Form1));
    // QPointer turns null when the widget is destroyed, so it can be asked after Run without
    // touching freed memory.
    QPointer<QWidget> window = QtWidget(*Form1);
    bool was_visible = false;
    // The timer is set before Run, which blocks until the window closes, and fires only once the
    // loop is running. Nothing here calls Show, so start-up itself has to make the window visible.
    QTimer::singleShot(50, [&] {
      was_visible = window && window->isVisible();
      if (window) window->close();
    });
    Application->Run();
    QVERIFY(was_visible);
    QVERIFY(window.isNull());
    QVERIFY(Form1 == nullptr);
    QVERIFY(Application->MainForm() == nullptr);
  }

 private:
  // Needs a live form_, so it must not be called once a test has reset it.
  QWidget* Window() const { return QtWidget(*form_); }

  // A click through the window system, as a user's: it passes Qt's check for
  // a window blocked by a modal box, which a click sent to the widget skips.
  void ClickButtonAsTheUser() {
    // The window handle takes window coordinates: the button at (168, 16), 65 x 49 in size, has
    // its own centre at (32, 24), which gives (200, 40).
    const QPoint centre =
        Widget(form_->Button1)->mapTo(Window(), Widget(form_->Button1)->rect().center());
    QTest::mouseClick(Window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, centre);
  }

  QString previous_dir_;
  std::unique_ptr<QTemporaryDir> folder_;
  // Declared last and so destroyed first, before the folder its files are in.
  std::unique_ptr<TForm1> form_;
};

}  // namespace nuvrel

int main(int argc, char* argv[]) {
  nuvrel::TApplication application(argc, argv);
  nuvrel::MainWindowTest test;
  // The result is the number of failed tests, so the exit code is zero only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "mainwindow_test.moc"
