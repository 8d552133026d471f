// Moving, copying, deleting and wiping the viewer's selected messages, marking them and
// emptying the trash.
#include "mailstore/move_messages.h"

#include <chrono>
#include <filesystem>
#include <vector>

#include "core/dos_runner.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/message_file.h"
#include "core/state.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "mailstore/mail_viewer.h"
#include "platform/files.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

constexpr long long kOldPartSeconds = 10LL * 24 * 3600;

// The slots of the selected rows, in list order.
std::vector<std::size_t> SelectedSlots(const MailViewer& viewer) {
  std::vector<std::size_t> slots;
  for (int pos = 1; pos <= viewer.lstMail.Count(); ++pos) {
    const MailListRow& row = viewer.lstMail.Row(pos);
    if (row.selected && row.slot >= 0 && row.slot < static_cast<int>(viewer.MailIndex.size()) &&
        !viewer.MailIndex[static_cast<std::size_t>(row.slot)].FileName.empty())
      slots.push_back(static_cast<std::size_t>(row.slot));
  }
  return slots;
}

// An ".ML0"/".ML1" entry: its stem and extension.
bool IsMlMessage(const std::string& fileName, std::string& stem, std::string& extension) {
  const std::size_t dot = fileName.rfind('.');
  extension = dot == std::string::npos ? "" : Upper(fileName.substr(dot + 1));
  stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
  return extension == "ML0" || extension == "ML1";
}

bool ContainsAnyCase(const std::string& haystack, const std::string& needle) {
  return Lower(haystack).find(Lower(needle)) != std::string::npos;
}

bool QueuedForDecrypt(const std::string& path) {
  const auto& s = St();
  for (int i = 0; i < s.DecryptQueueCount && i < static_cast<int>(s.DecryptQueue.size()); ++i)
    if (ContainsAnyCase(s.DecryptQueue[static_cast<std::size_t>(i)], path)) return true;
  return false;
}

// The decryption pass works on it or has it queued: a move leaves it where it is.
bool BusyWithDecryption(const std::string& path, bool mlMessage) {
  if (mlMessage && ContainsAnyCase(St().incoming.FileBeingDecrypted, path)) return true;
  return QueuedForDecrypt(path);
}

// The name a file of the folder shown has on disk, found without regard to case; empty when
// there is none.
std::string OnDisk(const std::string& name) {
  std::error_code ec;
  if (fs::is_regular_file(CurrentMailFolder() + "/" + name, ec)) return name;
  // A name with "*" or "?" is never looked up as a pattern.
  if (name.find_first_of("*?") != std::string::npos) return {};
  return SafeDir(CurrentMailFolder() + "/" + name);
}

// The replay files of a stem ("stem._*") in the folder shown.
std::vector<std::string> ReplayFiles(const std::string& stem) {
  std::vector<std::string> found;
  for (const auto& name : ListFolderFiles(CurrentMailFolder()))
    if (Upper(name).rfind(Upper(stem) + "._", 0) == 0) found.push_back(name);  // literal stem
  return found;
}

std::string ExtensionAfterLastDot(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? "" : name.substr(dot + 1);
}

[[noreturn]] void Fail(const std::error_code& ec, const std::string& what) {
  throw std::system_error(ec, what);
}

// One file to be moved or copied: its name in the folder shown and in the target.
struct FilePlan {
  std::string from, to;
};

// A move or copy of the selected messages into one folder.
class MoveRun {
 public:
  MoveRun(MailViewer& viewer, std::string target, bool move, MailFileOps& ops)
      : viewer_(viewer), target_(std::move(target)), move_(move), ops_(ops) {}

  // Handles one entry; false when it was left in place for the decryption pass.
  bool Handle(const MailIndexEntry& entry) {
    std::string stem, extension;
    const bool ml = IsMlMessage(entry.FileName, stem, extension);
    if (move_ && BusyWithDecryption(CurrentMailFolder() + "/" + (ml ? stem : entry.FileName), ml))
      return false;
    std::vector<FilePlan> files;
    std::string newStem;
    if (ml) {
      newStem = NewMessageStem(target_);
      for (const char* ext : {".ML0", ".ML1"})
        if (const std::string name = OnDisk(stem + ext); !name.empty())
          files.push_back({name, newStem + ext});
    } else if (const std::string name = OnDisk(entry.FileName); !name.empty()) {
      files.push_back({name, name});
    }
    if (move_)
      MoveUnit(files);
    else
      for (const auto& f : files) Copy(f);
    for (const auto& f : files) NoteNew(entry, f.to);
    if (move_ && ml) MoveCompanions(stem, newStem);
    return true;
  }

  const std::string& handling() const { return handling_; }

 private:
  std::string From(const FilePlan& f) const { return CurrentMailFolder() + "/" + f.from; }
  std::string To(const FilePlan& f) const { return target_ + "/" + f.to; }

  void Copy(const FilePlan& f) {
    handling_ = From(f);
    std::error_code ec;
    ops_.Copy(From(f), To(f), ec);
    if (ec) Fail(ec, ec.message());
  }

