#pragma once
#include <memory>
#include <string>

#include "platform/printer.h"

namespace zvl {

// The system's default printer through QPrinter. With `pdfFile` set, documents go into that
// PDF file instead (print to file; the window tests use it on the offscreen platform).
std::unique_ptr<Printer> MakeQtPrinter(const std::string& pdfFile = "");

}  // namespace zvl
