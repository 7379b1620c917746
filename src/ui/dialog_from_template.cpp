// SPDX-License-Identifier: BSD-2-Clause
#include "ui/dialog_from_template.h"

#include <algorithm>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/resource.h"

namespace ui {

TemplateDialog::TemplateDialog(const DialogTemplate& dialog, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags), m_template(dialog) {
  setWindowTitle(QString::fromLatin1(dialog.caption));
  setFont(dialog_font(dialog));
  const DialogBaseUnits base = dialog_base_units(font());
  resize(dialog_x_to_pixels(dialog.cx, base), dialog_y_to_pixels(dialog.cy, base));

  // Creation order is Qt's default focus chain, so template order is the tab order.
  m_controls.reserve(dialog.count);
  for (std::size_t i = 0; i < dialog.count; ++i) m_controls.push_back(create_control(dialog.controls[i], base));
}

QWidget* TemplateDialog::create_control(const ControlTemplate& row, const DialogBaseUnits& base) {
  const QString text = row.text ? QString::fromLatin1(row.text) : QString();
  QWidget* widget = nullptr;
  switch (row.kind) {
    case ControlKind::DefPushButton:
    case ControlKind::PushButton: {
      auto* button = new QPushButton(text, this);
      button->setAutoDefault(true);
      button->setDefault(row.kind == ControlKind::DefPushButton);
      if (row.id == IDOK) connect(button, &QPushButton::clicked, this, &QDialog::accept);
      widget = button;
      break;
    }
    case ControlKind::StaticText: {
      auto* label = new QLabel(this);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setText(text);
      widget = label;
      break;
    }
    case ControlKind::EditText: {
      auto* edit = new QLineEdit(text, this);
      edit->setFrame(true);
      widget = edit;
      break;
    }
    case ControlKind::Icon: {
      auto* label = new QLabel(this);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      const QRect rect = map_dialog_rect(row.x, row.y, row.cx, row.cy, base);
      const int side = std::min(rect.width(), rect.height());
      label->setPixmap(load_icon(row.resource).pixmap(QSize(side, side), devicePixelRatioF()));
      widget = label;
      break;
    }
  }
  widget->setProperty(kControlIdProperty, row.id);
  widget->setGeometry(map_dialog_rect(row.x, row.y, row.cx, row.cy, base));
  return widget;
}

int TemplateDialog::DoModal() {
  if (OnInitDialog()) {
    const auto first = std::find_if(m_controls.begin(), m_controls.end(),
                                    [](QWidget* c) { return c->focusPolicy() & Qt::TabFocus; });
    if (first != m_controls.end()) (*first)->setFocus(Qt::TabFocusReason);
  }
  return exec();
}

bool TemplateDialog::OnInitDialog() {
  DoDataExchange();
  return true;
}

QWidget* TemplateDialog::control(int id) const {
  for (QWidget* c : m_controls)
    if (c->property(kControlIdProperty).toInt() == id) return c;
  return nullptr;
}

QString TemplateDialog::window_text(const QWidget* control) {
  if (auto* label = qobject_cast<const QLabel*>(control)) return label->text();
  if (auto* edit = qobject_cast<const QLineEdit*>(control)) return edit->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(control)) return button->text();
  return QString();
}

void TemplateDialog::set_window_text(QWidget* control, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(control)) {
    label->setText(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(control)) {
    button->setText(text);
  }
}

}  // namespace ui
