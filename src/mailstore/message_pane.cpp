/*
 * Fills the viewer's message pane from a file in the current mail folder and supplies the caption,
 * decoding and list text that go with it. RenderMessage resets the pane, lets RenderFile load the
 * content, then sets the caption, book button and read mark from the outcome. RenderFile and its
 * helpers report trouble by throwing, and RenderMessage turns that into a message box and an
 * emptied pane. The folder, display switches, nym registry and encoder come from the program-wide
 * state, so the result depends on more than the arguments.
 */
#include "mailstore/message_pane.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/codecs.h"
#include "core/document_opener.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/netcode.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/mail_viewer.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

std::string ReadWhole(const std::string& path) {
  std::string bytes;
  if (!ReadFileBytes(path, bytes)) throw std::runtime_error("Unable to read " + path);
  return bytes;
}

std::string KindCaption(int kind) {
  switch (kind) {
    case kind::TextFile: return Lang(LangId::MessageCaptionFirst);
    case kind::Received: return Lang(LangId::MessageCaptionFirst + 1);
    case kind::PgpBlock:
    case kind::Decrypted: return Lang(LangId::MessageCaptionFirst + 2);
    case kind::SentArchive: return Lang(LangId::MessageCaptionFirst + 3);
    case kind::News: return Lang(LangId::MessageCaptionFirst + 4);
  }
  return "";
}

// The block number of a tag in one registry cell: "#n" from its tag line, "" when absent.
bool FindBlockNumber(const std::string& records, const std::string& tag, std::string& number) {
  // A cheap test that spares the lowercase copy and the line scan for cells that cannot match.
  if (records.find(tag) == std::string::npos) return false;
  const std::string lower = Lower(records);
  for (std::size_t at = lower.find("tag:"); at != std::string::npos;
       at = lower.find("tag:", at + 4)) {
    std::string rest = records.substr(at + 4);
    rest = rest.substr(0, rest.find_first_of("\r\n"));
    rest = Trim(ReplaceAll(rest, "\t", " "));
    // Compares the whole first word, so the tag "abc" does not match a line for "abcd".
    if (LeftOf(rest, " ") != tag) continue;
    const std::size_t hash = rest.find('#');
    number = hash == std::string::npos ? rest : rest.substr(hash);
    return true;
  }
  return false;
}

// The character set a message file is written in: the one its Content-Type names, else the
// one its bytes show (bytes that are not UTF-8 are ISO-8859-1, as the pane reads them).
std::string StoredCharset(const std::string& contentType, const std::string& bytes) {
  const std::string named = Lower(HeaderParameter(contentType, "charset"));
  if (named == "utf-8" || named == "utf8") return "UTF-8";
  // US-ASCII is a subset of ISO-8859-1, so both take the same answer. A charset not listed here
  // falls through to the byte test.
  if (named == "iso-8859-1" || named == "latin1" || named == "us-ascii") return "ISO-8859-1";
  if (!IsValidUtf8(bytes)) return "ISO-8859-1";
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // Pure ASCII bytes give no evidence for either set, so the choice stays open.
  return ascii ? "" : "UTF-8";
}

// Rendering proper: the headers, then the body, or the file itself.
void RenderFile(MailViewer& viewer, MessagePane& pane, const std::string& fileName, int slot,
                bool headers, bool raw, bool sameFile, std::string& pseudoSenderTag) {
  const std::string path = St().mailstore.CurrentMailFolder + "/" + fileName;
  HeaderReadResult r = viewer.ReadMessageHeaders(fileName, slot, true);
  if (r.failed) throw std::runtime_error(r.error);
  // Handed out before the later throws, so the caller can still build the Decrypted caption when
  // the file turns out to be missing.
  pseudoSenderTag = r.pseudoSenderTag;
  pane.tag = fileName;
  pane.FullHeaderText = DisplayText(r.fullHeaderText);
  pane.ShortHeaderText = DisplayText(r.shortHeaderText);
  if (!pane.ShortHeaderText.empty()) pane.text = pane.ShortHeaderText + "\r\n";
  if (r.missing) throw std::runtime_error(Lang(LangId::MessageFileGone));
  // Without an opened message there is no body to render: a text file is loaded as it is, and
  // anything else goes to the document opener with the text page hidden.
  if (!r.file) {
    const MailIndexEntry& entry = viewer.MailIndex.at(static_cast<std::size_t>(slot));
    if (entry.Kind == kind::TextFile) {
      pane.rawBytes = ReadWhole(path);
      pane.rawCharset = StoredCharset("", pane.rawBytes);
      pane.text = DisplayText(pane.rawBytes);
      pane.caretAtEnd = Lower(fileName).find("acksend.txt") != std::string::npos;
      // Overrides the read-only state the caller derived from the Raw and Headers switches: a
      // plain text file is editable whatever they say.
      pane.readOnly = false;
    } else {
      pane.textPageVisible = false;
      pane.tag.clear();
      pane.documentOpened = path;
      OpenDocument(path, false);
    }
    return;
  }
  if (!raw) {
    const std::string& header = headers ? pane.FullHeaderText : pane.ShortHeaderText;
    pane.text = header + "\r\n";
    // The position is 1-based and skips the line break: a header of 10 bytes puts CR and LF at 11
    // and 12, so the body starts at 13.
    pane.BodyStart = header.size() + 3;
  }
  BodyRenderOptions options;
  options.raw = raw;
  options.ownFile = sameFile;
  options.notice = "!!! " + Lang(LangId::NotShownAsText) + " !!!\r\n";
  std::vector<AttachmentEntry> found;
  // This runs in raw mode too, although the text is replaced below, because it also collects the
  // attachments.
  pane.text +=
      RenderBody(*r.file, {r.contentType, r.transferEncoding, r.disposition}, options, found);
  r.file.reset();
  // Attachment positions refer to ShownFile, so rendering a different file for the same entry must
  // not replace the list.
  if (sameFile) pane.Attachments = std::move(found);
  if (raw) {
    pane.rawBytes = ReadWhole(path);
    pane.rawCharset = StoredCharset(r.contentType, pane.rawBytes);
    pane.text = DisplayText(pane.rawBytes);
  }
}

