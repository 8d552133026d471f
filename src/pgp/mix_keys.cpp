#include "pgp/mix_keys.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "core/language.h"
#include "core/message_box.h"
#include "core/state.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "pgp/mix_list.h"
#include "pgp/mix_text.h"
#include "type2_key.h"

namespace zvl {

namespace fs = std::filesystem;

namespace {

void ReportFailure(const std::string& description) {
  auto& s = St();
  MsgBox(s.LangText[LangId::UnableUpdateMixmasterFiles] + "\r" + description,
         mb::OKOnly | mb::Critical, s.LangText[LangId::Error]);
}

bool EnsureFile(const fs::path& path, std::string& error) {
  std::error_code ec;
  if (fs::exists(path, ec)) return true;
  return WriteTextLines(path, TextLines{}, error);
}

// The list pass: the new list, with the new line in place of the old one of the same name (or
// at the end), or without it when removing. Every line is written trimmed, so a line with
// leading blanks can be found by its name again.
std::vector<std::string> NewListLines(const std::vector<std::string>& old,
                                      const std::string& newLine, const std::string& newName,
                                      bool remove, std::set<std::string>& listedKeyIds) {
  std::vector<std::string> out;
  bool newWritten = false;
  for (const auto& untrimmed : old) {
    const std::string line = Trim(untrimmed);
    MixListEntry e;
    if (!ParseMixListLine(line, e)) continue;
    if (e.name == newName) {
      // A second line of the same name would only list the remailer twice.
      if (!remove && !newWritten) out.push_back(newLine);
      newWritten = newWritten || !remove;
      continue;
    }
    out.push_back(line);
    listedKeyIds.insert(e.keyId);
  }
  if (!remove) {
    if (!newWritten) out.push_back(newLine);
    MixListEntry e;
    ParseMixListLine(newLine, e);
    listedKeyIds.insert(e.keyId);
  }
  return out;
}

// Copies one kept key block, from the line after its key id up to its end marker, into `out`.
std::size_t CopyBlockBody(const std::vector<std::string>& in, std::size_t i,
                          std::vector<std::string>& out) {
  while (i < in.size()) {
    const std::string& line = in[i++];
    if (line.empty()) break;
    out.push_back(line);
    if (line == kMixKeyEnd) break;
  }
  out.push_back("");
  return i;
}

// The key ring pass: keeps every block whose key id is still listed, each behind its own list
// line; puts the new entry in place of the block with its key id, or leaves that to the caller.
std::vector<std::string> NewKeyRingLines(const std::vector<std::string>& in,
                                         const std::string& newKeyId,
                                         const std::vector<std::string>& keyTextLines, bool remove,
                                         const std::set<std::string>& listedKeyIds,
                                         bool& keyWritten) {
  std::vector<std::string> out;
  std::string remembered;
  std::size_t i = 0;
  while (i < in.size()) {
    const std::string& line = in[i];
    MixListEntry e;
    if (Trim(line).empty()) {
      ++i;
    } else if (ParseMixListLine(line, e)) {
      remembered = line;
      ++i;
    } else if (line == kMixKeyBegin && i + 1 < in.size()) {
      const std::string keyId = in[i + 1];
      i += 2;
      if (keyId == newKeyId) {
        if (!remove && !keyWritten) {
          out.insert(out.end(), keyTextLines.begin(), keyTextLines.end());
          keyWritten = true;
        }
      } else if (listedKeyIds.count(keyId)) {
        MixListEntry r;
        if (!ParseMixListLine(remembered, r) || r.keyId != keyId) remembered.clear();
        for (const std::string& l : {remembered, std::string(), std::string(kMixKeyBegin), keyId})
          out.push_back(l);
        i = CopyBlockBody(in, i, out);
      }
      remembered.clear();
    } else {
      remembered.clear();
      ++i;
    }
  }
  return out;
}

std::string FirstLine(const std::string& text) {
  std::size_t end = text.find_first_of("\r\n");
  return end == std::string::npos ? text : text.substr(0, end);
}

}  // namespace

bool AddMixKey(const std::string& keyText, const fs::path& listPath, const fs::path& keyRingPath,
               bool remove) {
  std::string error;
  if (!EnsureFile(keyRingPath, error) || !EnsureFile(listPath, error)) {
    ReportFailure(error);
    return false;
  }
  const std::string newLine = Trim(FirstLine(keyText));
  MixListEntry entry;
  if (!ParseMixListLine(newLine, entry)) return false;

  TextLines list, ring;
  if (!ReadTextLines(listPath, list, error) || !ReadTextLines(keyRingPath, ring, error)) {
    ReportFailure(error);
    return false;
  }
  std::set<std::string> listedKeyIds;
  list.lines = NewListLines(list.lines, newLine, entry.name, remove, listedKeyIds);

  std::vector<std::string> keyTextLines = SplitTextLines(keyText).lines;
  keyTextLines.push_back("");
  bool keyWritten = false;
  ring.lines =
      NewKeyRingLines(ring.lines, entry.keyId, keyTextLines, remove, listedKeyIds, keyWritten);
  if (!remove && !keyWritten) {
    ring.lines.insert(ring.lines.end(), keyTextLines.begin(), keyTextLines.end());
    keyWritten = true;
  }

  // The key ring goes first: a failure between the two writes then never leaves a listed
  // remailer without its key.
  bool ok = WriteTextLines(keyRingPath, ring, error) && WriteTextLines(listPath, list, error);
  DropMixListCache();
  if (!ok) {
    ReportFailure(error);
    return false;
  }
  return keyWritten;
}

namespace {

// The text of a local file with CR LF line ends; empty when the file does not exist.
bool ReadLocalText(const fs::path& path, std::string& text, std::string& error) {
  text.clear();
  std::error_code ec;
  if (!fs::exists(path, ec)) return true;
  TextLines t;
  if (!ReadTextLines(path, t, error)) return false;
  text = JoinTextLines(t.lines, "\r\n");
  return true;
}

bool ReadTrimmedLines(const fs::path& path, std::vector<std::string>& lines, std::string& error) {
  TextLines t;
  if (!ReadTextLines(path, t, error)) return false;
  lines.clear();
  for (const auto& l : t.lines) lines.push_back(Trim(l));
  return true;
}

// The first valid list line that carries exactly this key id.
bool FindListLineFor(const std::vector<std::string>& listLines, const std::string& keyId,
                     std::string& line, MixListEntry& entry) {
  for (const auto& l : listLines) {
    if (l.find(keyId) == std::string::npos) continue;
    if (ParseMixListLine(l, entry) && entry.keyId == keyId) {
      line = l;
      return true;
    }
  }
  return false;
}

struct ImportContext {
  std::string localList;  // CR LF + the local list + CR LF
  std::string localRing;
  bool manual = false;
  bool yesToAll = false;
  std::string title;
  MixImportNotes* notes = nullptr;
};

// An unchanged remailer: listed locally under its name with the same address and key id, and
// that key id's block is in the local key ring. Otherwise `localLine` is its local list line,
// or "" for a remailer the local list does not have.
bool Unchanged(const ImportContext& ctx, const MixListEntry& entry, std::string& localLine) {
  localLine.clear();
  std::size_t at = Lower(ctx.localList).find("\r\n" + entry.name + " ");
  if (at == std::string::npos) return false;
  std::size_t start = at + 2;
  localLine = ctx.localList.substr(start, ctx.localList.find("\r\n", start) - start);
  MixListEntry local;
  ParseMixListLine(localLine, local);
  bool inRing = ctx.localRing.find(std::string(kMixKeyBegin) + "\r\n" + entry.keyId + "\r\n") !=
                std::string::npos;
  return inRing && Lower(local.address) == Lower(entry.address) &&
         Lower(local.keyId) == Lower(entry.keyId);
}

// Asks whether to store a new or changed remailer in an automatic import; false to skip it.
// A key the Mixmaster client could not use is never offered: the remailer keeps what it has.
bool AcceptEntry(ImportContext& ctx, const std::string& newLine, const MixListEntry& entry,
                 const std::vector<std::string>& keyLines) {
  if (ctx.manual) return true;
  auto& s = St();
  std::string localLine;
  if (Unchanged(ctx, entry, localLine)) return false;
  std::string reason;
  if (!CheckMixKey(entry.keyId, keyLines, reason)) {
    if (ctx.notes) ctx.notes->refused.push_back({newLine, reason});
    return false;
  }
  std::string message = ctx.notes && !ctx.notes->warning.empty() ? ctx.notes->warning + "\r\r" : "";
  if (!localLine.empty())
    message += s.LangText[LangId::ListEntryKeyMixmasterRemailer] + "\r\r" + localLine + "\r\r" +
               s.LangText[LangId::NewEntry] + "\r\r" + newLine;
  else
    message += s.LangText[LangId::AddNewMixmasterRemailerKey] + "\r\r" + newLine;
  if (ctx.yesToAll) return true;
  int check = 0;
  bool answered = false;
  int button = TimedMsgBox(message, 0, ctx.title, 0, 2, 0, "&Yes", "&No", "Yes To &All", "", check,
                           answered);
  if (button == 3) ctx.yesToAll = true;
  return button == 1 || button == 3;
}

}  // namespace

int ImportMixKeys(const fs::path& listFile, const fs::path& keysFile, const fs::path& localListPath,
                  const fs::path& localKeyRingPath, bool manual, std::string& title,
                  MixImportNotes* notes) {
  auto& s = St();
  if (title.empty()) title = s.LangText[LangId::MixmasterKeyImport];
  ImportContext ctx;
  ctx.manual = manual;
  ctx.title = title;
  ctx.notes = notes;
  std::string error;
  std::vector<std::string> keys, listLines;
  if (!ReadLocalText(localListPath, ctx.localList, error) ||
      !ReadLocalText(localKeyRingPath, ctx.localRing, error) ||
      !ReadTrimmedLines(keysFile, keys, error) || !ReadTrimmedLines(listFile, listLines, error)) {
    ReportFailure(error);
    return 0;
  }
  ctx.localList = "\r\n" + ctx.localList + "\r\n";

  int stored = 0;
  std::size_t i = 0;
  while (i < keys.size()) {
    if (keys[i] != kMixKeyBegin || i + 1 >= keys.size()) {
      ++i;
      continue;
    }
    const std::string keyId = keys[i + 1];
    i += 2;
    std::string newLine;
    MixListEntry entry;
    if (!FindListLineFor(listLines, keyId, newLine, entry)) continue;
    std::string keyText = newLine + "\r\n\r\n" + kMixKeyBegin + "\r\n" + keyId + "\r\n";
    bool complete = false;
    std::vector<std::string> keyLines;
    while (i < keys.size() && !complete) {
      const std::string& line = keys[i++];
      if (line.empty()) break;
      keyText += line + "\r\n";
      complete = line == kMixKeyEnd;
      if (!complete) keyLines.push_back(line);
    }
    if (!complete || !AcceptEntry(ctx, newLine, entry, keyLines)) continue;
    if (AddMixKey(keyText, localListPath, localKeyRingPath, false)) {
      ++stored;
      if (manual)
        MsgBox(s.LangText[LangId::ThisMixmasterKeyStored] + "\r\r" + keyText, mb::OKOnly, title);
    }
  }
  return stored;
}

bool CheckMixKey(const std::string& keyId, const std::vector<std::string>& keyLines,
                 std::string& reason) {
  mixmaste::RsaKey key;
  int text = LangId::MixKeyNotMixKey;
  switch (mixmaste::CheckKey(keyId, keyLines, key)) {
    case mixmaste::KeyProblem::None: reason.clear(); return true;
    case mixmaste::KeyProblem::Undecodable: text = LangId::MixKeyNotBase64; break;
    case mixmaste::KeyProblem::WrongLength: text = LangId::MixKeyWrongLength; break;
    case mixmaste::KeyProblem::IdMismatch: text = LangId::MixKeyIdMismatch; break;
    case mixmaste::KeyProblem::NotMixKey: break;
  }
  reason = Lang(text);
  return false;
}

}  // namespace zvl
