/*
 * Finds the two files of a queued message and prepares them for the preview window.
 * ViewQueuedMessage has PrepareQueuedView fill a request from the pair and shows it only if that
 * succeeds. BuildHopPreviewTexts turns a request, from here or from a hop stage, into captions,
 * sizes and button states, with displayMode and kind choosing among them. The body is handed on as
 * a path, and only its size is looked up here.
 */
#include "book/queue_files.h"

#include <cmath>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

constexpr long kMaxHopLines = 51;

// The file as it is on disk (the extension's case may differ); empty when it is missing.
std::string FoundFile(const std::string& path) {
  // The lookup yields a name without its folder, so the folder part of the path is put back in
  // front.
  std::string name = SafeDir(path);
  return name.empty() ? std::string() : SplitPath(path, 0) + name;
}

std::string ReadStart(const std::string& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  // A file shorter than the limit sets the stream's end and fail flags but not bad, so it is no
  // error; the text is then cut to the bytes really read.
  if (in.bad()) throw std::runtime_error("cannot read " + path);
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

// An empty path, a missing file and a size that can't be read all count as 0, so the preview still
// gets its texts.
std::uintmax_t FileSize(const std::string& path) {
  if (path.empty() || SafeDir(path).empty()) return 0;
  std::error_code ec;
  auto size = std::filesystem::file_size(FoundFile(path), ec);
  return ec ? 0 : size;
}

// A label field: the text, ":" and blanks, cut to ten characters.
std::string LabelField(const std::string& text) { return (text + ":          ").substr(0, 10); }

std::string Kb(std::uintmax_t bytes) {
  // Rounds up in nearly all cases: 1024 bytes give 1, 1500 give 2 (1.46 + 0.999 = 2.46), and 0
  // stays 0.
  return std::to_string(
      static_cast<long long>(std::floor(static_cast<double>(bytes) / 1024 + 0.999)));
}

// The remailers of a stage: their statistics rows, then their remailer-list lines.
std::string RemailerBlock(const std::string& hopText, int kind) {
  std::string text = hopText;
  std::vector<std::string> lines;
  long last = SplitLines(text, lines, kMaxHopLines - 1, false);
  // Two texts grow side by side, so that all statistics rows stand above all list lines, both in
  // hop order.
  std::string stats, list;
  for (long i = 0; i <= last; ++i) {
    std::string hop = lines[static_cast<std::size_t>(i)];
    if (Trim(hop).empty()) continue;
    RemailerInfo info;
    // The lookup gets a copy, so that hop keeps its written form for the row used when there are
    // no statistics or no such remailer.
    std::string search = hop;
    if (FindRemailer(search, kind, info)) {
      list += info.listLine + kCrLf;
      stats += (info.statsRow.empty() ? hop : info.statsRow) + kCrLf;
    } else {
      stats += hop + kCrLf;
    }
  }
  // The blank line depends on the hop text having more than one line, not on how many remailers
  // were found.
  return stats + (last >= 1 ? kCrLf : "") + list;
}

}  // namespace

std::string QueueFilePath(const std::string& entryPath, const std::string& letter, int part) {
  return entryPath + "." + letter + std::to_string(part);
}

HopPreviewTexts BuildHopPreviewTexts(const HopPreviewRequest& r) {
  HopPreviewTexts t;
  if (r.kind == 0)
    t.caption = Lang(LangId::Preview) + " Cypherpunk - [" + r.stageTitle + "]";
  else if (r.kind == 1)
    t.caption = Lang(LangId::Preview) + " Mixmaster - [" + r.stageTitle + "]";
  else
    t.caption = Lang(LangId::Preview) + " " + r.stageTitle;
  const std::uintmax_t headerLen = r.headerText.size();
  const std::uintmax_t bodyLen = FileSize(r.bodyFile);
  const std::string first = LabelField(Lang(r.displayMode == 1 ? LangId::Queued : LangId::Stage));
  if (r.displayMode == 2) {
    t.info = first + " " + r.statusText + "    (" + Kb(bodyLen) + "k)" + kCrLf + r.headerText;
  } else {
    // With 300 header and 1700 body bytes the total is 2002, shown as 2k.
    const std::uintmax_t total = headerLen + bodyLen + 2;
    t.info = first + " " + r.statusText + kCrLf + LabelField(Lang(LangId::Size)) + " " +
             Lang(LangId::Headers) + "=" + std::to_string(headerLen) + "   " + Lang(LangId::Body) +
             "=" + std::to_string(bodyLen) + "   " + Lang(LangId::Total) + "=" +
             std::to_string(total) + "  (" + Kb(total) + "k)" + kCrLf +
             RemailerBlock(r.hopText, r.kind);
  }
  // Mode 1 is view only: both forward buttons are off and the remaining one reads Close.
  t.nextEnabled = !r.lastStage && r.displayMode != 1;
  t.finishEnabled = r.displayMode != 1;
  t.cancelCaption = Lang(r.displayMode == 1 ? LangId::Close : LangId::Cancel);
  // In mode 2 the header text is already part of info, and bodyLabel stays empty.
  if (r.displayMode == 2) {
    t.headersLabel = Lang(LangId::Message) + ":";
  } else {
    t.headersLabel = Lang(LangId::Headers) + ":";
    t.bodyLabel =
        r.kind == 1
            ? Lang(LangId::Body) + ":"
            : Lang(LangId::Body) + ":   (" +
                  Lang(r.lastStage ? LangId::ShownAsSent : LangId::ShownBeforeEncryption) + ")";
  }
  return t;
}

std::string QueuedHeaderText(const std::string& controlText) {
  // Lines end in CR LF; a control file with LF alone is read the same way.
  std::size_t at = controlText.find("\nTo: ");
  if (at != std::string::npos) return controlText.substr(at + 1);
  // The size test matters for an empty text, where substr(1) would throw.
  return controlText.size() > 1 ? controlText.substr(1) : std::string();
}

bool PrepareQueuedView(const std::string& entryPath, const std::string& letter,
                       const std::string& caption, HopPreviewRequest& out) {
  const std::string control = FoundFile(QueueFilePath(entryPath, letter, 0));
  const std::string body = FoundFile(QueueFilePath(entryPath, letter, 1));
  // Both files are checked before out is touched, so a missing one leaves the caller's request as
  // it was.
  if (control.empty() || body.empty()) {
    MsgBox(Lang(LangId::QueuedMessageFileMissing), mb::OKOnly | mb::Exclamation,
           Lang(LangId::FileNotFound));
    return false;
  }
  try {
    // The request is filled in place. If reading the control file then fails, out is left half
    // filled, and a caller must not use it after false.
    out = HopPreviewRequest{};
    out.stageTitle = Lang(LangId::QueuedMessage);
    out.statusText = caption;
    // A kind other than 0 and 1 gives a caption without a remailer type.
    out.kind = -1;
    out.lastStage = true;
    out.headerText = QueuedHeaderText(ReadStart(control, kQueueHeaderReadLimit));
    out.bodyFile = body;
    out.headerSplit = false;
    out.displayMode = 1;
    return true;
  } catch (const std::exception& e) {
    ErrorBox(e.what());
    return false;
  }
}

void ViewQueuedMessage(const std::string& entryPath, const std::string& letter,
                       const std::string& caption) {
  HopPreviewRequest request;
  if (!PrepareQueuedView(entryPath, letter, caption, request)) return;
  // hopPreview must be set before this is called.
  St().book.hopPreview->Show(request);
}

}  // namespace zvl