  // The files of one message move together: when one fails, those already moved go back.
  void MoveUnit(const std::vector<FilePlan>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
      handling_ = From(files[i]);
      try {
        MoveMailFile(From(files[i]), To(files[i]), ops_);
      } catch (...) {
        for (std::size_t k = 0; k < i; ++k) {
          try {
            MoveMailFile(To(files[k]), From(files[k]), ops_);
          } catch (...) {
          }
        }
        throw;
      }
    }
  }

  // The saved book and the replay files follow the message under its new stem.
  void MoveCompanions(const std::string& stem, const std::string& newStem) {
    if (const std::string book = OnDisk(stem + ".BK"); !book.empty()) {
      handling_ = CurrentMailFolder() + "/" + book;
      MoveMailFile(handling_, target_ + "/" + newStem + ".BK", ops_);
    }
    for (const auto& name : ReplayFiles(stem)) {
      handling_ = CurrentMailFolder() + "/" + name;
      MoveMailFile(handling_, target_ + "/" + newStem + "." + ExtensionAfterLastDot(name), ops_);
    }
  }

  // A new message stays new in the target folder, and its node shows the flag.
  void NoteNew(const MailIndexEntry& entry, const std::string& newName) {
    if (!entry.IsNew) return;
    AppendToNewMessageList(target_ + "/" + newName);
    const int node = viewer_.trvFolder.Find(Upper(target_));
    if (node < 0) return;
    viewer_.trvFolder.nodes[static_cast<std::size_t>(node)].hasNew = true;
    viewer_.trvFolder.nodes[static_cast<std::size_t>(node)].image = "FoldClosedFlag";
  }

  MailViewer& viewer_;
  std::string target_;
  bool move_;
  MailFileOps& ops_;
  std::string handling_;
};

}  // namespace

void MailFileOps::Rename(const std::string& from, const std::string& to, std::error_code& ec) {
  fs::rename(from, to, ec);
}

// The copy is written beside the target under a temporary name and renamed over it only when
// it is complete, so a full disk never leaves half a message under the target's name.
void MailFileOps::Copy(const std::string& from, const std::string& to, std::error_code& ec) {
  ec.clear();
  const std::string temp = TempFileName(fs::path(to).parent_path().string());
  if (temp.empty()) {
    ec = std::make_error_code(std::errc::io_error);
    return;
  }
  fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
  if (!ec) fs::rename(temp, to, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
  }
}

void MailFileOps::Remove(const std::string& path, std::error_code& ec) {
  fs::remove(path, ec);
  if (!ec && fs::exists(path)) ec = std::make_error_code(std::errc::io_error);
}

MailFileOps& RealMailFileOps() {
  static MailFileOps real;  // holds no state
  return real;
}

void MoveMailFile(const std::string& source, const std::string& target, MailFileOps& ops) {
  std::error_code ec;
  ops.Rename(source, target, ec);
  if (!ec) return;
  // Another file system: a complete copy first, then the source goes.
  ops.Copy(source, target, ec);
  if (ec) Fail(ec, ec.message());
  ops.Remove(source, ec);
  if (ec) {
    std::error_code ignored;
    ops.Remove(target, ignored);
    Fail(ec, ec.message());
  }
}

void MoveSelectedMessages(MailViewer& viewer, const std::string& targetFolder, int mode,
                          MailFileOps& ops) {
  const std::string target = StripTrailingBackslash(targetFolder);
  const auto slots = SelectedSlots(viewer);
  if (slots.empty()) return;
  const bool targetIsNew = !IsDirectory(target);
  const bool made = EnsureDirectory(target);
  if (!made || Lower(target) == Lower(CurrentMailFolder())) {
    MsgBox(Lang(LangId::CannotMoveHere), mb::Critical, Lang(LangId::Error));
    viewer.BuildFolderTree(viewer.MailRoot, false);
    return;
  }
  viewer.Host().BusyPointer(true);
  MoveRun run(viewer, target, mode == 2, ops);
  bool skipped = false;
  try {
    for (std::size_t slot : slots)
      if (!run.Handle(viewer.MailIndex[slot])) skipped = true;
  } catch (const std::exception& e) {
    MsgBox(std::string(e.what()) + "\r" + run.handling(), mb::Critical, Lang(LangId::Error));
  }
  if (skipped) MsgBox(Lang(LangId::SkippedBusy), mb::Information, Lang(LangId::ProgramName));
  if (targetIsNew)
    viewer.BuildFolderTree(viewer.MailRoot, false);
  else
    viewer.LoadMessageList(false);
  viewer.Host().BusyPointer(false);
}

