#include "core/config_file.h"

#include <algorithm>
#include <cctype>

#include "core/language.h"
#include "core/message_box.h"
#include "core/program_data.h"
#include "core/scrambler.h"
#include "core/section_format.h"
#include "core/state.h"
#include "core/util_text.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace zvl {

namespace {

// The profiles whose column 8 is an account password kept scrambled: retrieval and news.
bool HasPassword(int profile) { return profile <= 14 || (profile >= 31 && profile <= 45); }

// From aliases an old configuration receives: a match text, a blank and the name shown.
constexpr char kDefaultFromAliases[] =
    "config@nym.example.net Nym Server\r\n"
    "send@nym.example.net Nym Server\r\n"
    "remailer@remailer.example.org Remailer\r\n"
    "mixmaster@remailer.example.org Mixmaster\r\n";

bool ContainsNoCase(const std::string& text, const std::string& what) {
  return Lower(text).find(Lower(what)) != std::string::npos;
}

// Puts `lines` in front of the first "Encrypt-Key:" of the directive list, or at its end.
void InsertDirectives(std::string& list, const std::string& lines) {
  std::size_t at = Lower(list).find("encrypt-key:");
  if (at != std::string::npos) {
    list.insert(at, lines);
    return;
  }
  // A last line without its line break would be glued to the first new directive.
  if (!list.empty() && (list.size() < 2 || list.compare(list.size() - 2, 2, "\r\n") != 0))
    list += "\r\n";
  list += lines;
}

std::string LangOr(int n, const std::string& fallback) {
  std::string t = Lang(n);
  return t.empty() ? fallback : t;
}

std::string FailRead(const std::filesystem::path& path, const std::string& why) {
  St().ConfigSaveBlocked = true;
  return Lang(LangId::UnableReadConfigFile) + " " + path.string() + "\r" + why;
}

std::string WriteFailure(const std::filesystem::path& path, const std::string& why) {
  return Lang(LangId::UnableSaveConfigFile) + " " + path.string() + "\r" + why;
}

constexpr int kCnfSecret = -1;  // UnreadableSecrets: Cnf(0,11); UserProf rows by number
// UnreadableSecrets of the reply-block record sets Nyms(r,1) and Nyms(r,2).
int NymsSecret(int row, int col) { return 1000 + 2 * row + (col - 1); }

// Stored secrets come back plain; a plain value (no "@@@") is taken as it is.
// The key is only fetched when there is a stored form to read. Without the key file (or with
// one that does not read the form) no new key is made: the cell stays empty and its stored
// form is kept, to be written back as it was.
void UnscrambleCell(std::string& cell, int where) {
  if (cell.compare(0, kScrambledPrefix.size(), kScrambledPrefix) != 0) return;
  State& s = St();
  std::error_code ec;
  bool haveKeyFile = std::filesystem::exists(s.DataDir / kScrambleKeyFileName, ec);
  std::string plain = haveKeyFile ? StoredToPlain(cell, ConfigScrambleKey()) : std::string();
  if (plain.empty() && cell != kScrambledPrefix) {
    s.ScrambleKeyLost = true;
    s.UnreadableSecrets[where] = cell;
  }
  cell = plain;
}

// Once after a read that met secrets it could not unscramble.
void ReportLostSecrets() {
  State& s = St();
  if (s.UnreadableSecrets.empty()) return;
  MsgBox("The stored passwords (" + std::to_string(s.UnreadableSecrets.size()) +
             ") cannot be read: the key file " + (s.DataDir / kScrambleKeyFileName).string() +
             " is missing, damaged or not the one they were stored with. They are kept as they "
             "are in the configuration file; restore the key file and start the program again "
             "to use them.",
         mb::OKOnly | mb::Critical, Lang(LangId::Error));
}

bool ReadSections(LineReader& in, std::string& version, std::string& error) {
  State& s = St();
  std::string line;
  SectionResult r;
  while (in.ReadLine(line)) {
    if (line == "---Version") {
      in.ReadLine(version);
      continue;
    } else if (line == "-=-Cnf") {
      r = ReadSection(in, s.Cnf, 8, 40);
      if (r.ok()) UnscrambleCell(s.Cnf[CnfSec::Global][CnfGlobal::DialCredentials], kCnfSecret);
    } else if (line == "-=-UserProf") {
      r = ReadSection(in, s.UserProf, 45, 16);
      if (r.ok())
        for (int p = 0; p <= 45; ++p)
          if (HasPassword(p)) UnscrambleCell(s.UserProf[p][UserProfCol::Password], p);
    } else if (line == "-=-Addr") {
      r = ReadSection(in, s.Addr, 1000, -1);
      if (r.ok()) s.AddrCount = static_cast<int>(r.lastRow) + 1;
    } else if (line == "-=-Nyms") {
      r = ReadSection(in, s.Nyms, 200, 3);
      if (r.ok())
        for (int row = 0; row <= 200; ++row)
          for (int col : {NymsCol::CurrentSets, NymsCol::PriorSets})
            UnscrambleCell(s.Nyms[row][col], NymsSecret(row, col));
    } else if (line == "-=-KeyPass") {
      r = ReadSection(in, s.KeyPass, 200, 1);
    } else if (line == "-=-Bookmarks") {
      r = ReadSection(in, s.Bookmarks, 200, 1);
    } else {
      continue;
    }
    if (!r.ok()) {
      error = r.error;
      return false;
    }
  }
  return true;
}

void ClearConfigTables() {
  State& s = St();
  s.UnreadableSecrets.clear();
  for (auto& row : s.Cnf) row.fill({});
  for (auto& row : s.UserProf) row.fill({});
  for (auto& a : s.Addr) a.clear();
  for (auto& row : s.Nyms) row.fill({});
  for (auto& row : s.KeyPass) row.fill({});
}

// One secret cell in stored form: a stored form that could not be read is kept as it was
// while the cell is still empty.
std::string StoredCell(const std::string& plain, int where, const std::string& key) {
  const auto& kept = St().UnreadableSecrets;
  auto it = kept.find(where);
  if (plain.empty() && it != kept.end()) return it->second;
  return ScrambleToStored(plain, key);
}

// Copies of the three tables with their secrets in stored form.
bool ScrambledCopies(StringGrid<9, 41>& cnf, StringGrid<46, 17>& prof, StringGrid<201, 4>& nyms,
                     std::string& error) {
  State& s = St();
  cnf = s.Cnf;
  prof = s.UserProf;
  nyms = s.Nyms;
  auto& dial = cnf[CnfSec::Global][CnfGlobal::DialCredentials];
  bool anySecret = !dial.empty();
  for (int p = 0; p <= 45; ++p)
    anySecret = anySecret || (HasPassword(p) && !prof[p][UserProfCol::Password].empty());
  for (const auto& row : nyms)
    anySecret = anySecret || !row[NymsCol::CurrentSets].empty() || !row[NymsCol::PriorSets].empty();
  std::string key;
  if (anySecret) {
    std::string why;
    key = ConfigScrambleKey(&why);
    if (key.empty()) {
      error = "no key to store the passwords with: " + why;
      return false;
    }
  }
  dial = StoredCell(dial, kCnfSecret, key);
  for (int p = 0; p <= 45; ++p)
    if (HasPassword(p)) {
      auto& password = prof[p][UserProfCol::Password];
      password = StoredCell(password, p, key);
    }
  for (int row = 0; row <= 200; ++row)
    for (int col : {NymsCol::CurrentSets, NymsCol::PriorSets})
      nyms[row][col] = StoredCell(nyms[row][col], NymsSecret(row, col), key);
  return true;
}

}  // namespace

