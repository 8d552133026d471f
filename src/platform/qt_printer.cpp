#include "platform/qt_printer.h"

#include <QFileInfo>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace zvl {

namespace {

class QtPrinter : public Printer {
 public:
  explicit QtPrinter(std::string pdfFile) : pdfFile_(std::move(pdfFile)) {}

  bool Available() const override {
    return !pdfFile_.empty() || !QPrinterInfo::defaultPrinter().isNull();
  }

  bool PrintText(const std::string& text, const std::string& title, std::string* error) override {
    QPrinter printer(QPrinter::HighResolution);
    if (!pdfFile_.empty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdfFile_));
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
      return Fail(error, "No printer is installed.");
    }
    printer.setDocName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    QTextDocument document;
    document.setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    document.print(&printer);
    if (printer.printerState() == QPrinter::Error)
      return Fail(error, "The printer reported an error.");
    if (!pdfFile_.empty() && !QFileInfo::exists(QString::fromStdString(pdfFile_)))
      return Fail(error, "The file " + pdfFile_ + " could not be written.");
    return true;
  }

 private:
  static bool Fail(std::string* error, const std::string& why) {
    if (error) *error = why;
    return false;
  }
  std::string pdfFile_;
};

}  // namespace

std::unique_ptr<Printer> MakeQtPrinter(const std::string& pdfFile) {
  return std::make_unique<QtPrinter>(pdfFile);
}

}  // namespace zvl
