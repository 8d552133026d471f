// The chain stage of every part of a queueing run (AUTO hops resolved, the chain built, the
// packets previewed and written as held queue entries) and, after the last part, the commit
// of all held entries at once and the success report.
#include <cmath>

#include "book/book_document.h"
#include "book/hop_preview_request.h"
#include "book/queue_entry.h"
#include "book/queue_stages.h"
#include "chain/chain_builder.h"
#include "chain/chain_resolve.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/message_box.h"
#include "core/prompts.h"
#include "core/text_basics.h"
#include "core/util.h"
#include "pgp/remailer_directory.h"

namespace zvl {

namespace {

// The limit holds for the entries of all parts of one run together.
constexpr int kMaxEntries = 1024;
// A Mixmaster packet file below this size is taken as a failed build.
constexpr long long kMinMixPacket = 28800;
constexpr int kQueueLog = 0;  // the log's queue category

// The status label of the book window as the chain builder sees it.
class BookProgress : public ChainProgress {
 public:
  // Keeps only a reference, so the object must not outlive the book record; Build holds it on its
  // stack for the length of one call.
  explicit BookProgress(BookDocument& doc) : doc_(doc) {}
  bool HasStatus() const override { return true; }
  void SetStatus(const std::string& text) override { doc_.lblStat = text; }
  void BusyPointer() override { doc_.mousePointer = 13; }
  void Refresh() override {}