bool SecureModeOn() { return St().PData[PD::SecureMode] == "True"; }

std::string ConfigFileText(std::string& text) {
  State& s = St();
  StringGrid<9, 41> cnf;
  StringGrid<46, 17> prof;
  StringGrid<201, 4> nyms;
  std::string err;
  if (!ScrambledCopies(cnf, prof, nyms, err)) return err;
  text = DataFileHeader(kConfigMarker, kConfigTitle);
  int addrUpper = std::min(s.AddrCount, static_cast<int>(s.Addr.size())) - 1;
  err = WriteSection(text, cnf, "Cnf", 8, 40, false);
  if (err.empty()) err = WriteSection(text, prof, "UserProf", 45, 16, false);
  if (err.empty()) err = WriteSection(text, s.Addr, "Addr", addrUpper, -1, false);
  if (err.empty()) err = WriteSection(text, nyms, "Nyms", 200, 3, true);
  if (err.empty()) err = WriteSection(text, s.KeyPass, "KeyPass", 200, 1, true);
  if (err.empty()) err = WriteSection(text, s.Bookmarks, "Bookmarks", 200, 1, true);
  text += "\r\n";
  return err;
}

std::string WriteConfigFile(const std::filesystem::path& path, bool withHeading) {
  std::string text;
  std::string err = ConfigFileText(text);
  // Only the file in the data folder has a copy of a fixed name: a Secure Mode save writes a
  // plain copy elsewhere under a random name.
  bool dataFolder = path == St().DataDir / kConfigFileName;
  if (err.empty()) WriteFileAtomic(path, text, &err, 0600, dataFolder ? kConfigTempName : "");
  if (err.empty()) return {};
  return withHeading ? WriteFailure(path, err) : err;
}

