// The form's window and its controls as Qt widgets: a checked form design
// applied to them, and the keys, clicks and focus Qt's defaults handle
// otherwise than the form layer promises.
#include <QApplication>
#include <QFocusEvent>
#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPointer>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <vector>

#include "form/application.h"
#include "form/qt/widgets_qt.h"

namespace nuvrel {

namespace {

QString ToQString(std::u16string_view text) {
  return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

// The named colours, the first three taken from the desktop's palette so
// that the window follows its colour scheme.
QColor Colour(NamedColour name, const QPalette& palette) {
  switch (name) {
    case NamedColour::kBtnFace:
      return palette.color(QPalette::Button);
    case NamedColour::kWindow:
      return palette.color(QPalette::Base);
    case NamedColour::kWindowText:
      return palette.color(QPalette::WindowText);
    case NamedColour::kBlack:
      return Qt::black;
    case NamedColour::kWhite:
      return Qt::white;
  }
  return Qt::black;
}

// A face the desktop lacks is replaced by its nearest one when the text is
// drawn.
void ApplyFont(QWidget& widget, const FontDesign& design) {
  if (!design.stated) return;
  QFont font = widget.font();
  if (design.name) {
    // Qt tries the families in order. Without the second, a missing face is
    // replaced by whatever the font configuration aliases it to, which for
    // some faces is an unrelated script or serif face; the desktop's own
    // interface face is the nearer choice.
    font.setFamilies({ToQString(*design.name), QFontInfo(QApplication::font()).family()});
  }
  if (design.pixel_size) font.setPixelSize(*design.pixel_size);
  if (design.styles) {
    font.setBold(design.styles->bold);
    font.setItalic(design.styles->italic);
    font.setUnderline(design.styles->underline);
    font.setStrikeOut(design.styles->strike_out);
  }
  if (design.colour) {
    QPalette palette = widget.palette();
    const QColor colour = Colour(*design.colour, palette);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
      palette.setColor(role, colour);
    }
    widget.setPalette(palette);
  }
  widget.setFont(font);
}

// The natural size is taken before the design's font and text are applied,
// so that a control without Width or Height is the toolkit's usual size.
void Place(QWidget& widget, const ControlDesign& design, QSize natural) {
  widget.setGeometry(design.left, design.top, design.width.value_or(natural.width()),
                     design.height.value_or(natural.height()));
}

// ---- Controls ----

// AutoSelect: entering the box from the keyboard selects its text.
class QtEdit : public QLineEdit {
 public:
  QtEdit(TEdit& owner, QWidget* parent) : QLineEdit(parent), owner_(owner) {}
  const TEdit& Owner() const { return owner_; }

 protected:
  void focusInEvent(QFocusEvent* event) override {
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
      case Qt::TabFocusReason:
      case Qt::BacktabFocusReason:
      case Qt::ShortcutFocusReason:
      case Qt::OtherFocusReason:
        if (owner_.AutoSelect) selectAll();
        break;
      default:
        break;
    }
  }

 private:
  TEdit& owner_;
};

// Qt's buttons outside dialogs answer only Space, so Enter is handled here;
// autoDefault is off, so Enter in a box presses nothing.
class QtButton : public QPushButton {
 public:
  QtButton(TButton& owner, QWidget* parent) : QPushButton(parent) {
    setAutoDefault(false);
    // The handler runs inside DispatchEvent, so its failure is reported there
    // and never unwinds through Qt's signal code.
    connect(this, &QAbstractButton::clicked, this, [&owner] {
      if (owner.OnClick) DispatchEvent(owner.OnClick, &owner);
    });
  }

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    if (enter && plain) {
      if (!event->isAutoRepeat()) click();
      event->accept();
      return;
    }
    QPushButton::keyPressEvent(event);
  }
};

class QtEditPeer final : public EditPeer {
 public:
  explicit QtEditPeer(QtEdit* widget) : widget_(widget) {}
  ~QtEditPeer() override { delete widget_.data(); }
  std::u16string Text() const override { return widget_->text().toStdU16String(); }
  void SetText(std::u16string_view text) override { widget_->setText(ToQString(text)); }
  std::string LocalText() const override { return widget_->text().toLocal8Bit().toStdString(); }
  QtEdit* Widget() const { return widget_; }

 private:
  QPointer<QtEdit> widget_;
};

class QtButtonPeer final : public ButtonPeer {
 public:
  explicit QtButtonPeer(QtButton* widget) : widget_(widget) {}
  ~QtButtonPeer() override { delete widget_.data(); }
  void Click() override { widget_->click(); }
  QtButton* Widget() const { return widget_; }

 private:
  QPointer<QtButton> widget_;
};

QWidget* WidgetOf(ControlPeer* peer) {
  if (auto* edit = dynamic_cast<QtEditPeer*>(peer)) return edit->Widget();
  if (auto* button = dynamic_cast<QtButtonPeer*>(peer)) return button->Widget();
  return nullptr;
}

// ---- The window ----

class QtFormWindow : public QWidget {
 public:
  QtFormWindow() : QWidget(nullptr, Qt::Window) {}

  bool centre_on_first_show = false;
  std::vector<QWidget*> tab_order;

