// The Qt backend's own declarations: the window the toolkit object makes for
// a form, and the Qt widget behind each form and control, for code that
// drives the window through Qt itself (the GUI tests, the window's soak run).
#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <memory>

#include "form/form.h"
#include "form/toolkit.h"

namespace nuvrel {

std::unique_ptr<FormPeer> MakeQtForm(TForm& owner);

QWidget* QtWindow(const FormPeer& peer);
QWidget* QtWidget(const TForm& form);
QLineEdit* QtWidget(const TEdit& edit);
QPushButton* QtWidget(const TButton& button);

}  // namespace nuvrel