 private:
  BookDocument& doc_;
};

// A book set to Mixmaster but without hops is sent as a plain message, so the packet rules must
// not apply to it.
bool MixWithHops(const QueueRun& run) { return run.ChainType == 1 && run.HopCount > 0; }

bool IsAuto(const std::string& hop) { return Lower(hop) == "auto"; }

// The chain-stage clean-up.
StageOutcome ChainCleanup(QueueRun& run, const BookDocument& doc, StageOutcome exit) {
  DeleteSplitParts(run);
  DeleteHeldEntries(run);
  DeleteRunReplayFiles(run, doc);
  return exit;
}

StageOutcome CancelPart(QueueRun& run, const BookDocument& doc) {
  DeleteFiles(run.PartFile);
  return ChainCleanup(run, doc, StageOutcome::Silent);
}

// One resolution pass of up to four attempts: -1, or the hop that found no remailer.
int ResolvePass(QueueRun& run) {
  ChainResolveRequest req;
  req.hopCount = run.HopCount;
  req.chainType = run.ChainType;
  req.destination = run.PartRecipient;
  // Measured now, because Build deletes the part file.
  req.messageSize = FileBytes(run.PartFile);
  req.limitsEnabled = run.Limits.enabled;
  req.mixCheck = run.Remix;
  int failed = -1;
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Every attempt starts again from the names in the book; otherwise hops filled in by a failed
    // attempt would no longer be AUTO and would not be drawn again. Without an AUTO hop this copy
    // is already the result.
    run.ResolvedHops = run.HopNames;
    if (!run.HasAuto) return -1;
    failed = ResolveChain(run.ResolvedHops, run.HopDirectives, req);
    if (failed == -1) return -1;
  }
  return failed;
}

std::string DrawnHopList(const QueueRun& run) {
  std::string list;
  for (int i = 0; i < run.HopCount; ++i) {
    std::string name = run.ResolvedHops[i];
    // The cast to unsigned char is required, since toupper is undefined for negative values.
    if (!name.empty())
      name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    // The star marks a drawn hop: AUTO resolved to "alpha" shows as "Alpha *", a fixed "beta" just
    // as "Beta".
    list += "     " + name + " " + (IsAuto(run.HopNames[i]) ? "*" : "") + kCrLf;
  }
  return list;
}

// Step 2: the hops resolved and, with Preview, confirmed.
StageOutcome Resolution(QueueRun& run, BookDocument& doc) {
  if (run.HasAuto) doc.lblStat = Lang(LangId::ChoosingRemailersAutoHops);
  // Retry after a failure and No at the confirmation both lead back here for a fresh draw. Yes
  // leaves with the hops as shown, and any other answer, or a closed window, cancels the part.
  for (;;) {
    const int failed = ResolvePass(run);
    if (failed != -1) {
      const int answer =
          MsgBox(Lang(LangId::NoRemailerCouldFoundHop) + " " + std::to_string(failed) + "\r\r" +
                     Lang(LangId::RetryDrawsAgainCancelStops),
                 mb::RetryCancel | mb::Critical | mb::DefaultButton2, Lang(LangId::Error));
      if (WindowGone(doc) || answer != mb::Retry) return CancelPart(run, doc);
      continue;
    }
    // Only drawn hops need confirming; fixed ones are what the user entered.
    if (!run.Preview || !run.HasAuto) return StageOutcome::Go;
    const std::string text = Lang(LangId::RemailersDrawnAutoHops) + ":\r\r" + DrawnHopList(run) +
                             "\r" + Lang(LangId::UseOrDrawRemailersAgain);
    const int answer = MsgBox(text, mb::YesNoCancel | mb::Question, Lang(LangId::ConfirmRemailers));
    if (WindowGone(doc)) return CancelPart(run, doc);
    if (answer == mb::Yes) return StageOutcome::Go;
    if (answer != mb::No) return CancelPart(run, doc);
  }
}

// Step 3 and 4: the build, the first hop's address, the limits warning.
StageOutcome Build(QueueRun& run, BookDocument& doc) {
  BookProgress progress(doc);
  ChainBuild b;
  b.messageFile = run.PartFile;
  b.destination = run.PartRecipient;
  b.hops = run.ResolvedHops;
  b.directives = run.HopDirectives;
  b.hopCount = run.HopCount;
  b.chainType = run.ChainType;
  b.headers = run.EntryHeaders;
  b.folder = run.WorkFolder;
  // With an AUTO hop, HopPreCheck has already asked its warnings before anything was built, so the
  // builder does not ask again.
  b.warnings = !run.HasAuto;
  b.preview = run.Preview;
  b.statusText = run.PartStatus;
  b.window = &progress;
  b.limits = run.Limits;
  b.errorText = run.StageError;
  b.mixCheck = run.Remix;
  b.copies = static_cast<int>(run.Chains);
  run.PacketFile = BuildRemailerChain(b);
  // The builder may have switched the preview off. Keeping that in `run` makes it hold for the
  // packet previews and the remaining parts.
  run.Preview = b.preview;
  run.StageError = b.errorText;
  run.Limits.applied = b.limits.applied;
  DeleteFiles(run.PartFile);
  // The name is cleared along with the file so that later clean-ups no longer refer to it.
  run.PartFile.clear();
  // The builder has received the headers, so the entry to the first hop starts without them.
  run.EntryHeaders.clear();
  // From here the entry goes to the first hop, not to the final recipient. The hop's name stays as
  // the recipient if the directory does not know it.
  run.PartRecipient = run.ResolvedHops[0];
  std::string name = run.ResolvedHops[0];
  RemailerInfo info;
  if (FindRemailer(name, run.ChainType, info)) run.PartRecipient = info.address;
  if (WindowGone(doc)) {
    if (!run.PacketFile.empty()) {
      // The result may be one file or a numbered set, so both forms are deleted.
      DeleteFiles(run.PacketFile);
      DeleteFiles(run.PacketFile + ".*");
    }
    return ChainCleanup(run, doc, StageOutcome::Silent);
  }

  // Expiration was requested but no hop took it, so the user decides whether to send without it.
  if (run.Limits.enabled && !run.Limits.applied && !run.PacketFile.empty()) {
    const int answer = MsgBox(Lang(LangId::NoRemailerChainTakesExpiration),
                              mb::OKCancel | mb::Exclamation, Lang(LangId::ExpirationNotApplied));
    if (answer != mb::OK || WindowGone(doc)) {
      // Emptying both the error text and the packet name makes the tests below treat the refusal
      // as a silent exit and not as a failed build.
      run.StageError.clear();
      DeleteFiles(run.PacketFile);
      DeleteFiles(run.PacketFile + ".*");
      run.PacketFile.clear();
    }
  }
  // The packet name and the error text decide together: a name means success, neither means the
  // user stopped, and a text alone means an error.
  if (!run.PacketFile.empty()) return StageOutcome::Go;
  if (run.StageError.empty()) return ChainCleanup(run, doc, StageOutcome::Silent);
  // The box goes when it is answered; the log keeps why the chain could not be built (the PGP
  // layer's reason for a refused remailer key among it).
  LogEvent(Lang(LangId::NotQueued) + " " + doc.Path() + kCrLf + "      " + run.StageError,
           kQueueLog, false, false);
  run.ErrorText = run.StageError;
  return ChainCleanup(run, doc, StageOutcome::Error);
}

// Deletes both file forms because the caller may have found either. Held entries of earlier parts
// are left to DropRunFiles, which runs on every error.
StageOutcome SmallMixPacket(QueueRun& run) {
  DeleteFiles(run.PacketFile);
  DeleteFiles(run.PacketFile + ".*");
  DeleteSplitParts(run);
  run.ErrorText =
      Lang(LangId::MixmasterCouldNotBuildMessage) + "\r" + Lang(LangId::EncodedFileEmpty);
  return StageOutcome::Error;
}

// Step 5: the packet files of the part.
StageOutcome PacketFiles(QueueRun& run) {
  // No file under the plain name means the message became several packets, numbered from 1 without
  // gaps. With .1, .2 and .3 present the loop stops at k = 4, giving a count of 3.
  if (MixWithHops(run) && SafeDir(run.PacketFile).empty()) {
    int k = 1;
    for (; !SafeDir(run.PacketFile + "." + std::to_string(k)).empty(); ++k)
      if (FileBytes(run.PacketFile + "." + std::to_string(k)) < kMinMixPacket)
        return SmallMixPacket(run);
    run.PacketCount = k - 1;
  } else {
    run.PacketCount = 1;
    // Other chain types have no minimum size.
    if (MixWithHops(run) && FileBytes(run.PacketFile) < kMinMixPacket) return SmallMixPacket(run);
  }
  run.PacketTotal += run.PacketCount;
  return StageOutcome::Go;
}

// Step 6: the packet previews.
StageOutcome PacketPreviews(QueueRun& run, BookDocument& doc) {
  if (!run.Preview) return StageOutcome::Go;
  HopPreviewRequest req;
  std::string word;
  // Without nym and hops the text shown is already the message the recipient gets, so it is titled
  // as the final message and not as a packet stage.
  if (run.Nym.empty() && run.HopCount == 0 && run.Mode == queuemode::Queue) {
    word = req.stageTitle = Lang(LangId::FinalMessage);
    req.kind = -1;
  } else {
    word = Lang(LangId::PacketStage);
    req.stageTitle = Lang(LangId::Stage) + " " + Lang(LangId::PacketStage);
    req.kind = run.ChainType;
  }
  // A Mixmaster packet shows its headers alone; otherwise the To line of the entry is put in
  // front.
  req.headerText =
      MixWithHops(run) ? run.EntryHeaders : "To: " + run.PartRecipient + kCrLf + run.EntryHeaders;
  req.headerSplit = MixWithHops(run);
  // Answer 1 clears run.Preview, which ends this loop and also skips the previews of all later
  // parts.
  for (int k = 1; k <= run.PacketCount && run.Preview; ++k) {
    const bool one = run.PacketCount == 1;
    const std::string label = one ? run.PartStatus
                                  : run.PartStatus + "   [" + Lang(LangId::Packet) + " " +
                                        std::to_string(k) + "/" + std::to_string(run.PacketCount) +
                                        "]";
    req.statusText = word + " " + label;
    // True only for the last packet of the last part: with 2 parts of 3 packets, that is packet 3
    // of part index 1.
    req.lastStage = k == run.PacketCount && run.PartIndex == run.PartCount - 1;
    req.bodyFile = one ? run.PacketFile : run.PacketFile + "." + std::to_string(k);
    const int answer = St().book.hopPreview->Show(req);
    // A cancel drops the entries of earlier parts as well, so a split message is never queued in
    // part.
    if (answer == 2 || answer == -1 || WindowGone(doc)) {
      DeleteSplitParts(run);
      DeleteFiles(one ? run.PacketFile : run.PacketFile + ".*");
      DeleteHeldEntries(run);
      DeleteRunReplayFiles(run, doc);
      return StageOutcome::Silent;
    }
    if (answer == 1) run.Preview = false;
  }
  return StageOutcome::Go;
}

// Step 7: the held queue entries of the part.
StageOutcome QueueEntries(QueueRun& run, const BookDocument& doc) {
  // Kept for the size note in CommitRun, which is shown only for a single part of this chain type.
  if (run.PartCount == 1 && run.ChainType == 0) run.FinalPacketSize = FileBytes(run.PacketFile);
  // Tested before anything is added: with 1000 entries held, 24 more packets fit and 25 are
  // refused.
  if (run.EntryCount + run.PacketCount > kMaxEntries) {
    run.ErrorText = Lang(LangId::AtMost1024QueueEntries);
    DeleteSplitParts(run);
    DeleteFiles(run.PacketFile);
    DeleteFiles(run.PacketFile + ".*");
    return StageOutcome::Error;
  }
  const int kind = MixWithHops(run) ? queuesource::MixmasterOut : queuesource::BodyFile;
  // The entries are written as held, so nothing goes out before CommitRun releases all parts
  // together.
  const std::string failure =
      AddQueueEntry(run.PacketFile, run.PartRecipient, run.EntryHeaders, doc.Path(), kind,
                    run.Profile, run.QueueBase, run.EntryCount, true);
  if (failure.empty()) return StageOutcome::Go;
  DeleteSplitParts(run);
  run.ErrorText = failure;
  return StageOutcome::Error;
}

std::string ProfileName(int profile) {
  return profile == 15 ? "UNIX"
                       : St().UserProf[static_cast<std::size_t>(15 + profile)][SendCol::Name];
}

}  // namespace

