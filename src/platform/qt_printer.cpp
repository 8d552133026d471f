/*
 * Renders plain text or HTML through a QTextDocument onto a QPrinter, which is either the system's
 * default printer or a PDF file. A non-empty file name chooses the PDF, and then no installed
 * printer is needed. The two public print calls differ only in the flag they hand to Print, which
 * builds a new printer and document for each job, so only the file name carries over between jobs.
 */
#include "platform/qt_printer.h"

#include <QFileInfo>
#include <QImage>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>

namespace zvl {

namespace {

// A page to print never reads pictures or style sheets from this machine's files: a page from
// the web could name any of them.
class PrintedPage : public QTextDocument {
 protected:
  // The base class is not called, because its version tries to open local files named by the URL.
  QVariant loadResource(int, const QUrl&) override { return QImage(); }
};

class QtPrinter : public Printer {
 public:
  explicit QtPrinter(std::string pdfFile) : pdfFile_(std::move(pdfFile)) {}

  bool Available() const override {
    return !pdfFile_.empty() || !QPrinterInfo::defaultPrinter().isNull();
  }

  bool PrintText(const std::string& text, const std::string& title, std::string* error) override {
    return Print(text, false, title, error);
  }
  bool PrintHtml(const std::string& html, const std::string& title, std::string* error) override {
    return Print(html, true, title, error);
  }

 private:
  bool Print(const std::string& text, bool html, const std::string& title, std::string* error) {
    QPrinter printer(QPrinter::HighResolution);
    if (!pdfFile_.empty()) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(QString::fromStdString(pdfFile_));
    } else if (QPrinterInfo::defaultPrinter().isNull()) {
      // Checked here as well, since a caller may print without asking Available() first.
      return Fail(error, "No printer is installed.");
    }
    printer.setDocName(QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size())));
    PrintedPage document;
    const QString content = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (html)
      document.setHtml(content);
    else
      document.setPlainText(content);
    document.print(&printer);
    // QTextDocument::print returns nothing, so a failure has to be read from the printer's state
    // afterwards.
    if (printer.printerState() == QPrinter::Error)
      return Fail(error, "The printer reported an error.");
    if (!pdfFile_.empty() && !QFileInfo::exists(QString::fromStdString(pdfFile_)))
      return Fail(error, "The file " + pdfFile_ + " could not be written.");
    return true;
  }

  // Returns false so that a caller can report and leave in one statement; a null `error` drops the
  // text.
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
