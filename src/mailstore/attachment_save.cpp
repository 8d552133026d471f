// The attachment page's save commands.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "core/document_opener.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/pdata_cells.h"
#include "core/state.h"
#include "core/util_file.h"
#include "mailstore/mail_viewer.h"
#include "mailstore/message_pane.h"
#include "platform/ui.h"
#include "platform/user_folder.h"

namespace zvl {

namespace {

// Prompt before overwriting, no read-only box, the folder must exist.
constexpr long kSaveFlags = 34822;

// Reads the half-open byte range from `from` up to but not including `to`: 100 and 350 give 250
// bytes. A range that reaches past the end of the file throws instead of returning a shortened
// part.
std::string ReadRange(const std::string& path, std::int64_t from, std::int64_t to) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("Unable to read " + path);
  // A range whose end lies before its start counts as empty; without the clamp the negative length
  // would turn into a huge std::size_t.
  std::string data(static_cast<std::size_t>(std::max<std::int64_t>(0, to - from)), '\0');
  in.seekg(from);
  in.read(data.data(), static_cast<std::streamsize>(data.size()));
  if (static_cast<std::size_t>(in.gcount()) != data.size())
    throw std::runtime_error("Unable to read " + path);
  return data;
}

// close() flushes the buffer and comes before the check, so one test of the stream covers a failed
// open, a failed write and an error that shows up only at the flush.
void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  if (!out) throw std::runtime_error("Unable to write " + path);
}

// A saved attachment is data, never a program.
void DropExecutableBits(const std::string& path) {
  namespace fs = std::filesystem;
  // With the error_code overload a file system that refuses the change does not fail the save.
  // Read and write bits are left as they were.
  std::error_code ec;
  fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                  fs::perm_options::remove, ec);
}

// Where the save dialog starts: the folder the user last saved an attachment into, else the
// home folder; never the program's own work folder (where an older version started it).
std::string AttachmentSaveFolder() {
  // Both paths lose their trailing separator first, so the comparison with the work folder does
  // not depend on how either was stored.
  const std::string last = StripTrailingBackslash(St().PData[PD::AttachmentFolder]);
  const std::string work = StripTrailingBackslash(St().PData[PD::WorkFolder]);
  if (!last.empty() && last != work && IsDirectory(last)) return last;
  return HomeFolder().string();
}

}  // namespace

// Returns the path saved to, or an empty string for an index out of range, a message file that is
// gone, a cancelled dialog or a failed save.
std::string SaveAttachment(MailViewer& viewer, MessagePane& pane, int index, bool open) {
  if (index < 0 || index >= static_cast<int>(pane.Attachments.size())) return "";
  const AttachmentEntry entry = pane.Attachments[static_cast<std::size_t>(index)];
  auto& pd = St().PData;
  std::error_code ec;
  // The error_code form answers false on an error; a throw here would escape, as the try block
  // starts further down.
  if (pane.ShownFile.empty() || !std::filesystem::is_regular_file(pane.ShownFile, ec)) {
    MsgBox(Lang(LangId::MessageFileGone), mb::Critical, "");
    viewer.LoadMessageList(false);
    return "";
  }
  const std::string target =
      ShowSaveDialog(AttachmentSaveFolder(), SafeAttachmentName(entry.Name),
                     Lang(open ? LangId::SaveAttachmentAndOpen : LangId::SaveAttachmentAs),
                     kSaveFlags, AttachmentFilter(entry), 1);
  if (target.empty()) return "";
  // Stored before anything is written, so the next dialog starts in this folder even when the save
  // fails.
  pd[PD::AttachmentFolder] = StripTrailingBackslash(SplitPath(target, 0));
  // Removing the old file first makes the write create a new one: a symbolic link at `target` is
  // itself removed rather than written through, and an old file's permissions are not inherited.
  std::filesystem::remove(target, ec);
  try {
    const std::string data = ReadRange(pane.ShownFile, entry.StartPos, entry.EndPos);
    // These two encodings leave the bytes as they are, so the range is written unchanged; anything
    // else goes through a temporary file to the decoder.
    if (entry.Encoding == "7bit" || entry.Encoding == "8bit") {
      WriteFile(target, data);
    } else {
      const std::string temp = TempFileName(pd[PD::WorkFolder]);
      if (temp.empty()) throw std::runtime_error("Unable to make a temporary file");
      std::string error;
      std::string decoded;
      // The inner try deletes the temporary file when writing or decoding throws, then passes the
      // exception to the outer handler, which reports it.
      try {
        WriteFile(temp, data);
        decoded = DecodePartToFile(temp, target, entry.Encoding, error);
      } catch (...) {
        std::remove(temp.c_str());
        throw;
      }
      std::remove(temp.c_str());
      if (decoded.empty()) {
        MsgBox(error, mb::Critical, "");
        return "";
      }
    }
    // Must come before OpenDocument, so that the file is handed over without its executable bits.
    DropExecutableBits(target);
  } catch (const std::exception& e) {
    // A write that broke off halfway must not leave a partial file that looks like a saved
    // attachment.
    std::filesystem::remove(target, ec);
    MsgBox(e.what(), mb::Critical, "");
    viewer.LoadMessageList(false);
    return "";
  }
  if (open) OpenDocument(target, true);
  viewer.LoadMessageList(false);
  return target;
}

}  // namespace zvl
