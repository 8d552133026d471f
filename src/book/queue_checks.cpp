// The checks and questions of a queueing run: archive target, addressing, header lines, work
// folder, chain warnings, statistics age, split size, the run's settings and, with an AUTO hop,
// the hop check of every hop before anything is built.
#include <chrono>
#include <cmath>
#include <filesystem>
#include <utility>

#include "book/book_document.h"
#include "book/book_file.h"
#include "book/queue_headers.h"
#include "book/queue_run.h"
#include "book/queue_stages.h"
#include "chain/hop_check.h"
#include "core/address_helpers.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/util.h"
#include "pgp/mix_list.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

// Only OK counts as consent. `cancelDefault` makes Cancel the preselected button, so that a
// careless Enter does not agree.
bool Ask(int text, int icon, int title, bool cancelDefault = false) {
  const int style = mb::OKCancel | icon | (cancelDefault ? mb::DefaultButton2 : mb::DefaultButton1);
  return MsgBox(Lang(text), style, Lang(title)) == mb::OK;
}

std::string FirstWord(const std::string& line) { return LeftOf(line, " "); }

// Compares the first six letters only, so whatever follows them on the hop's line does not matter.
bool BeginsRandom(const std::string& hopLine) { return Lower(hopLine.substr(0, 6)) == "random"; }

// Seconds from the file's last change to the clock's now; -1 when the file has none.
long long FileAgeSeconds(const std::string& path) {
  std::error_code ec;
  const auto written = std::filesystem::last_write_time(path, ec);
  if (ec) return -1;
  // File times use their own clock and must be converted before the difference to the program's
  // clock means anything.
  const auto sys = std::chrono::file_clock::to_sys(written);
  return std::chrono::duration_cast<std::chrono::seconds>(St().clock->Now() - sys).count();
}

// A Queue run replaces the book's replay files. Leftovers of an earlier run with more parts would
// otherwise be replayed along with the new ones.
StageOutcome OldReplayFiles(const std::string& base) {
  return DeleteBookReplayFiles(base) ? StageOutcome::Go : StageOutcome::Error;
}

StageOutcome ArchiveTarget(QueueRun& run, BookDocument& doc) {
  // Only a Queue run is archived, so a Replay passes even with an incomplete archive choice.
  if (run.Mode != queuemode::Queue || doc.cboArcType == 0) return StageOutcome::Go;
  doc.cboArchive = Trim(doc.cboArchive);
  doc.txtArchive = Trim(doc.txtArchive);
  run.ArchiveType = doc.cboArcType;
  // Types 1 and 2 use the Sent folder under the mail folder, 3 and 4 the chosen folder, and higher
  // ones the text field as typed.
  if (run.ArchiveType <= 2)
    run.ArchiveTarget = St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] + "/Sent";
  else if (run.ArchiveType <= 4)
    run.ArchiveTarget = doc.cboArchive;
  else
    run.ArchiveTarget = doc.txtArchive;
  if (run.ArchiveTarget.empty()) return StageFailed(run, Lang(LangId::ChooseArchiveCopyTarget));
  // Types above 4 do not name a folder to prepare, so nothing is created for them.
  if (run.ArchiveType <= 4 && !EnsureDirectory(run.ArchiveTarget)) return StageOutcome::Silent;
  return StageOutcome::Go;
}

void AutoSave(const QueueRun& run, BookDocument& doc) {
  const auto& bk = doc.BKData;
  // Reads run.Nym, so the caller must set that first. A nym message that keeps replay files is
  // saved even without the autosave setting, unless the archive type is 1 or 3.
  const bool replayKept = run.Mode == queuemode::Queue && bk[12] == "True" && !run.Nym.empty() &&
                          doc.cboArcType != 1 && doc.cboArcType != 3;
  if (bk[11] == "True" || replayKept) SaveBook(doc, doc.Path(), 0);
}

bool HoldsLineBreak(const std::string& text) {
  return text.find_first_of("\r\n") != std::string::npos;
}

