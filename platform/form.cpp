#include "platform/form.h"

#include <QApplication>
#include <QFile>
#include <QFocusEvent>
#include <QFontInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "platform/application.h"
#include "platform/exceptions.h"
#include "platform/formreader.h"

namespace nuvrel {

// ---- Controls ----

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {}

void TEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::OtherFocusReason:
      if (AutoSelect) selectAll();
      break;
    default:
      break;
  }
}

TButton::TButton(QWidget* parent) : QPushButton(parent) {
  setAutoDefault(false);
  // The handler runs inside DispatchEvent, so its failure is reported there
  // and never unwinds through Qt's signal code.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (OnClick) DispatchEvent(OnClick, this);
  });
}

void TButton::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
  if (enter && plain) {
    if (!event->isAutoRepeat()) click();
    event->accept();
    return;
  }
  QPushButton::keyPressEvent(event);
}

// ---- Building a form from its description ----

// Applies one description to one form. Positions, sizes and font heights are
// stated for a display of PixelsPerInch pixels per inch (96 unless the form
// says otherwise) and are scaled from there into Qt's device-independent
// pixels, which are themselves 1/96 inch: Qt scales those to the screen.
class FormBuilder {
 public:
  FormBuilder(TForm& form, const std::string& source) : form_(form), source_(source) {}

  void Build(const FormObject& root, const std::string& class_name) {
    if (root.class_name != class_name) {
      Fail(root.line, "the description is of class " + root.class_name + ", not " + class_name);
    }
    for (const FormProperty& p : root.properties) {
      if (p.name == "PixelsPerInch") {
        pixels_per_inch_ = Integer(p);
        if (pixels_per_inch_ < 24 || pixels_per_inch_ > 960)
          Fail(p.line, "PixelsPerInch out of range");
      }
    }
    form_.setObjectName(QString::fromStdString(root.name));
    ApplyFormProperties(root);
    for (const FormObject& child : root.children)
      MakeControl(child);
    for (const auto& [name, field] : form_.fields_) {
      const bool filled = std::visit([](auto* member) { return *member != nullptr; }, field);
      if (!filled) Fail(root.line, root.name + "." + name + " is not in the description");
    }
    SetTabOrder();
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& what) const {
    throw EReadError("Error reading form " + source_ + ", line " + std::to_string(line) + ": " +
                     what);
  }
  [[noreturn]] void Unknown(const FormProperty& p) const {
    Fail(p.line, "property " + p.name + " does not exist here");
  }
  [[noreturn]] void BadValue(const FormProperty& p) const {
    Fail(p.line, "invalid value for " + p.name);
  }

  std::int32_t Integer(const FormProperty& p) const {
    if (p.value.kind != FormValue::Kind::kInteger) BadValue(p);
    return p.value.integer;
  }
  QString String(const FormProperty& p) const {
    if (p.value.kind != FormValue::Kind::kString) BadValue(p);
    return QString::fromUtf8(p.value.text.data(), static_cast<qsizetype>(p.value.text.size()));
  }
  const std::string& Identifier(const FormProperty& p) const {
    if (p.value.kind != FormValue::Kind::kIdentifier) BadValue(p);
    return p.value.text;
  }
  bool Boolean(const FormProperty& p) const {
    const std::string& word = Identifier(p);
    if (word == "True") return true;
    if (word == "False") return false;
    BadValue(p);
  }
  // A length from the description in device-independent pixels.
  int Scaled(std::int32_t value) const {
    return static_cast<int>(static_cast<std::int64_t>(value) * 96 / pixels_per_inch_);
  }
  int Length(const FormProperty& p) const {
    std::int32_t value = Integer(p);
    if (value < 0 || value > 10000) BadValue(p);
    return Scaled(value);
  }
  int Position(const FormProperty& p) const {
    std::int32_t value = Integer(p);
    if (value < -10000 || value > 10000) BadValue(p);
    return Scaled(value);
  }