// Handles one part. Both branches must leave the packet name in PacketFile and the receiver of the
// entry in PartRecipient, which the three steps below use.
StageOutcome ChainStage(QueueRun& run, BookDocument& doc) {
  StageOutcome out;
  if (run.HopCount == 0) {
    // Without hops the part file itself is the packet. Clearing PartFile hands the file over, so a
    // clean-up of the part does not delete it.
    run.PacketFile = run.PartFile;
    run.PartFile.clear();
  } else {
    if ((out = Resolution(run, doc)) != StageOutcome::Go) return out;
    if ((out = Build(run, doc)) != StageOutcome::Go) return out;
  }
  if ((out = PacketFiles(run)) != StageOutcome::Go) return out;
  if ((out = PacketPreviews(run, doc)) != StageOutcome::Go) return out;
  return QueueEntries(run, doc);
}

StageOutcome CommitRun(QueueRun& run, BookDocument& doc) {
  doc.lblStat = Lang(LangId::CommittingQueueEntries);
  St().KeepDate[16] = 0;  // the scheduler may dial at once
  if (!run.QueueBase.empty()) {
    // On failure QueueBase keeps its value, which ErrorExit needs to delete the files of the run.
    const std::string failure = CommitQueueEntries(run.QueueBase, run.EntryCount, doc.slot);
    if (!failure.empty()) {
      run.ErrorText = failure;
      return StageOutcome::Error;
    }
  }
  // Once committed, the entries belong to the queue. Clearing the base keeps every later clean-up
  // away from them.
  run.QueueBase.clear();

  std::string note;
  if (run.PartCount == 1) {
    // Adding 0.9999 before the floor rounds up to whole kilobytes: 1024 bytes give 1k, 1025 give
    // 2k.
    if (run.ChainType == 0)
      note =
          "   (" + Num(std::floor(static_cast<double>(run.FinalPacketSize) / 1024 + 0.9999)) + "k)";
  } else {
    note = "   [" + std::to_string(run.PartCount) + " " + Lang(LangId::Parts) + "]";
  }
  if (run.ChainType == 1 && run.PacketTotal != 1)
    note += "   [" + std::to_string(run.PacketTotal) + " " + Lang(LangId::Packets) + "]";
  // The label must begin with this text, because CommonEnd recognises success by it.
  doc.lblStat = Lang(LangId::MessageQueuedVia) + " " + ProfileName(run.Profile) + "." + note;
  OverwriteSecret(run.SignPassphrase);
  // Asked for only after the commit, so the scheduler finds the entries released.
  RequestSchedulerJob(0);
  return StageOutcome::Go;
}

}  // namespace zvl