// Every field that becomes a line of a queue entry or of a message header is one line: a
// line break would let the field add header lines of its own (a "Bcc:" the sender takes for a
// recipient). The fields are named by their labels in the window. The book's path is the
// entry's origin line.
StageOutcome SingleLineFields(QueueRun& run, const BookDocument& doc) {
  // A Replay takes its message from the replay file, so the fields it does not use are entered as
  // null and skipped by the loop.
  const bool queue = run.Mode == queuemode::Queue;
  const std::pair<const char*, const std::string*> fields[] = {
      {"To", &doc.cboTo[0]},
      {"Nym", &doc.cboNym},
      {"CC", queue ? &doc.cboTo[1] : nullptr},
      {"Bcc", queue ? &doc.cboTo[2] : nullptr},
      {"Subject", queue ? &doc.txtSubject : nullptr},
      {"N-C", queue ? &doc.cboNC : nullptr}};
  for (const auto& [name, value] : fields)
    if (value && HoldsLineBreak(*value))
      return StageFailed(run, Lang(LangId::FieldHoldsLineBreak) + "\r" + name);
  if (HoldsLineBreak(doc.Path()))
    return StageFailed(run, Lang(LangId::BookNameHoldsLineBreak) + "\r" + doc.Path());
  return StageOutcome::Go;
}

// Sets the destination and source file from what lies beside the book. A "._@@" file wins over
// "._AA" and needs a config destination; the part files go to the "send" address at the nym's
// host, so they need a valid nym.
StageOutcome ReplayDetection(QueueRun& run, BookDocument& doc) {
  const std::string base = BookBase(doc);
  if (ReplayFileExists(base + "._@@")) {
    run.Destination = Trim(doc.cboTo[0]);
    // The comparison is case-sensitive: only a lower-case "config@" at the very start is accepted.
    if (run.Destination.substr(0, 7) != "config@" || ExtractAddress(run.Destination).empty())
      return StageFailed(run, Lang(LangId::ReplayNeedsConfigAddress));
    run.ReplayFile = base + "._@@";
  } else if (!ReplayFileExists(base + "._AA")) {
    return StageFailed(run, Lang(LangId::NoReplayFileOfBook) + "\r" + base + "._AA");
  } else if (ExtractAddress(run.Nym).empty()) {
    return StageFailed(run, Lang(LangId::ReplayingMessagePartsNeedsNym));
  } else {
    // Everything after the nym's @ is kept as the host.
    run.Destination = "send@" + run.Nym.substr(run.Nym.find('@') + 1);
    run.ReplayFile = base + "._AA";
  }
  // The limit is 518400 seconds; a file exactly six days old passes without a question. An
  // unreadable file time gives -1 and asks nothing either.
  if (FileAgeSeconds(run.ReplayFile) > 6 * 86400 &&
      !Ask(LangId::ReplayFileOld, mb::Question, LangId::RemailerWarning))
    return StageOutcome::Silent;
  return StageOutcome::Go;
}

StageOutcome NewsPost(QueueRun& run, const BookDocument& doc, const std::string& prefix) {
  const std::string lower = Lower(prefix);
  // The prefix must suit the chain: "post" goes only with Mixmaster, while "post-to" and
  // "anon-post-to" go only with the other type.
  if (lower == "post" && doc.chainType == 0)
    return StageFailed(run, Lang(LangId::PostDestinationNeedsMixmasterChain));
  if (lower != "post" && doc.chainType == 1)
    return StageFailed(run, Lang(LangId::MixmasterChainPostsPostDestination));
  if (!run.Nym.empty()) return StageFailed(run, Lang(LangId::NoNewsPostThroughNym));
  // A dot is the only test of the group name here.
  if (run.Destination.find('.') == std::string::npos)
    return StageFailed(run, Lang(LangId::ToFieldHoldsNoValidAddress));
  if (doc.HopCount() == 0) return StageFailed(run, Lang(LangId::NewsPostNeedsRemailerChain));
  run.IsPost = true;
  // Blanks go from the group list but one is put back after the colon: "post:alt.test, misc.test"
  // becomes "post: alt.test,misc.test".
  run.Destination = prefix + ": " + ReplaceAll(run.Destination.substr(prefix.size() + 1), " ", "");
  return StageOutcome::Go;
}