  // The named colours a description may use, taken from the desktop's
  // palette so that the window follows its colour scheme.
  QColor Colour(const FormProperty& p, const QPalette& palette) const {
    const std::string& name = Identifier(p);
    if (name == "clBtnFace") return palette.color(QPalette::Button);
    if (name == "clWindow") return palette.color(QPalette::Base);
    if (name == "clWindowText") return palette.color(QPalette::WindowText);
    if (name == "clBlack") return Qt::black;
    if (name == "clWhite") return Qt::white;
    BadValue(p);
  }

  // Font.Name, Font.Height, Font.Style, Font.Color, Font.Charset. A face the
  // desktop lacks is replaced by its nearest one when the text is drawn.
  // Qt text is Unicode, so the charset chooses nothing and is only checked.
  bool ApplyFont(QWidget& widget, const FormProperty& p) const {
    if (p.name.rfind("Font.", 0) != 0) return false;
    QFont font = widget.font();
    if (p.name == "Font.Name") {
      // Qt tries the families in order. Without the second, a missing face
      // is replaced by whatever the font configuration aliases it to, which
      // for some faces is an unrelated script or serif face; the desktop's
      // own interface face is the nearer choice.
      font.setFamilies({String(p), QFontInfo(QApplication::font()).family()});
    } else if (p.name == "Font.Height") {
      // Negative: the character height in pixels; positive: the cell
      // height, taken here as the same; 0: the default size.
      std::int32_t height = Integer(p);
      if (height < -1000 || height > 1000) BadValue(p);
      if (height != 0) font.setPixelSize(std::max(1, Scaled(height < 0 ? -height : height)));
    } else if (p.name == "Font.Style") {
      if (p.value.kind != FormValue::Kind::kSet) BadValue(p);
      font.setBold(false);
      font.setItalic(false);
      font.setUnderline(false);
      font.setStrikeOut(false);
      for (const std::string& style : p.value.items) {
        if (style == "fsBold") {
          font.setBold(true);
        } else if (style == "fsItalic") {
          font.setItalic(true);
        } else if (style == "fsUnderline") {
          font.setUnderline(true);
        } else if (style == "fsStrikeOut") {
          font.setStrikeOut(true);
        } else {
          BadValue(p);
        }
      }
    } else if (p.name == "Font.Color") {
      QPalette palette = widget.palette();
      QColor colour = Colour(p, palette);
      for (QPalette::ColorRole role :
           {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}) {
        palette.setColor(role, colour);
      }
      widget.setPalette(palette);
    } else if (p.name == "Font.Charset") {
      const std::string& charset = Identifier(p);
      if (charset != "DEFAULT_CHARSET" && charset != "ANSI_CHARSET" &&
          charset != "RUSSIAN_CHARSET") {
        BadValue(p);
      }
    } else {
      Unknown(p);
    }
    widget.setFont(font);
    return true;
  }

  void ApplyFormProperties(const FormObject& root) {
    std::optional<int> left, top;
    int client_width = form_.width(), client_height = form_.height();
    bool fixed = false;
    for (const FormProperty& p : root.properties) {
      if (ApplyFont(form_, p)) continue;
      if (p.name == "Left") {
        left = Position(p);
      } else if (p.name == "Top") {
        top = Position(p);
      } else if (p.name == "ClientWidth") {
        client_width = Length(p);
      } else if (p.name == "ClientHeight") {
        client_height = Length(p);
      } else if (p.name == "Caption") {
        form_.setWindowTitle(String(p));
      } else if (p.name == "BorderStyle") {
        const std::string& style = Identifier(p);
        if (style == "bsToolWindow") {
          fixed = true;
        } else if (style != "bsSizeable") {
          BadValue(p);
        }
      } else if (p.name == "Position") {
        const std::string& position = Identifier(p);
        if (position == "poScreenCenter") {
          form_.centre_on_first_show_ = true;
        } else if (position == "poDesigned") {
          form_.centre_on_first_show_ = false;
        } else {
          BadValue(p);
        }
      } else if (p.name == "Color") {
        QPalette palette = form_.palette();
        palette.setColor(QPalette::Window, Colour(p, palette));
        form_.setPalette(palette);
        form_.setAutoFillBackground(true);
      } else if (p.name == "Icon") {
        // The name of an image compiled into the program, such as MAINICON.
        QString resource = ":/" + String(p);
        if (!QFile::exists(resource)) Fail(p.line, "no image resource " + String(p).toStdString());
        form_.setWindowIcon(QIcon(resource));
      } else if (p.name == "PixelsPerInch") {
        // Read before everything else, in Build.
      } else if (p.name == "TextHeight") {
        // Fonts are set by their pixel height, so the text height the layout
        // was measured with needs no use; it is only checked.
        if (Integer(p) <= 0) BadValue(p);
      } else {
        Unknown(p);
      }
    }
    form_.resize(client_width, client_height);
    if (fixed) {
      // A close button only, and a size the user cannot drag. The window stays
      // an ordinary top-level one so that it keeps its taskbar entry.
      form_.setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
      form_.setFixedSize(client_width, client_height);
    }
    if (left || top) form_.move(left.value_or(form_.x()), top.value_or(form_.y()));
  }