bool ExistsNoCase(const std::string& folder, const std::string& name) {
  return !ListMatching(folder, name).empty();
}

}  // namespace

void MessagePane::Clear() {
  text.clear();
  rawBytes.clear();
  rawCharset.clear();
  tag.clear();
  Attachments.clear();
  ShownFile.clear();
  textPageVisible = false;
}

// An empty tag returns at once and leaves the reply-block fields as they are. Otherwise "abc.2&1"
// splits into ReplyTag "abc", conventional count "2" and public key count "1"; if the registry
// gives "#3", the caption ends in ": #3  [2 Conv]  [PK]".
std::string DecryptedCaption(MessagePane& pane, const std::string& tag) {
  if (tag.empty()) return Lang(LangId::DecryptedMessage);
  pane.ReplyTag = LeftOf(tag, ".");
  pane.ConventionalLayerCount.clear();
  pane.PublicKeyLayerCount.clear();
  pane.ReplyBlockNumber.clear();
  if (const std::size_t dot = tag.find('.'); dot != std::string::npos) {
    pane.ConventionalLayerCount = tag.substr(dot + 1);
    if (const std::size_t amp = pane.ConventionalLayerCount.find('&'); amp != std::string::npos) {
      pane.PublicKeyLayerCount = pane.ConventionalLayerCount.substr(amp + 1);
      pane.ConventionalLayerCount.resize(amp);
    }
  }
  const auto& nyms = St().Nyms;
  bool found = false;
  // Column 1 is searched through all its rows before column 2, and the first hit wins. A row with
  // an empty first cell ends the search of that column, so rows after a gap are not seen.
  for (int column = 1; column <= 2 && !found; ++column) {
    for (std::size_t row = 0; row <= 200 && !found; ++row) {
      if (nyms[row][0].empty()) break;
      found = FindBlockNumber(nyms[row][static_cast<std::size_t>(column)], pane.ReplyTag,
                              pane.ReplyBlockNumber);
    }
  }
  std::string caption = Lang(LangId::ReplyBlockInfo) + ": " +
                        (pane.ReplyBlockNumber.empty() ? pane.ReplyTag : pane.ReplyBlockNumber);
  if (!pane.ConventionalLayerCount.empty())
    caption += "  [" + pane.ConventionalLayerCount + " Conv]";
  const double pk = SafeVal(pane.PublicKeyLayerCount);
  if (pk == 1) caption += "  [PK]";
  if (pk > 1) caption += "  [%%% PK " + Lang(LangId::SeveralPublicKeyLayers) + " %%%]";
  return caption;
}