 protected:
  void showEvent(QShowEvent* event) override {
    QWidget::showEvent(event);
    if (shown_) return;
    shown_ = true;
    if (centre_on_first_show) {
      CentreOnPrimaryScreen();
      // The window manager frames the window only when it maps it; centre it
      // again once, with its frame, when it is first exposed.
      if (windowHandle() != nullptr) {
        awaiting_frame_ = true;
        windowHandle()->installEventFilter(this);
      }
    }
    FocusFirstControl();
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (awaiting_frame_ && watched == windowHandle() && event->type() == QEvent::Expose) {
      awaiting_frame_ = false;
      windowHandle()->removeEventFilter(this);
      if (!windowHandle()->frameMargins().isNull()) CentreOnPrimaryScreen();
    }
    return QWidget::eventFilter(watched, event);
  }

 private:
  // Centres the outer rectangle, frame included, on the primary screen,
  // never left of or above the screen's top-left corner.
  void CentreOnPrimaryScreen() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->geometry();
    const QMargins frame = windowHandle() != nullptr ? windowHandle()->frameMargins() : QMargins();
    const QSize outer = size().grownBy(frame);
    const QPoint corner(area.x() + std::max(0, (area.width() - outer.width()) / 2),
                        area.y() + std::max(0, (area.height() - outer.height()) / 2));
    if (frame.isNull()) {
      move(corner);
    } else {
      windowHandle()->setFramePosition(corner);
    }
  }

  void FocusFirstControl() {
    for (QWidget* widget : tab_order) {
      if (widget->isEnabled() && widget->isVisibleTo(this)) {
        widget->setFocus(Qt::TabFocusReason);
        if (auto* edit = dynamic_cast<QtEdit*>(widget); edit != nullptr && edit->Owner().AutoSelect)
          edit->selectAll();
        return;
      }
    }
  }

  bool shown_ = false;
  bool awaiting_frame_ = false;
};

class QtFormPeer final : public FormPeer {
 public:
  QtFormPeer() : window_(new QtFormWindow) {}
  ~QtFormPeer() override { delete window_.data(); }

  void Apply(const FormDesign& design) override {
    window_->setObjectName(QString::fromStdString(design.name));
    if (design.colour) {
      QPalette palette = window_->palette();
      palette.setColor(QPalette::Window, Colour(*design.colour, palette));
      window_->setPalette(palette);
      window_->setAutoFillBackground(true);
    }
    ApplyFont(*window_, design.font);
    if (design.caption) window_->setWindowTitle(ToQString(*design.caption));
    if (design.icon) window_->setWindowIcon(QIcon(":/" + QString::fromStdString(*design.icon)));
    window_->centre_on_first_show = design.centre_on_screen;
    const int width = design.client_width.value_or(window_->width());
    const int height = design.client_height.value_or(window_->height());
    window_->resize(width, height);
    if (design.tool_window) {
      // A close button only, and a size the user cannot drag. The window
      // stays an ordinary top-level one so that it keeps its taskbar entry.
      window_->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
      window_->setFixedSize(width, height);
    }
    if (design.left || design.top) {
      window_->move(design.left.value_or(window_->x()), design.top.value_or(window_->y()));
    }
  }

  std::unique_ptr<EditPeer> MakeEdit(TEdit& owner, const ControlDesign& design) override {
    auto* edit = new QtEdit(owner, window_);
    auto peer = std::make_unique<QtEditPeer>(edit);
    edit->setObjectName(QString::fromStdString(design.name));
    const QSize natural = edit->sizeHint();
    if (design.text) edit->setText(ToQString(*design.text));
    ApplyFont(*edit, design.font);
    Place(*edit, design, natural);
    return peer;
  }

  std::unique_ptr<ButtonPeer> MakeButton(TButton& owner, const ControlDesign& design) override {
    auto* button = new QtButton(owner, window_);
    auto peer = std::make_unique<QtButtonPeer>(button);
    button->setObjectName(QString::fromStdString(design.name));
    const QSize natural = button->sizeHint();
    if (design.text) button->setText(ToQString(*design.text));
    ApplyFont(*button, design.font);
    Place(*button, design, natural);
    return peer;
  }

  void SetTabOrder(const std::vector<ControlPeer*>& order) override {
    window_->tab_order.clear();
    for (ControlPeer* peer : order) {
      QWidget* widget = WidgetOf(peer);
      if (widget != nullptr && (widget->focusPolicy() & Qt::TabFocus))
        window_->tab_order.push_back(widget);
    }
    for (std::size_t i = 1; i < window_->tab_order.size(); ++i) {
      QWidget::setTabOrder(window_->tab_order[i - 1], window_->tab_order[i]);
    }
  }

  void Show() override { window_->show(); }
  void Close() override { window_->close(); }
  bool Visible() const override { return window_->isVisible(); }
  QWidget* Window() const { return window_; }

 private:
  QPointer<QtFormWindow> window_;
};

}  // namespace

std::unique_ptr<FormPeer> MakeQtForm(TForm& /*owner*/) {
  return std::make_unique<QtFormPeer>();
}

QWidget* QtWindow(const FormPeer& peer) {
  return static_cast<const QtFormPeer&>(peer).Window();
}

QWidget* QtWidget(const TForm& form) {
  return QtWindow(*form.Peer());
}

QLineEdit* QtWidget(const TEdit& edit) {
  return static_cast<QtEditPeer*>(edit.Peer())->Widget();
}

QPushButton* QtWidget(const TButton& button) {
  return static_cast<QtButtonPeer*>(button.Peer())->Widget();
}

}  // namespace nuvrel