StageOutcome Recipient(QueueRun& run, const std::string& prefix) {
  // A "null:" destination is accepted without an address.
  if (!ExtractAddress(run.Destination).empty() || Lower(prefix) == "null") return StageOutcome::Go;
  std::string name = Trim(run.Destination);
  // A single word without @ or comma may be a remailer's name, which is then replaced by its
  // address. A list of names is refused.
  if (!name.empty() && name.find_first_of("@,") == std::string::npos) {
    RemailerInfo info;
    if (FindRemailer(name, rk::Any, info)) {
      run.Destination = info.address;
      return StageOutcome::Go;
    }
  }
  return StageFailed(run, Lang(LangId::ToFieldHoldsNoValidAddress));
}

// "Newsgroups:" (any case) with something after it on its line.
bool NamesNewsgroups(const std::string& headers) {
  const std::string lower = Lower(headers);
  // The search runs on a lower-case copy, but the text is cut from the original. The 11 is the
  // length of "newsgroups:".
  const std::size_t at = lower.find("newsgroups:");
  if (at == std::string::npos) return false;
  const std::string rest = headers.substr(at + 11);
  return !Trim(LeftOf(rest, "\r\n")).empty();
}

void OldMixmasterExit(QueueRun& run, const BookDocument& doc) {
  // Matters only when the last Mixmaster hop itself delivers, which is not the case for a nym
  // message.
  if (!run.Nym.empty() || doc.chainType != 1 || doc.HopCount() == 0) return;
  std::string last = FirstWord(TrimLeft(doc.lstRemailers[doc.HopCount() - 1]));
  MixRemailer mix;
  // A hop that is not in the Mixmaster list leaves the flag unset.
  if (FindMixRemailer(last, mix) > 0 && mix.version.substr(0, 5) != "2.0.3") run.OldMixExit = true;
}

// Works on the trimmed To field, which is also written back to the book. The destination is
// settled first, because the questions about subject and nym depend on it.
StageOutcome Addressing(QueueRun& run, BookDocument& doc) {
  doc.cboTo[0] = Trim(doc.cboTo[0]);
  run.Destination = doc.cboTo[0];
  const std::size_t colon = run.Destination.find(':');
  const std::string prefix = colon == std::string::npos ? "" : run.Destination.substr(0, colon);
  const std::string lower = Lower(prefix);
  const bool post = lower == "post" || lower == "post-to" || lower == "anon-post-to";
  const StageOutcome to = post ? NewsPost(run, doc, prefix) : Recipient(run, prefix);
  if (to != StageOutcome::Go) return to;
  // A Newsgroups header makes the message a post even when To holds an ordinary recipient, so the
  // subject question applies to it too.
  if (NamesNewsgroups(doc.txtHeaders[0])) run.IsPost = true;
  if (Trim(doc.txtSubject).empty() && run.IsPost &&
      !Ask(LangId::NewsPostWithoutSubject, mb::Question, LangId::RemailerWarning))
    return StageOutcome::Silent;
  doc.cboNC = Trim(doc.cboNC);
  run.NymCommands = doc.cboNC;
  if (!run.Nym.empty() && ExtractAddress(run.Nym).empty())
    return StageFailed(run, Lang(LangId::NymFieldHoldsNoAddress));
  if (run.Destination.substr(0, 7) == "config@" && !run.Nym.empty() && doc.nymConfigMark &&
      !Ask(LangId::ConfigMessageWithNym, mb::Question, LangId::RemailerWarning))
    return StageOutcome::Silent;
  OldMixmasterExit(run, doc);
  // Null and Ctrl-Z characters become blanks in the book's own header text, before
  // CleanExtraHeaders takes the lines over.
  for (char& c : doc.txtHeaders[0])
    if (c == '\0' || c == '\x1A') c = ' ';
  return CleanExtraHeaders(run, doc.txtHeaders[0], doc.chainType == 1 && doc.HopCount() > 0);
}

