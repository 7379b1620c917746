// SPDX-License-Identifier: BSD-2-Clause
// A modal dialog built from a dialog template: creates the template's
// controls in template order at their mapped positions, runs the
// initialisation before the first show, and ends with OK, Escape or close.
#pragma once

#include <vector>

#include <QDialog>
#include <QString>

#include "ui/dialog_template.h"

namespace ui {

class TemplateDialog : public QDialog {
  Q_OBJECT

 public:
  // Name of the integer property that carries a control's identifier.
  static constexpr const char* kControlIdProperty = "controlId";

  TemplateDialog(const DialogTemplate& dialog, QWidget* parent, Qt::WindowFlags flags);

  // Initialises the dialog (OnInitDialog), shows it and runs it modally until
  // it ends; returns the QDialog result. When the initialisation returns true,
  // the first tab stop has the focus.
  int DoModal();

  // Binds the controls (DoDataExchange); derived dialogs run it first.
  virtual bool OnInitDialog();

  const DialogTemplate& dialog_template() const { return m_template; }
  // The template's controls in template order; controls()[i] is row i.
  const std::vector<QWidget*>& controls() const { return m_controls; }
  // The first control with identifier `id`, or nullptr.
  QWidget* control(int id) const;

  // Text of a label, edit field or button.
  static QString window_text(const QWidget* control);
  static void set_window_text(QWidget* control, const QString& text);

 protected:
  virtual void DoDataExchange() {}

  // Points `member` at control `id` (nullptr when the control has another kind).
  template <class T>
  void bind_control(int id, T*& member) {
    member = qobject_cast<T*>(control(id));
  }

 private:
  QWidget* create_control(const ControlTemplate& row, const DialogBaseUnits& base);

  const DialogTemplate& m_template;
  std::vector<QWidget*> m_controls;
};

}  // namespace ui