std::string ReadConfigFile(const std::filesystem::path& file,
                           const std::filesystem::path& shownAs) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) return {};
  const std::filesystem::path& path = shownAs.empty() ? file : shownAs;
  ClearConfigTables();
  std::string bytes;
  if (!ReadFileBytes(file, bytes)) return FailRead(path, "the file cannot be read");
  LineReader in(std::move(bytes));
  std::string line;
  if (!in.ReadLine(line) || line != kConfigMarker)
    return FailRead(path, LangOr(LangId::NotConfigFile,
                                 "This is not a configuration file of Zorvel; it is left as it "
                                 "is and not replaced while the program runs."));
  std::string version, error;
  if (!ReadSections(in, version, error)) return FailRead(path, error);
  ReportLostSecrets();
  UpgradeConfig(version);
  CopyConfigCellsToPData();
  return {};
}

void UpgradeConfig(const std::string& version) {
  State& s = St();
  auto& stats = s.Cnf[CnfSec::Stats];
  auto& ret = s.Cnf[CnfSec::Retrieval];
  auto& books = s.Cnf[CnfSec::Books];
  auto& pd = s.PData;
  double n = SafeVal(version);
  int f = version.size() >= 5 && std::isdigit(static_cast<unsigned char>(version[4]))
              ? version[4] - '0'
              : 0;
  bool old = n < 2.1;
  bool cur = n == 2.1;
  if (old) {
    using namespace CnfStats;
    stats[CpunkStatsPages] = stats[OldCpunkStatsPage] + "\r\n" + stats[CpunkStatsPages];
    stats[MixStatsPages] = stats[OldMixStatsPage] + "\r\n" + stats[MixStatsPages];
    stats[OldCpunkStatsPage].clear();
    stats[OldMixStatsPage].clear();
    const char* widths[] = {"73", "86", "75", "90", "88", "49", "115", "72"};
    for (int k = 0; k < 8; ++k) pd[44 + k] = widths[k];
    ret[CnfRetrieval::MailFolder] = (UserProgramFolder() / "Mail").string();
    ret[CnfRetrieval::BooksFolder] = (UserProgramFolder() / "Books").string();
    ret[CnfRetrieval::FromAliases] = kDefaultFromAliases;
    ret[CnfRetrieval::MailDateFormat] = "ddd dd mmm yy h:nna/p";
    for (auto item : {CnfRetrieval::DecryptNew, CnfRetrieval::PgpMessagesOnly,
                      CnfRetrieval::PromptUnknownPassphrase, CnfRetrieval::UpdateAckSend,
                      CnfRetrieval::NewsDuplicateIndex})
      ret[item] = "1";
    ret[CnfRetrieval::DecodeBinaryInline] = "0";
    const char* viewer[] = {"178", "123", "154", "155", "31"};
    for (int k = 0; k < 5; ++k) pd[PD::ViewerColumnWidthFirst + k] = viewer[k];
    pd[PD::ViewerSortColumn] = "6";
    pd[PD::ViewerSortOrder] = "1";
    pd[PD::ViewerShortList] = "True";
    const char* place[] = {"864", "396", "10020", "8268", "0"};
    for (int k = 0; k < 5; ++k) pd[PD::ViewerLeft + k] = place[k];
  }
  if (version == "2.1.a") {
    if (pd[PD::OldNewsDuplicateSwitch] != "False") ret[CnfRetrieval::NewsDuplicateIndex] = "1";
    pd[PD::OldNewsDuplicateSwitch].clear();
  }
  using namespace CnfBooks;
  bool abc = version == "2.1.a" || version == "2.1.b" || version == "2.1.c";
  if ((abc || old) && !ContainsNoCase(books[DirectiveChoices], "Encrypt-Subject:"))
    InsertDirectives(books[DirectiveChoices], "Encrypt-Subject: \r\n");
  if (books[MiddlemanWarning].empty()) books[MiddlemanWarning] = "1";
  bool aToE = abc || version == "2.1.d" || version == "2.1.e";
  if ((aToE || old) && !ContainsNoCase(books[DirectiveChoices], "Encrypt-3DES:"))
    InsertDirectives(books[DirectiveChoices], "Encrypt-3DES: \r\nEncrypt-CAST: \r\n");
  if (old || (cur && f == 0)) books[DoubleClickOpensWindow] = "1";
  if (old || (cur && f < 2))
    books[MailReplyHeading] = books[NewsReplyHeading] = "On $date, $from wrote:";
}