  // The geometry and tab order every widget control takes. Returns false for
  // a property it does not know.
  bool ApplyPlacement(QWidget& widget, const FormProperty& p, QRect& rect,
                      std::optional<int>& tab_order) const {
    if (p.name == "Left") {
      rect.moveLeft(Position(p));
    } else if (p.name == "Top") {
      rect.moveTop(Position(p));
    } else if (p.name == "Width") {
      rect.setWidth(Length(p));
    } else if (p.name == "Height") {
      rect.setHeight(Length(p));
    } else if (p.name == "TabOrder") {
      std::int32_t order = Integer(p);
      if (order < 0) BadValue(p);
      tab_order = order;
    } else if (p.name == "ParentFont") {
      // Any Font. property gives the control a font of its own; a stored
      // ParentFont = False only says so once more.
      Boolean(p);
    } else {
      return ApplyFont(widget, p);
    }
    return true;
  }

  // The member a control of the description goes into, checked before the
  // control is made.
  template <class Control>
  Control** FieldFor(const FormObject& object) {
    auto field = form_.fields_.find(object.name);
    if (field == form_.fields_.end()) {
      Fail(object.line, form_.objectName().toStdString() + " has no member " + object.name);
    }
    Control*** member = std::get_if<Control**>(&field->second);
    if (member == nullptr) Fail(object.line, object.name + " is not of class " + object.class_name);
    if (**member != nullptr) Fail(object.line, object.name + " is described twice");
    return *member;
  }

  void MakeControl(const FormObject& object) {
    if (!object.children.empty()) Fail(object.children.front().line, "controls hold no controls");
    if (object.class_name == "TEdit") {
      TEdit** field = FieldFor<TEdit>(object);
      auto* edit = new TEdit(&form_);
      MakeWidget(object, edit, [&](const FormProperty& p) {
        if (p.name == "Text") {
          edit->setText(String(p));
        } else if (p.name == "AutoSelect") {
          edit->AutoSelect = Boolean(p);
        } else {
          return false;
        }
        return true;
      });
      *field = edit;
    } else if (object.class_name == "TButton") {
      TButton** field = FieldFor<TButton>(object);
      auto* button = new TButton(&form_);
      MakeWidget(object, button, [&](const FormProperty& p) {
        if (p.name == "Caption") {
          button->setText(String(p));
        } else if (p.name == "OnClick") {
          auto method = form_.methods_.find(Identifier(p));
          if (method == form_.methods_.end()) Fail(p.line, "no handler named " + Identifier(p));
          button->OnClick = method->second;
        } else {
          return false;
        }
        return true;
      });
      *field = button;
    } else if (object.class_name == "TMemo") {
      MakeMemo(object);
    } else {
      Fail(object.line, "class " + object.class_name + " not found");
    }
  }

