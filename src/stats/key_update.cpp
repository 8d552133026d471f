/*
 * Fetches remailer keys from the sources the user confirms and imports them into the key rings.
 * Run makes the checks and asks for the sources; Body then takes them line by line through
 * fetching, importing and deleting the fetched files, and ends with the report and the release of
 * the browser. The kind chosen in Run decides which setting holds the sources, whether a line
 * needs one address or two, and which import is used. An exception in Body leads to ErrorExit,
 * which does the releasing in place of Finish.
 */
#include "stats/key_update.h"

#include <filesystem>
#include <stdexcept>

#include "core/config_file.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/state.h"
#include "core/text_basics.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "core/window_commands.h"
#include "core/window_menus.h"
#include "pgp/key_transfer.h"
#include "pgp/mix_keys.h"
#include "pgp/mix_list.h"
#include "platform/files.h"
#include "stats/browser_rules.h"
#include "stats/stats_refresh.h"

namespace zvl {

namespace {

constexpr char kIndent[] = "      ";
constexpr long kMaxSourceIndex = 30;
constexpr long kMaxListIndex = 300;
constexpr int kLogGeneral = 4;  // the log's category of key imports

// Does nothing for an empty path and empties the path afterwards, so repeated calls are harmless.
// A file that cannot be deleted is passed over without an error.
void RemoveFile(std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::remove(path, ec);
  path.clear();
}

// The question shown before keys from an unprotected source come in.
std::string ConfirmationText(const std::string& address, const std::vector<ImportedKey>& keys) {
  std::string text = Lang(LangId::ConfirmKeys) + " " + address + kCrLf;
  for (const auto& k : keys)
    text += std::string(kCrLf) + Lang(k.isNew ? LangId::NewKey : LangId::ChangedKey) + " " +
            FingerprintGroups(k.fingerprint) + "  " + k.userId;
  return text;
}

}  // namespace

KeyUpdate::KeyUpdate(FetchEngine& engine, WebClient& web, BrowserSurface& surface)
    : engine_(engine), web_(web), surface_(surface) {}

// Returns a reference so that Failed can rewrite the list in place. The choice depends on kind_,
// which must be set first.
std::string& KeyUpdate::SourceCell() {
  return St().Cnf[CnfSec::Stats][kind_ == 0 ? CnfStats::CpunkKeyPages : CnfStats::MixKeyPages];
}

void KeyUpdate::Run(int kind) {
  auto& st = St();
  kind_ = kind;
  // No key source ships with the program: say where the addresses go rather than offer an
  // empty list.
  if (SourceCell().find_first_not_of(" \t\r\n") == std::string::npos) {
    LogEvent(Lang(kind == 0 ? LangId::NoCpunkKeySources : LangId::NoMixKeySources), 1, true, true);
    return;
  }
  // The folder and the connection are checked before any busy mark is set, so these early returns
  // have nothing to undo.
  std::string folder = std::filesystem::path(StatsPagePath()).parent_path().string();
  if (!EnsureDirectory(folder)) return;
  if (!StatsConnection()) return;
  int asList = 1;
  long height = 0, width = 0;
  std::string answer =
      AskInput(Lang(LangId::FetchKeysFromSources),
               Lang(kind == 0 ? LangId::GetCypherpunkKeys : LangId::GetMixmasterKeys), SourceCell(),
               asList, height, width);
  if (answer.empty()) return;
  // From here on, Finish or ErrorExit has to clear both marks again.
  st.KeyUpdateBusy = true;
  st.StatsBusy = true;
  try {
    Body(answer);
  } catch (const std::exception& e) {
    ErrorExit(e.what());
  }
}

void KeyUpdate::Body(std::string answer) {
  engine_.EnableBrowser(false);
  // An error while preparing the web client is ignored, and the sources are tried all the same.
  try {
    web_.WebReset();
    web_.WebAutoImages(false);
    web_.WebAutoRedirect(AutoMark(1));
  } catch (const std::exception&) {
  }
  std::vector<std::string> lines;
  // SplitLines gives the index of the last line, not a count, so the loop below includes it.
  long last = SplitLines(answer, lines, kMaxSourceIndex, false);
  count_ = 0;
  fetchedLists_.clear();
  refused_.clear();
  for (long i = 0; i <= last; ++i) Source(lines[static_cast<std::size_t>(i)]);
  // Runs after all sources, since a remailer may be listed by any of them. With no list fetched,
  // every stored remailer would look unlisted and be offered for removal.
  if (kind_ == 1 && !fetchedLists_.empty()) RemovalCheck();
  Report();
  Finish();
}

void KeyUpdate::Source(const std::string& line) {
  auto& st = St();
  const auto semicolon = line.find(';');
  // "list ; keys" gives a = "list" and b = "keys"; without a semicolon both are the whole line.
  // Kind 1 needs both parts and skips a line lacking either, while kind 0 fetches only the first.
  std::string a = Trim(line.substr(0, semicolon));
  std::string b = semicolon == std::string::npos ? a : Trim(line.substr(semicolon + 1));
  if (a.empty() || (kind_ == 1 && (semicolon == std::string::npos || b.empty()))) return;
  std::string error;
  SetStatus(Lang(LangId::Contacting) + " " + a, st.StatusText2);
  first_ = engine_.LoadDocument(a, false, true, error);
  // Keys vouch for themselves only over HTTPS at every step; a local file is asked about too.
  bool fetchedProtected = engine_.LastLoadProtected() && Lower(a.substr(0, 6)) == "https:";
  if (kind_ == 1 && !first_.empty()) {
    SetStatus(Lang(LangId::Contacting) + " " + b, st.StatusText2);
    second_ = engine_.LoadDocument(b, false, true, error);
    // One unprotected half is enough to make the pair count as unprotected.
    fetchedProtected =
        fetchedProtected && engine_.LastLoadProtected() && Lower(b.substr(0, 6)) == "https:";
    SetStatus("", st.StatusText2);
  }
  if (!first_.empty() && (kind_ == 0 || !second_.empty())) {
    if (kind_ == 0)
      ImportCpunk(first_, a, fetchedProtected);
    else
      ImportMix(first_, second_, a, b, fetchedProtected);
  } else {
    // Names the address that failed: the second one only if the first file arrived.
    Failed(line, first_.empty() ? a : b, error);
  }
  Cleanup();
}

void KeyUpdate::ImportCpunk(const std::string& file, const std::string& address,
                            bool protectedSource) {
  std::string reason;
  // Damaged or empty files are turned away before the user is asked anything.
  if (!KeyFileHoldsKeys(file, reason)) {
    KeyFileDamaged(address, reason);
    return;
  }
  if (!protectedSource) {
    std::vector<ImportedKey> keys;
    if (!PreviewKeyImport(file, StripTrailingBackslash(St().PData[PD::WorkFolder]), keys, reason)) {
      KeyFileDamaged(address, reason);
      return;
    }
    // The second button, No, is the default, so pressing Enter does not import. Any answer but Yes
    // leaves the file out of the count.
    if (!keys.empty() &&
        MsgBox(ConfirmationText(address, keys), mb::YesNo | mb::Question | mb::DefaultButton2,
               Lang(LangId::ImportKeys)) != mb::Yes)
      return;
  }
  ImportKeyFile(file);
  // Counts files here but keys in ImportMix; for this kind Report only looks at whether it is 0.
  ++count_;
}

// A fetched key file that GnuPG could not read, or that held no key: said in a box and the
// log, so that a damaged page is not taken for a good import.
void KeyUpdate::KeyFileDamaged(const std::string& address, const std::string& reason) {
  const std::string text = Lang(LangId::NoKeyImportedFrom) + " " + address;
  LogEvent(text + ": " + reason, kLogGeneral, false, false);
  MsgBox(text + kCrLf + kIndent + reason, mb::OKOnly | mb::Exclamation, Lang(LangId::ImportKeys));
}

void KeyUpdate::ImportMix(const std::string& list, const std::string& keys, const std::string& a,
                          const std::string& b, bool protectedSource) {
  MixImportNotes notes;
  // Unlike ImportCpunk, this asks no question itself but hands the warning to the import.
  if (!protectedSource) notes.warning = Lang(LangId::MixFilesUnprotected) + " " + a + " ; " + b;
  std::string title = a;
  int n = ImportMixKeys(list, keys, MixListPath(), MixKeyRingPath(), false, title, &notes);
  for (const auto& r : notes.refused) {
    const std::string text = Lang(LangId::MixKeysRefused) + " " + r.listLine;
    LogEvent(text + ": " + r.reason + " (" + a + ")", kLogGeneral, false, false);
    refused_ += std::string(kCrLf) + kCrLf + Lang(LangId::MixKeysRefused) + kCrLf + r.listLine +
                kCrLf + kIndent + r.reason;
  }
  // Refused keys were recorded above, so they are reported even if nothing was stored. A list that
  // brought no key does not take part in the removal check.
  if (n == 0) return;
  std::string text;
  if (!ReadFileBytes(list, text)) throw std::runtime_error("cannot read " + list);
  // The line breaks around the text let RemovalCheck find a name on the first line as well.
  fetchedLists_ += kCrLf + text + kCrLf;
  count_ += n;
}

// A source that could not be fetched (or read): the failure box, whose check box moves the
// source line to the end of its list. An empty `line` is never moved.
void KeyUpdate::Failed(const std::string& line, const std::string& address,
                       const std::string& error) {
  auto& st = St();
  int check = 0;
  bool answered = false;
  TimedMsgBox(Lang(LangId::UnableToLoad) + " " + address + kCrLf + kIndent + error, 0,
              Lang(LangId::Error), 0, 1, 0, "", "", "",
              line.empty() ? "" : Lang(LangId::MoveSourceToEnd), check, answered);
  if (check != 1 || line.empty()) return;
  // The stored list is changed, not the answer being worked through, so the current run keeps its
  // order.
  SourceCell() = MoveSourceToEnd(SourceCell(), line);
  if (!st.SettingsCheckRunning) SaveSettings();
}

void KeyUpdate::RemovalCheck() {
  std::string whole;
  MixRemailer unused;
  FindMixRemailer(whole, unused);
  std::vector<std::string> lines;
  long last = SplitLines(whole, lines, kMaxListIndex, false);
  const std::string fetched = Lower(fetchedLists_);
  for (long i = 0; i <= last; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    const std::string trimmed = Trim(line);
    const std::string name = LeftOf(trimmed, " ");
    // A name counts as listed only at the start of a line and with a space after it: "abc" is not
    // found in "abcd " or "xabc ". Both sides are in lower case, so case does not matter.
    if (fetched.find(Lower(kCrLf + name + " ")) != std::string::npos) continue;
    int answer = MsgBox(Lang(LangId::TheRemailer) + " " + name + " " +
                            Lang(LangId::AskRemoveUnlistedRemailer) + "\r\r" + line,
                        mb::YesNoCancel | mb::Question | mb::DefaultButton2,
                        Lang(LangId::MixmasterKeyImport));
    // Cancel ends the questions, but removals already confirmed stay.
    if (answer == mb::Cancel) break;
    if (answer == mb::Yes) AddMixKey(trimmed, MixListPath(), MixKeyRingPath(), true);
  }
}

void KeyUpdate::Report() {
  if (kind_ == 1) {
    // Kind 1 always gets a box, even for 0 keys; only a count of exactly 1 takes the singular
    // text. Kind 0 stays silent if nothing was imported.
    const std::string stored =
        count_ == 1 ? "1 " + Lang(LangId::OneMixmasterKeyStored)
                    : std::to_string(count_) + " " + Lang(LangId::MixmasterKeysStored);
    MsgBox(stored + refused_, mb::OKOnly | (refused_.empty() ? mb::Information : mb::Exclamation),
           "Zorvel");
  } else if (count_ != 0) {
    MsgBox(Lang(LangId::KeyImportEnded), mb::OKOnly | mb::Information, Lang(LangId::ImportKeys));
  }
}

void KeyUpdate::Finish() {
  auto& st = St();
  surface_.SetStatusText("");
  // A failing reset must not keep the steps below from giving the browser back.
  try {
    web_.WebReset();
  } catch (const std::exception&) {
  }
  engine_.history.Clear();
  // The settings check runs with the controls still disabled and both busy marks set. It is
  // skipped if such a check is already under way.
  if (!st.SettingsCheckRunning) RunCheckSettings("Remailers", true, true);
  engine_.EnableBrowser(true);
  st.KeyUpdateBusy = false;
  st.StatsBusy = false;
  SetStatus("", st.StatusText2);
  st.mainLog->RefreshFileLists();
}

void KeyUpdate::ErrorExit(const std::string& what) {
  auto& st = St();
  // The exception skipped the clean-up in Source, so the files of the interrupted source are
  // deleted here. Keys imported from earlier sources stay.
  Cleanup();
  MsgBox(Lang(LangId::UnexpectedError) + kCrLf + kIndent + what, mb::OKOnly | mb::Critical,
         Lang(LangId::Error));
  try {
    web_.WebReset();
  } catch (const std::exception&) {
  }
  engine_.history.Clear();
  engine_.EnableBrowser(true);
  st.KeyUpdateBusy = false;
  st.StatsBusy = false;
  SetStatus("", st.StatusText2);
  surface_.SetStatusText("");
}

void KeyUpdate::Cleanup() {
  RemoveFile(first_);
  RemoveFile(second_);
}

}  // namespace zvl
