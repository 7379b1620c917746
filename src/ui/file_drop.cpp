// SPDX-License-Identifier: BSD-2-Clause
#include "ui/file_drop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace ui {

QString dropped_file(const QMimeData* data) {
  if (data == nullptr || !data->hasUrls()) return QString();
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.front().isLocalFile()) return QString();
  return urls.front().toLocalFile();
}

FileDrop::FileDrop(QWidget* window, QLineEdit* field, std::function<void()> dropped, std::function<bool()> allowed)
    : QObject(window), field_(field), dropped_(std::move(dropped)), allowed_(std::move(allowed)) {
  window->setAcceptDrops(true);
  window->installEventFilter(this);
  // Every field of the window takes text drops of its own, so a file
  // dropped on another field (the key, say) would land there as text.
  for (QLineEdit* edit : window->findChildren<QLineEdit*>()) edit->installEventFilter(this);
}

bool FileDrop::takes(const QString& path) const {
  return !path.isEmpty() && path.size() <= field_->maxLength() && (!allowed_ || allowed_());
}

bool FileDrop::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      auto* drag = static_cast<QDragMoveEvent*>(event);
      const QString path = dropped_file(drag->mimeData());
      // Text is the field's own; addresses are files or nothing.
      if (!drag->mimeData()->hasUrls() && watched != parent()) return false;
      if (takes(path)) {
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
      } else {
        drag->ignore();
      }
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      const QString path = dropped_file(drop->mimeData());
      if (!drop->mimeData()->hasUrls() && watched != parent()) return false;
      if (!takes(path)) {
        drop->ignore();
        return true;
      }
      field_->setText(path);
      drop->setDropAction(Qt::CopyAction);
      drop->accept();
      if (dropped_) dropped_();
      return true;
    }
    default:
      return false;
  }
}

}  // namespace ui