void RenderMessage(MailViewer& viewer, MessagePane& pane, const std::string& fileName, int slot,
                   int tab) {
  auto& pd = St().PData;
  const bool headers = pd[tab == 1 ? PD::ViewerOriginalHeaders : PD::ViewerDecryptedHeaders] == "1";
  const bool raw = pd[tab == 1 ? PD::ViewerOriginalRaw : PD::ViewerDecryptedRaw] == "1";
  // A slot outside the index throws here, before the try block, so it reaches the caller instead
  // of a message box.
  MailIndexEntry& entry = viewer.MailIndex.at(static_cast<std::size_t>(slot));
  const bool sameFile = Upper(fileName) == Upper(entry.FileName);
  const std::string folder = St().mailstore.CurrentMailFolder;
  pane.text.clear();
  // Editing is allowed only when the pane shows the complete stored file, that is with both Raw
  // and Headers on.
  pane.readOnly = !(raw && headers);
  pane.caretAtEnd = false;
  pane.textPageVisible = true;
  pane.documentOpened.clear();
  pane.rawBytes.clear();
  pane.rawCharset.clear();
  // Attachments and reply-block fields belong to the entry's own file, so they survive when
  // another file, such as a decrypted copy, is rendered for the same entry.
  if (sameFile) {
    pane.Attachments.clear();
    pane.ShownFile = folder + "/" + fileName;
    pane.ReplyTag.clear();
    pane.ReplyBlockNumber.clear();
    pane.ConventionalLayerCount.clear();
    pane.PublicKeyLayerCount.clear();
  }
  std::string pseudoSenderTag;
  try {
    RenderFile(viewer, pane, fileName, slot, headers, raw, sameFile, pseudoSenderTag);
  } catch (const std::exception& e) {
    MsgBox(e.what(), mb::Critical, "");
    pane.text.clear();
    pane.tag.clear();
    pane.BodyStart = 1;
    pane.Attachments.clear();
    pane.textPageVisible = false;
  }
  if (tab == 1)
    pane.caption = KindCaption(entry.Kind);
  else if (tab == 2)
    pane.caption = DecryptedCaption(pane, pseudoSenderTag);
  pane.openBookVisible = tab == 1 && entry.Kind == kind::SentArchive;
  pane.openBookEnabled =
      pane.openBookVisible && ExistsNoCase(folder, SplitPath(fileName, 2) + ".BK");
  // The mark is cleared even after a failed rendering, and before the icon and the folder summary
  // are refreshed below.
  entry.IsNew = false;
  if (const int row = viewer.FindListItem(Upper(entry.FileName)); row > 0) {
    viewer.lstMail.Row(row).icon = viewer.EntryIcon(slot);
    viewer.lstMail.Changed();
  }
  viewer.UpdateFolderSummary();
}

std::string DecodePartToFile(const std::string& inPath, const std::string& outPath,
                             const std::string& encoding, std::string& errorText) {
  std::string reason;
  {
    // The encoder is one shared object, so the lock covers setting its fields as well as the
    // action. The inner block releases it before the result is examined.
    EncoderLock lock;
    auto& nc = St().NetCode1;
    // An encoding that is neither of the two named here is decoded as quoted-printable.
    nc.Format = encoding == "x-uuencode" ? netcode::f_UUEncode
                : encoding == "base64"   ? netcode::f_Base64
                                         : netcode::f_QuotedPrintable;
    // The output path goes into FileName for uuencode and into DecodedData for the other formats;
    // the unused field is emptied so no earlier value remains.
    nc.FileName = nc.Format == netcode::f_UUEncode ? outPath : "";
    nc.DecodedData = nc.Format == netcode::f_UUEncode ? "" : outPath;
    nc.EncodedData = inPath;
    try {
      nc.Action(netcode::a_DecodeToFile);
    } catch (const std::exception& e) {
      // The exception is kept as text so that control reaches the cleanup of a partial output
      // file.
      reason = e.what();
    }
  }
  std::error_code ec;
  if (reason.empty() && std::filesystem::exists(outPath, ec)) {
    // Finishing without an exception is not enough: an output of zero bytes counts as a failure.
    if (std::filesystem::file_size(outPath, ec) > 0) return outPath;
    reason = Lang(LangId::EncodedFileEmpty);
  }
  errorText = Lang(LangId::DecodeFailed) + "\r\n" + reason;
  std::filesystem::remove(outPath, ec);
  return "";
}

// "blob.bin" gives "BIN Files (*.bin)|*.bin|All Files (*.*)|*.*"; without a usable extension only
// the last pair remains.
std::string AttachmentFilter(const AttachmentEntry& entry) {
  std::string ext = SplitPath(SafeAttachmentName(entry.Name), 3);
  // The sender's extension goes into the filter only when it cannot break the filter's text.
  if (!std::all_of(ext.begin(), ext.end(),
                   [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
    ext.clear();
  // Also applies when the sender's extension was dropped above, so an HTML part still gets a
  // filter of its own.
  if (ext.empty() && Lower(entry.ContentType).find("text/html") != std::string::npos) ext = "HTM";
  std::string filter;
  // The pattern keeps the name's own case: a save dialog gives the name the extension of the
  // chosen filter, and "blob.bin" must not come back as "blob.BIN".
  if (!ext.empty()) filter = Upper(ext) + " Files (*." + ext + ")|*." + ext + "|";
  return filter + "All Files (*.*)|*.*";
}

std::vector<std::string> AttachmentRow(const AttachmentEntry& e) {
  // Rounds up to whole kilobytes: 1 byte gives 1, 1024 bytes give floor(1.9999) = 1, and 1025 give
  // 2. Adding 0.9999 is enough because the smallest fraction, 1/1024, is larger than the missing
  // 0.0001; an empty part stays 0.
  const double kb = std::floor(static_cast<double>(e.EndPos - e.StartPos) / 1024.0 + 0.9999);
  return {e.Name, Trim(LeftOf(e.ContentType, ";")), e.Encoding,
          std::to_string(static_cast<long long>(kb))};
}

}  // namespace zvl