StageOutcome ChainWarnings(const BookDocument& doc) {
  const int hops = doc.HopCount();
  if (hops > 0) {
    // Several copies differ in route only if some hop before the last is random. The loop leaves
    // out the last hop, so a chain of one hop always asks.
    if (doc.chainType == 1 && SafeVal(doc.BKData[0]) > 1) {
      bool randomBefore = false;
      for (int i = 0; i < hops - 1; ++i)
        randomBefore = randomBefore || BeginsRandom(doc.lstRemailers[i]);
      if (!randomBefore &&
          !Ask(LangId::SeveralChainsNoRandomHop, mb::Question, LangId::RemailerWarning))
        return StageOutcome::Silent;
    }
    if (BeginsRandom(doc.lstRemailers[hops - 1]) &&
        SafeVal(St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings]) == 1 &&
        !Ask(LangId::LastHopRandom, mb::Question, LangId::RemailerCapabilityWarning))
      return StageOutcome::Silent;
  } else if (ZeroRemailerWarningsOn() && !Ask(LangId::NoRemailerChainSendDirectly, mb::Exclamation,
                                              LangId::RemailerWarning, true)) {
    return StageOutcome::Silent;
  }
  return StageOutcome::Go;
}

// HopNames and HopDirectives stay parallel, one entry per hop. HasAuto decides whether the
// statistics question and the hop check run, so this must come before both.
void RunSettings(QueueRun& run, BookDocument& doc) {
  const int hops = doc.HopCount();
  run.HopCount = hops;
  run.HopNames.clear();
  run.HopDirectives.clear();
  run.HasAuto = false;
  for (int i = 0; i < hops; ++i) {
    run.HopNames.push_back(FirstWord(doc.lstRemailers[i]));
    run.HopDirectives.push_back(doc.RemDirect[i]);
    if (Lower(run.HopNames.back()) == "auto") run.HasAuto = true;
  }
}

StageOutcome StatisticsAge(const QueueRun& run, BookDocument& doc) {
  if (!run.HasAuto || doc.statsQuestionAsked || SafeNow() - St().KeepDate[3] <= 1)
    return StageOutcome::Go;
  // Set before the question is answered, so a refusal counts as asked and the next run of this
  // book does not ask again.
  doc.statsQuestionAsked = true;
  return Ask(LangId::StatisticsOlderThanDay, mb::Question, LangId::RemailerWarning)
             ? StageOutcome::Go
             : StageOutcome::Silent;
}

StageOutcome SplitAndSettings(QueueRun& run, BookDocument& doc) {
  // The floor comes before the sign is dropped, so 1500.7 gives 1500 but -2000.5 gives 2001. The
  // cleaned number is written back to the field.
  const double size = std::fabs(std::floor(SafeVal(doc.txtSplit)));
  doc.txtSplit = Trim(SignPosition(size));
  run.SplitSize = SafeVal(doc.txtSplit);
  // The minimum applies only while splitting is switched on; otherwise any size is kept.
  if (doc.chkSplit != 0 && run.SplitSize < 1024)
    return StageFailed(run, Lang(LangId::SplitSizeMustLeast1024));
  run.Split = doc.chkSplit;
  run.Subject = doc.txtSubject;
  // At most five copies: a setting of 8 runs as 5.
  run.Chains = std::min(SafeVal(doc.BKData[0]), 5.0);
  run.ChainType = doc.chainType;
  const bool cpunkHops = doc.chainType == 0 && doc.HopCount() > 0;
  // Reset first, so that limits stay off unless this chain type has hops and the book sets a
  // non-zero number of hours.
  run.Limits = HopLimitRecord{};
  if (cpunkHops && SafeVal(doc.BKData[9]) != 0) {
    run.Limits.enabled = true;
    run.Limits.count = "1";
    run.Limits.hoursFromNow = Trim(SignPosition(SafeVal(doc.BKData[9])));
  }
  run.Remix = doc.BKData[14] == "True" && cpunkHops;
  return StageOutcome::Go;
}