namespace {

// Deletes or wipes one file of the folder shown. A deleted file that stays gets a message
// box; the wipe asks its own Retry/Cancel question.
void RemoveFile(const std::string& path, bool wipe, const std::string& shownPath) {
  if (wipe) {
    WipeFile(path);
    return;
  }
  // The exact file: a name with "*" or "?" in it is not read as a pattern.
  std::error_code ec;
  fs::remove(path, ec);
  if (ec || fs::exists(path))
    MsgBox(Lang(LangId::UnableToDelete) + " " + shownPath, mb::Critical, Lang(LangId::Error));
}

void RemoveIfThere(const std::string& name, bool wipe, const std::string& shownPath) {
  const std::string onDisk = OnDisk(name);
  if (!onDisk.empty()) RemoveFile(CurrentMailFolder() + "/" + onDisk, wipe, shownPath);
}

// variant: 0 whole, 1 the original only, 2 the decrypted copy only.
void RemoveEntry(const MailIndexEntry& entry, int variant, bool wipe) {
  std::string stem, extension;
  if (!IsMlMessage(entry.FileName, stem, extension)) {
    if (variant == 0)
      RemoveIfThere(entry.FileName, wipe, CurrentMailFolder() + "/" + entry.FileName);
    return;
  }
  const std::string stemPath = CurrentMailFolder() + "/" + stem;
  // Without a decrypted copy the original is all there is: "original only" keeps it, and its
  // companions with it.
  if (variant == 1 && OnDisk(stem + ".ML1").empty()) return;
  if (variant != 2) RemoveIfThere(stem + ".ML0", wipe, stemPath + ".ML0");
  if (variant != 1) RemoveIfThere(stem + ".ML1", wipe, stemPath + ".ML1");
  if (variant == 2) return;
  RemoveIfThere(stem + ".BK", wipe, stemPath + ".BK");
  bool left = false;
  for (const auto& name : ReplayFiles(stem)) {
    std::error_code ec;
    fs::remove(CurrentMailFolder() + "/" + name, ec);
    left = left || ec || fs::exists(CurrentMailFolder() + "/" + name);
  }
  if (left)
    MsgBox(Lang(LangId::UnableToDelete) + " " + stemPath + "._*", mb::Critical,
           Lang(LangId::Error));
}

bool ConfirmRemoval(std::size_t count, int variant, bool wipe) {
  const std::string verb = Trim(Lang(wipe ? LangId::Wipe : LangId::Delete));
  std::string text = verb + " " + std::to_string(count) + " " + Lang(LangId::Selected) + " " +
                     (count == 1 ? Lower(Lang(LangId::Message)) : Lang(LangId::Messages)) + "?";
  std::string title = Lang(LangId::Confirm) + " " + verb;
  if (variant == 1) {
    text += "\r\r" + Lang(LangId::OriginalOnlyNote);
    title += " " + Lang(LangId::OriginalTitle);
  } else if (variant == 2) {
    text += "\r\r" + Lang(LangId::DecryptedOnlyNote);
    title += " " + Lang(LangId::DecryptedTitle);
  }
  return MsgBox(text, mb::OKCancel | mb::Question, title) == mb::OK;
}

}  // namespace

void DeleteSelectedMessages(MailViewer& viewer, int item) {
  if (item == 3 || item < 0 || item > 6) return;
  const auto slots = SelectedSlots(viewer);
  if (slots.empty()) return;
  const bool wipe = item >= 4;
  const int variant = item % 4;
  if (!ConfirmRemoval(slots.size(), variant, wipe)) return;
  try {
    for (std::size_t slot : slots) RemoveEntry(viewer.MailIndex[slot], variant, wipe);
  } catch (const std::exception& e) {
    MsgBox(e.what(), mb::Critical, Lang(LangId::Error));
  }
  viewer.LoadMessageList(false);
}

void MarkSelectedMessages(MailViewer& viewer, bool unread) {
  for (std::size_t slot : SelectedSlots(viewer)) {
    viewer.MailIndex[slot].IsNew = unread;
    viewer.MailIndex[slot].Touched = true;
  }
  viewer.LoadMessageList(false);
}

namespace {

bool OlderThanTenDays(const fs::path& path) {
  std::error_code ec;
  const auto written = fs::last_write_time(path, ec);
  if (ec) return false;
  const auto age = St().clock->Now() - std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(age).count() > kOldPartSeconds;
}

}  // namespace

void EmptyTrash(MailViewer& viewer) {
  const std::string root = viewer.MailRoot;
  for (const char* sub : {"Trash", "Trash/Multi", "Trash/Spam", "Trash/Duplicates"})
    DeleteFiles(root + "/" + sub + "/*");
  bool asked = false;
  for (const auto& name : ListFolderFiles(root + "/Multi")) {
    if (!WildcardMatch("*.ML*", name)) continue;
    const fs::path path = fs::path(root) / "Multi" / name;
    if (!OlderThanTenDays(path)) continue;
    if (!asked) {
      asked = true;
      const int style = mb::YesNo | mb::Question | mb::DefaultButton2;
      if (MsgBox(Lang(LangId::DeleteOldParts), style, Lang(LangId::ProgramName)) != mb::Yes) break;
    }
    std::error_code ignored;
    fs::remove(path, ignored);
  }
  const std::string current = Lower(CurrentMailFolder());
  auto under = [&](const std::string& folder) {
    return current.rfind(Lower(root + folder), 0) == 0;
  };
  if (under("/Trash") || under("/Multi"))
    viewer.LoadMessageList(false);
  else
    viewer.UpdateFolderSummary();
}

}  // namespace zvl