  template <class Extra>
  void MakeWidget(const FormObject& object, QWidget* widget, Extra extra) {
    widget->setObjectName(QString::fromStdString(object.name));
    QRect rect(0, 0, widget->sizeHint().width(), widget->sizeHint().height());
    std::optional<int> tab_order;
    for (const FormProperty& p : object.properties) {
      if (!extra(p) && !ApplyPlacement(*widget, p, rect, tab_order)) Unknown(p);
    }
    widget->setGeometry(rect);
    tab_orders_.push_back({tab_order.value_or(INT32_MAX), widget});
  }

  // The memo is a text holder without a widget: only its lines matter. Its
  // place, tab order, visibility and wrapping describe a box nobody sees.
  void MakeMemo(const FormObject& object) {
    TMemo** field = FieldFor<TMemo>(object);
    auto memo = std::make_unique<TMemo>();
    for (const FormProperty& p : object.properties) {
      if (p.name == "Lines") {
        if (p.value.kind != FormValue::Kind::kList) BadValue(p);
        std::string text;
        for (std::size_t i = 0; i < p.value.items.size(); ++i) {
          if (i > 0) text += "\r\n";
          text += p.value.items[i];
        }
        memo->SetText(text);
      } else if (p.name == "Visible" || p.name == "WordWrap") {
        Boolean(p);
      } else if (p.name == "Left" || p.name == "Top" || p.name == "Width" || p.name == "Height" ||
                 p.name == "TabOrder") {
        Integer(p);
      } else {
        Unknown(p);
      }
    }
    form_.memos_.push_back(std::move(memo));
    *field = form_.memos_.back().get();
  }

  void SetTabOrder() {
    std::stable_sort(tab_orders_.begin(), tab_orders_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    form_.tab_order_.clear();
    for (const auto& entry : tab_orders_) {
      if (entry.second->focusPolicy() & Qt::TabFocus) form_.tab_order_.push_back(entry.second);
    }
    for (std::size_t i = 1; i < form_.tab_order_.size(); ++i) {
      QWidget::setTabOrder(form_.tab_order_[i - 1], form_.tab_order_[i]);
    }
  }

  TForm& form_;
  std::string source_;
  std::int32_t pixels_per_inch_ = 96;
  std::vector<std::pair<int, QWidget*>> tab_orders_;
};

// ---- The form ----

TForm::TForm(QWidget* owner) : QWidget(owner, Qt::Window) {}

TForm::~TForm() = default;

void TForm::ReadForm(const std::string& class_name) {
  QString resource = ":/" + QString::fromStdString(class_name).toUpper();
  QFile file(resource);
  if (!file.open(QIODevice::ReadOnly)) {
    throw EReadError("Resource " + resource.mid(2).toStdString() + " not found");
  }
  QByteArray text = file.readAll();
  ReadFormText(std::string_view(text.constData(), static_cast<std::size_t>(text.size())),
               class_name, resource.mid(2).toStdString());
}

void TForm::ReadFormText(std::string_view text, const std::string& class_name,
                         const std::string& source_name) {
  FormObject root = ReadFormDescription(text, source_name);
  FormBuilder(*this, source_name).Build(root, class_name);
}

void TForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (centre_on_first_show_) {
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

bool TForm::eventFilter(QObject* watched, QEvent* event) {
  if (awaiting_frame_ && watched == windowHandle() && event->type() == QEvent::Expose) {
    awaiting_frame_ = false;
    windowHandle()->removeEventFilter(this);
    if (!windowHandle()->frameMargins().isNull()) CentreOnPrimaryScreen();
  }
  return QWidget::eventFilter(watched, event);
}

// Centres the outer rectangle, frame included, on the primary screen, never
// left of or above the screen's top-left corner.
void TForm::CentreOnPrimaryScreen() {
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

void TForm::FocusFirstControl() {
  for (QWidget* widget : tab_order_) {
    if (widget->isEnabled() && widget->isVisibleTo(this)) {
      widget->setFocus(Qt::TabFocusReason);
      if (auto* edit = dynamic_cast<TEdit*>(widget); edit != nullptr && edit->AutoSelect) {
        edit->selectAll();
      }
      return;
    }
  }
}

}  // namespace nuvrel