// Checks all hops up front, so that a refusal comes before any file is built. Chains without AUTO
// skip it because Build lets the builder warn instead.
StageOutcome HopPreCheck(QueueRun& run, BookDocument& doc) {
  if (!run.HasAuto) return StageOutcome::Go;
  doc.lblStat = Lang(LangId::CheckingRemailerChain);
  for (int i = 0; i < run.HopCount; ++i) {
    const bool last = i == run.HopCount - 1;
    HopCheckRequest req;
    req.hop = run.HopNames[i];
    // For Mixmaster only the last hop's directives are passed on; the other chain type passes them
    // for every hop.
    req.directives = (run.ChainType == 1 && !last) ? "" : doc.RemDirect[i];
    req.chainType = run.ChainType;
    req.hopNumber = i + 1;
    req.nextHop = last ? "" : run.HopNames[i + 1];
    req.finalDestination = last ? run.Destination : "";
    req.silent = false;
    req.warnings = true;
    // With remix on, the last hop gets 2 and the others 1, so a chain of three gives 1, 1, 2.
    // Without it the code is 0.
    req.positionCode = run.Remix ? (last ? 2 : 1) : 0;
    HopCheckResult result;
    if (!CheckHop(req, result, run.Limits)) return StageOutcome::Silent;
  }
  return StageOutcome::Go;
}

}  // namespace

// Wipes the passphrase on every way out, including an exception that skips the ordinary clean-up.
QueueRun::~QueueRun() { OverwriteSecret(SignPassphrase); }

// All replay file names are built on this, so a change to its form would leave the files of
// existing books unfound.
std::string BookBase(const BookDocument& doc) {
  const std::string path = doc.Path();
  return SplitPath(path, 0) + SplitPath(SplitPath(path, 1), 2);
}

StageOutcome RunQueueChecks(QueueRun& run, BookDocument& doc) {
  const std::string base = BookBase(doc);
  // Done before any other check, so even a Queue run that is stopped later has removed the old
  // replay files.
  if (run.Mode == queuemode::Queue && OldReplayFiles(base) != StageOutcome::Go)
    return StageFailed(run, Lang(LangId::UnableDeleteOldReplayFiles) + "\r" + base + "._*");
  doc.lblStat = Lang(LangId::CheckingBook);
  if (doc.HopCount() > 0 && doc.chainType == 1 &&
      St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].empty())
    return StageFailed(run, Lang(LangId::MixmasterNotSetUp));
  doc.cboNym = Trim(doc.cboNym);
  // Set before AutoSave, SingleLineFields and the addressing, which all use the trimmed nym.
  run.Nym = doc.cboNym;
  StageOutcome out = ArchiveTarget(run, doc);
  if (out != StageOutcome::Go) return out;
  AutoSave(run, doc);
  // Comes before the fields are turned into destinations and headers, so no value with a line
  // break reaches an entry.
  if ((out = SingleLineFields(run, doc)) != StageOutcome::Go) return out;
  out = run.Mode == queuemode::Replay ? ReplayDetection(run, doc) : Addressing(run, doc);
  if (out != StageOutcome::Go) return out;
  doc.txtWork = StripTrailingBackslash(doc.txtWork);
  // An empty field means the program's general work folder.
  run.WorkFolder = doc.txtWork.empty() ? St().PData[PD::WorkFolder] : doc.txtWork;
  if (!EnsureDirectory(run.WorkFolder)) return StageOutcome::Silent;
  if ((out = ChainWarnings(doc)) != StageOutcome::Go) return out;
  RunSettings(run, doc);
  if ((out = StatisticsAge(run, doc)) != StageOutcome::Go) return out;
  if ((out = SplitAndSettings(run, doc)) != StageOutcome::Go) return out;
  // Cleared right before the hop check, so warnings confirmed in an earlier run are put to the
  // user again.
  St().chain.ConfirmedWarnings.Clear();
  return HopPreCheck(run, doc);
}

}  // namespace zvl
