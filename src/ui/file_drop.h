// SPDX-License-Identifier: BSD-2-Clause
// Dropping a file on a window puts its path into the window's file field.
#pragma once

#include <functional>

#include <QObject>
#include <QString>

class QLineEdit;
class QMimeData;
class QWidget;

namespace ui {

// The path of the one local file that `data` carries, or an empty string
// (no file, several, or not a local one).
QString dropped_file(const QMimeData* data);

// Makes `window` and its fields take drops of one local file: the path
// replaces the text of `field` (wherever it was dropped) and `dropped` runs.
// Text dropped on a field keeps the field's own handling; addresses other
// than one local file are refused. A path longer than the field's limit is refused
// rather than cut short, and so is every file while `allowed` says no.
class FileDrop : public QObject {
 public:
  FileDrop(QWidget* window, QLineEdit* field, std::function<void()> dropped = nullptr,
           std::function<bool()> allowed = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool takes(const QString& path) const;

  QLineEdit* field_;
  std::function<void()> dropped_;
  std::function<bool()> allowed_;
};

}  // namespace ui