namespace {

// A data file that could not be read at start-up is kept; saying so at every save (unattended
// ones included) would only repeat it.
void NoticeKeptFile(const std::filesystem::path& path, bool& shown) {
  if (shown) return;
  shown = true;
  MsgBox(LangOr(LangId::DataFileBlocked, "A data file that could not be read is kept as it is:") +
             "\r\n" + path.string(),
         mb::OKOnly | mb::Critical, Lang(LangId::Error));
}

}  // namespace

namespace {

class PlainOnlyStore final : public SecureConfigStore {
 public:
  bool Open(std::filesystem::path&) override { return true; }
  void Close(const std::filesystem::path&) override {}
  void Save() override {
    MsgBox(LangOr(LangId::SecureSaveMissing,
                  "Secure Mode cannot save the configuration; it was not saved."),
           mb::OKOnly | mb::Critical, Lang(LangId::Error));
  }
};

}  // namespace

SecureConfigStore& NullSecureConfigStore() {
  static PlainOnlyStore store;
  return store;
}

void SaveSettings() {
  State& s = St();
  // The two files are saved on their own: a failure of one never keeps the other from saving.
  std::string err = SaveProgramData();
  if (!err.empty() && s.ProgramDataSaveBlocked)
    NoticeKeptFile(s.DataDir / kProgramDataFileName, s.DataBlockedShown);
  else if (!err.empty())
    MsgBox(err, mb::OKOnly | mb::Critical, Lang(LangId::Error));
  if (SecureModeOn()) {
    if (s.ConfigSaveBlocked)
      return NoticeKeptFile(s.DataDir / kConfigSecureName, s.ConfigBlockedShown);
    return s.secureConfig->Save();
  }
  std::filesystem::path path = s.DataDir / kConfigFileName;
  if (s.ConfigSaveBlocked) return NoticeKeptFile(path, s.ConfigBlockedShown);
  err = WriteConfigFile(path);
  if (!err.empty()) MsgBox(err, mb::OKOnly | mb::Critical, Lang(LangId::Error));
}

}  // namespace zvl
