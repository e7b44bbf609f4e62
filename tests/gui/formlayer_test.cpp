// The form layer on Qt: building a window from a description, the
// application title, and the error report with its full-stop rule.
#include <QCoreApplication>
#include <QEvent>
#include <QTest>
#include <functional>
#include <new>
#include <stdexcept>

#include "form/application.h"
#include "form/form.h"
#include "form/qt/widgets_qt.h"
#include "platform/exceptions.h"
#include "tests/gui/boxwatcher.h"
#include "tests/support/goodform.h"

namespace nuvrel {
namespace {

using test::kGoodForm;

// A form with the members and the handler that kGoodForm names. The constructor publishes them,
// Read checks a text against them and fills the pointers, and the tests then reach the Qt widgets
// through those pointers.
class TTestForm : public TForm {
 public:
  TTestForm() : TForm(nullptr) {
    // Publishing comes before any Read, which refuses names it does not know. The default
    // initialisers below have already run when this body starts, so the pointers are null until a
    // description fills them.
    Publish("Edit1", Edit1);
    Publish("Button1", Button1);
    Publish("Memo1", Memo1);
    Publish("Button1Click", &TTestForm::Button1Click);
  }
  // Takes the text from the test, where ReadForm looks for a compiled resource. The view covers
  // the byte array's own bytes and carries their length.
  void Read(const QByteArray& text) {
    ReadFormText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
                 "TTestForm", "TEST");
  }
  // Counts before it calls on_click, so a click whose on_click throws is counted as well.
  void Button1Click(TObject* sender) {
    ++clicks;
    last_sender = sender;
    if (on_click) on_click();
  }

  TEdit* Edit1 = nullptr;
  TButton* Button1 = nullptr;
  TMemo* Memo1 = nullptr;
  int clicks = 0;
  TObject* last_sender = nullptr;
  // Lets a test change what a click does without another form class. The handler tests it first,
  // since calling an empty std::function throws std::bad_function_call.
  std::function<void()> on_click;
};

QString Title() {
  return QString::fromStdU16String(Application->Title());
}

// ApplicationTitle with Qt's lower case, as the application object uses it.
QString TitleFor(const QString& path) {
  const Toolkit& toolkit = Application->GetToolkit();
  return QString::fromStdU16String(ApplicationTitle(
      path.toStdU16String(), [&](std::u16string_view text) { return toolkit.LowerCase(text); }));
}

// Throws from its event handler, to show what the application object does
// with an exception that escapes one.
class Thrower : public QObject {
 public:
  // Only QEvent::User throws. Other events go on to QObject, so those that Qt sends by itself are
  // handled as usual.
  bool event(QEvent* event) override {
    if (event->type() == QEvent::User) throw EReadError("Thrown from an event");
    return QObject::event(event);
  }
};

}  // namespace

// Qt Test runs the private slots as tests, and first calls a slot ending in _data to fill the rows
// for its namesake. The message boxes are modal and block their caller, so a test that provokes
// one creates a BoxWatcher beforehand: its timer fires inside the box's own event loop, records
// the box and clicks OK. As a Q_OBJECT class in a source file, this one needs the .moc include at
// the end.
class FormLayerTest : public QObject {
  Q_OBJECT

