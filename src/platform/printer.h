#pragma once
// The printer as the program's logic sees it: a text or a page goes out as one document. The real
// printer is Qt's (qt_printer.h); tests use RecordingPrinter (recording_printer.h).
#include <string>

namespace zvl {

class Printer {
 public:
  virtual ~Printer() = default;
  // False when there is no printer to print on (none installed).
  virtual bool Available() const { return true; }
  // Prints `text` (UTF-8, any line ends) as one document named `title`. False with `error`
  // when nothing could be printed (no printer, the job failed).
  virtual bool PrintText(const std::string& text, const std::string& title, std::string* error) = 0;
  // Prints an HTML page (UTF-8) laid out as a page view shows it; otherwise as PrintText.
  virtual bool PrintHtml(const std::string& html, const std::string& title, std::string* error) = 0;
};

}  // namespace zvl
