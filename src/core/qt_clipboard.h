#pragma once
// The desktop's clipboard through Qt (QGuiApplication::clipboard), for St().clipboard.
// Header only: the program and the window tests install it without linking more Qt glue.
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

#include "platform/clipboard.h"

namespace zvl {

class QtClipboard final : public Clipboard {
 public:
  std::string Text() override { return QGuiApplication::clipboard()->text().toStdString(); }
  void SetText(const std::string& text) override {
    QGuiApplication::clipboard()->setText(QString::fromStdString(text));
  }
  void SetSecretText(const std::string& text) override {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
  }
};

}  // namespace zvl