 private slots:
  // The title is what follows the last slash, cut at its first dot, with the first character kept
  // and the rest in lower case: /opt/NUVREL.EXE gives NUVREL, then Nuvrel. In .hidden the cut
  // falls at the start and leaves nothing. The last row needs lower case beyond ASCII.
  void applicationTitle_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");
    QTest::newRow("plain") << "/usr/bin/nuvrel"
                           << "nuvrel";
    QTest::newRow("capitals and extension") << "/opt/NUVREL.EXE"
                                            << "Nuvrel";
    QTest::newRow("cut at the first dot") << "/x/my.tool.v2"
                                          << "my";
    QTest::newRow("dots in folders do not count") << "/a/b.c/TOOL"
                                                  << "Tool";
    QTest::newRow("no folder") << "nuvrel"
                               << "nuvrel";
    QTest::newRow("first character kept as it is") << "/x/aBC"
                                                   << "abc";
    QTest::newRow("one character") << "/x/Q"
                                   << "Q";
    QTest::newRow("name starting with a dot") << "/x/.hidden"
                                              << "";
    QTest::newRow("non-ASCII") << u"/x/ÜNÏ.bin"_qs << u"Ünï"_qs;
  }
  void applicationTitle() {
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(TitleFor(path), title);
  }

  void titleIsTheWindowClassAndNoDisplayName() {
    // The expected title comes from the same function, so this shows that the application applies
    // it to its own executable's path. The rows above test the rule itself.
    QCOMPARE(Title(), TitleFor(QCoreApplication::applicationFilePath()));
    QCOMPARE(QCoreApplication::applicationName(), Title());
    QVERIFY(!QApplication::windowIcon().isNull());
  }

  // The error report on every kind of last character.
  void fullStopRule_data() {
    // The rows fit one comparison: a full stop is added when the last character comes after '.' in
    // code order. Space, '!', ')', ',', '-' and the line feed come before it and get none, while
    // '/', digits, ':', '?' and letters come after it, so "Why?" becomes "Why?.". An empty message
    // has no last character and stays empty.
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << QByteArray("Stream read error") << "Stream read error.";
    QTest::newRow("digit") << QByteArray("Code 5") << "Code 5.";
    QTest::newRow("full stop") << QByteArray("Done.") << "Done.";
    QTest::newRow("exclamation mark") << QByteArray("Stop!") << "Stop!";
    QTest::newRow("closing parenthesis") << QByteArray("(x)") << "(x)";
    QTest::newRow("comma") << QByteArray("a,") << "a,";
    QTest::newRow("hyphen") << QByteArray("a-") << "a-";
    QTest::newRow("space") << QByteArray("trailing ") << "trailing ";
    QTest::newRow("line break") << QByteArray("line\r\n") << "line\r\n";
    QTest::newRow("question mark") << QByteArray("Why?") << "Why?.";
    QTest::newRow("colon") << QByteArray("Reason:") << "Reason:.";
    QTest::newRow("slash") << QByteArray("a/") << "a/.";
    QTest::newRow("non-ASCII letter") << QByteArray("Ошибка") << u"Ошибка."_qs;
    QTest::newRow("empty") << QByteArray() << "";
  }
  void fullStopRule() {
    QFETCH(QByteArray, message);
    QFETCH(QString, shown);
    // Has to exist before HandleException, which comes back only once the box is closed; nothing
    // else here would close it.
    test::BoxWatcher watcher;
    Application->HandleException(EFOpenError(message.toStdString()));
    // QCOMPARE leaves the slot on a mismatch, so front() is not reached when no box was recorded.
    QCOMPARE(watcher.Boxes().size(), 1u);
    const test::SeenBox& box = watcher.Boxes().front();
    QCOMPARE(box.text, shown);
    QCOMPARE(box.title, Title());
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(box.modality, Qt::ApplicationModal);
  }

  void otherExceptionsInTheErrorReport() {
    test::BoxWatcher watcher;
    // Running out of memory is reported with a fixed text, while the runtime_error below shows its
    // own message. The full stop is added to both.
    Application->HandleException(std::bad_alloc());
    Application->HandleException(std::runtime_error("plain"));
    QCOMPARE(watcher.Boxes().size(), 2u);
    QCOMPARE(watcher.Boxes()[0].text, QString("Out of memory."));
    QCOMPARE(watcher.Boxes()[1].text, QString("plain."));
  }

  // An exception from any event handler, sent directly or through the loop,
  // reaches the error report, and handling goes on afterwards.
  void exceptionFromAnEventHandlerIsReported() {
    Thrower thrower;
    test::BoxWatcher watcher;
    // sendEvent leaves the event with its caller, so it can live on the stack. postEvent takes
    // ownership and deletes the event after delivery, which is why the second one is made with
    // new.
    QEvent sent(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &sent);
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    // The posted event is delivered only when events are processed, so this keeps processing them
    // until the second box has been recorded or the time runs out.
    QTRY_COMPARE(watcher.Boxes().size(), 2u);
    for (const test::SeenBox& box : watcher.Boxes()) {
      QCOMPARE(box.text, QString("Thrown from an event."));
      QCOMPARE(box.title, Title());
    }
  }

  void startupErrorBox() {
    test::BoxWatcher watcher;
    TApplication::ShowStartupError(EReadError("Resource TFORM1 not found"));
    QCOMPARE(watcher.Boxes().size(), 1u);
    QCOMPARE(watcher.Boxes()[0].title, QString("Application Error"));
    // Unlike the error report, this box puts the exception's class name and an empty line before
    // the message, and adds no full stop.
    QCOMPARE(watcher.Boxes()[0].text, QString("EReadError\n\nResource TFORM1 not found"));
    QCOMPARE(watcher.Boxes()[0].icon, QMessageBox::Critical);
  }

  void descriptionFillsMembersAndBindsHandlers() {
    TTestForm form;
    form.Read(kGoodForm);
    QWidget* window = QtWidget(form);
    QCOMPARE(form.Name(), std::string("Form1"));
    QCOMPARE(window->objectName(), QString("Form1"));
    QCOMPARE(window->windowTitle(), QString("It's a test"));
    QCOMPARE(window->size(), QSize(100, 50));
    // Stops the test on a null pointer before the lines below dereference it.
    QVERIFY(form.Edit1 != nullptr && form.Button1 != nullptr && form.Memo1 != nullptr);
    QLineEdit* edit = QtWidget(*form.Edit1);
    QPushButton* button = QtWidget(*form.Button1);
    QCOMPARE(edit->parentWidget(), window);
    QCOMPARE(edit->geometry(), QRect(4, 6, 40, 20));
    QCOMPARE(edit->text(), QString("a b"));
    QCOMPARE(form.Edit1->Text(), std::u16string(u"a b"));
    QCOMPARE(button->text(), QString("Go"));
    QCOMPARE(form.Memo1->Text(), std::string("one\r\ntwo"));

    // QPushButton::click runs the handler before it returns, so the counter can be read at once.
    button->click();
    QCOMPARE(form.clicks, 1);
    QCOMPARE(form.last_sender, static_cast<TObject*>(form.Button1));

    // A failing handler is reported, and the button works again after OK.
    form.on_click = [] { throw EWriteError(kStreamWriteError); };
    test::BoxWatcher watcher;
    button->click();
    QCOMPARE(watcher.Boxes().size(), 1u);
    QCOMPARE(watcher.Boxes()[0].text, QString("Stream write error."));
    form.on_click = nullptr;
    // This click goes through the form layer's button and not the Qt one, and must reach the same
    // handler. The total is 3 because the failing click was counted too.
    form.Button1->Click();
    QCOMPARE(form.clicks, 3);
  }

  void positionsScaleWithPixelsPerInch() {
    TTestForm form;
    QByteArray text = kGoodForm;
    // QByteArray::replace changes every match. The pattern runs on to 'It so that it fits the
    // form's Caption and not the button's.
    text.replace("  Caption = 'It", "  PixelsPerInch = 192\n  Caption = 'It");
    form.Read(text);
    QCOMPARE(QtWidget(form)->size(), QSize(50, 25));
    QCOMPARE(QtWidget(*form.Edit1)->geometry(), QRect(2, 3, 20, 10));
  }

  void descriptionFailures_data() {
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<QString>("message");
    // Each row is one edit of kGoodForm: the text to find, its replacement, and the message
    // without its common start.
    auto row = [](const char* name, const char* from, const char* to, const char* what) {
      QTest::newRow(name) << QByteArray(from) << QByteArray(to)
                          << QString("Error reading form TEST, ") + what;
    };
    // The whole description is the pattern here, so an empty text is left.
    row("empty", kGoodForm, "", "line 1: expected 'object'");
    row("no end", "end\nend\n", "end\n", "line 19: expected a property, 'object' or 'end'");
    row("text after the end", "end\nend\n", "end\nend\nend\n",
        "line 20: text after the last 'end'");
    row("other class", "Form1: TTestForm", "Form1: TOther",
        "line 1: the description is of class TOther, not TTestForm");
    row("unknown property", "Top = 6", "Tip = 6", "line 7: property Tip does not exist here");
    row("string where a number goes", "Top = 6", "Top = '6'", "line 7: invalid value for Top");
    row("number where a string goes", "Text = 'a b'", "Text = 5",
        "line 10: invalid value for Text");
    row("string not closed", "Text = 'a b'", "Text = 'a b",
        "line 10: string not closed on its line");
    row("number too large", "Top = 6", "Top = 99999999999", "line 7: number too large");
    row("negative size", "Width = 40", "Width = -40", "line 8: invalid value for Width");
    row("unknown class", "Edit1: TEdit", "Edit1: TFancyEdit", "line 5: class TFancyEdit not found");
    row("no such member", "Edit1: TEdit", "Edit9: TEdit", "line 5: Form1 has no member Edit9");
    row("member of another class", "Edit1: TEdit", "Edit1: TButton",
        "line 5: Edit1 is not of class TButton");
    row("no such handler", "OnClick = Button1Click", "OnClick = Button2Click",
        "line 14: no handler named Button2Click");
    row("member left out", "  object Memo1: TMemo\n    Lines = ('one' 'two')\n  end\n", "",
        "line 1: Form1.Memo1 is not in the description");
    row("member described twice", "  object Memo1", "  object Memo1: TMemo\n  end\n  object Memo1",
        "line 18: Memo1 is described twice");
    row("unknown style", "Caption = 'It''s a test'", "Font.Style = [fsWavy]",
        "line 2: invalid value for Font.Style");
    row("missing image", "Caption = 'It''s a test'", "Icon = 'NOSUCHICON'",
        "line 2: no image resource NOSUCHICON");
  }
  void descriptionFailures() {
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(QString, message);
    QByteArray text = kGoodForm;
    // Catches a row whose pattern is no longer in kGoodForm. The text would otherwise go in
    // unchanged and be accepted, which hides the real cause.
    QVERIFY(text.contains(from));
    text.replace(from, to);
    // Each row gets a fresh form, so no member filled by an earlier row is left over.
    TTestForm form;
    try {
      form.Read(text);
      QFAIL("the description was accepted");
    } catch (const EReadError& error) {
      QCOMPARE(QString::fromStdString(error.Message()), message);
    }
  }

  void compiledDescriptionMissing() {
    class TNoSuchForm : public TForm {
     public:
      // Reading inside the constructor means that a failure leaves no form behind: the exception
      // goes straight to the catch below.
      TNoSuchForm() : TForm(nullptr) { ReadForm("TNoSuchForm"); }
    };
    try {
      TNoSuchForm form;
      QFAIL("a missing description was accepted");
    } catch (const EReadError& error) {
      // The resource is looked up by the class name in capitals. With no text to read, the message
      // names no line.
      QCOMPARE(QString::fromStdString(error.Message()), QString("Resource TNOSUCHFORM not found"));
    }
  }
};

}  // namespace nuvrel

int main(int argc, char* argv[]) {
  // Comes first because the slots use Application and Qt widgets, and Qt needs its application
  // object before any widget is made.
  nuvrel::TApplication application(argc, argv);
  nuvrel::FormLayerTest test;
  // qExec returns the number of failed tests, so the exit status is zero only when none failed.
  return QTest::qExec(&test, argc, argv);
}

#include "formlayer_test.moc"
