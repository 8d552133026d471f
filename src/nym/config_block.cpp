// The steps of one reply block of the configuration message: its hop lists, limits, AUTO
// choices, final headers, the chain build and its lines in the message and the log.
#include <cctype>
#include <fstream>
#include <sstream>
#include <vector>

#include "chain/chain_resolve.h"
#include "chain/hop_check.h"
#include "chain/text_helpers.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/pdata_cells.h"
#include "core/program_clock.h"
#include "core/util_file.h"
#include "core/util_text.h"
#include "nym/config_message.h"
#include "nym/config_run.h"
#include "nym/nym_window.h"
#include "platform/ui.h"

namespace zvl {

namespace {

using chaintext::ContainsNoCase;

// After four failed draws in a row the user is asked, and each Retry grants four more.
constexpr int kResolveAttempts = 4;

// The two lists run in parallel: entry 0 is the nym server and entry i is remailer i of the block.
// k is their common length, so it is at least 1, even for a block without remailers.
struct BlockHops {
  std::vector<std::string> names, directives;
  int k = 0;
  bool hasAuto = false;
};

bool IsAuto(const std::string& name) { return Lower(Trim(name)) == "auto"; }

// Step 3 and 4: hop 0 the nym server, then the remailers up to the first empty one; the final
// destination line goes in front of the last hop's directives.
BlockHops HopsOf(ConfigRun& r, int b) {
  BlockHops h;
  const NymBook& book = r.book;
  h.names.push_back(r.configAddress);
  h.directives.push_back(book.AllDirect[b][0]);
  // The first empty cell ends the chain, and anything behind the gap is ignored: cells 1 "a", 2
  // empty, 3 "b" give k = 2.
  for (int hop = 1; hop < kNymHops && !book.Remailer[b][hop].empty(); ++hop) {
    h.names.push_back(LeftOf(book.Remailer[b][hop], " "));
    h.directives.push_back(book.AllDirect[b][hop]);
  }
  h.k = static_cast<int>(h.names.size());
  for (const auto& n : h.names) h.hasAuto = h.hasAuto || IsAuto(n);
  // Hop 0 is always present, so back() is valid; with no remailers the destination goes to the nym
  // server's own directives.
  std::string& last = h.directives.back();
  last = book.BlockData[b][3] + " " + book.BlockData[b][4] + "\r\n" + last;
  return h;
}

bool RemixCompliant(const ConfigRun& r) {
  return r.book.NKData[NymOption::RemixCompliant] == "True";
}

// Step 5.
void SetLimits(ConfigRun& r, int b, int k) {
  const auto& d = r.book.BlockData[b];
  // k > 1 means at least one remailer behind the nym server. One filled field of the three is
  // enough, and a ShowAdvanced cell that is not exactly "False", such as an empty one, counts as
  // on.
  if (k > 1 && (!r.e.cboMaxDate.empty() || !d[6].empty() || !d[7].empty()) &&
      r.book.NKData[NymOption::ShowAdvanced] != "False") {
    r.limits.enabled = true;
    r.limits.fixedDate = r.e.cboMaxDate;
    r.limits.size = d[6];
    r.limits.count = d[7];
  } else {
    // Only the flag is cleared; the date, size and count of an earlier block can still stand in
    // the record, so they mean something only while enabled is true.
    r.limits.enabled = false;
  }
}

// Step 6b: every hop checked before the AUTO hops are drawn.
bool PreCheck(ConfigRun& r, int b, const BlockHops& h) {
  // Runs on the names as the book gives them, so an AUTO hop is still the word "auto" here. The
  // first hop that fails ends the block. The warnings are shown here, which is why BuildBlock
  // turns them off in the chain builder for such a block.
  for (int i = 0; i < h.k; ++i) {
    HopCheckRequest q;
    q.hop = h.names[static_cast<std::size_t>(i)];
    q.directives = h.directives[static_cast<std::size_t>(i)];
    q.chainType = i == 0 ? chaintype::NymServer : chaintype::Cypherpunk;
    q.hopNumber = i + 1;
    q.nextHop = i + 1 < h.k ? h.names[static_cast<std::size_t>(i + 1)] : std::string();
    q.warnings = true;
    q.blockNumber = b;
    // With remix compliance on, the last hop gets 2 and the others 1, so three hops give 1, 1, 2;
    // with it off every hop gets 0.
    q.positionCode = RemixCompliant(r) ? (i == h.k - 1 ? 2 : 1) : 0;
    HopCheckResult result;
    if (!CheckHop(q, result, r.limits)) return false;
  }
  return true;
}

std::string Capitalised(std::string name) {
  // The cast to unsigned char is needed because toupper is undefined for a negative char, which a
  // byte above 127 can be.
  if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return name;
}

// Step 6c: up to four draws, then Retry/Cancel. False when the user cancelled.
bool Resolve(ConfigRun& r, int b, BlockHops& h) {
  for (;;) {
    int result = -1;
    for (int attempt = 0; attempt < kResolveAttempts; ++attempt) {
      // ResolveChain writes its picks into h.names, so the book's words are put back before each
      // draw. Without this a second draw would find the earlier picks in place of "auto". Hop 0
      // keeps the nym server's address.
      for (int i = 1; i < h.k; ++i)
        h.names[static_cast<std::size_t>(i)] = LeftOf(r.book.Remailer[b][i], " ");
      ChainResolveRequest q;
      q.hopCount = h.k;
      q.limitsEnabled = r.limits.enabled;
      q.mixCheck = RemixCompliant(r);
      result = ResolveChain(h.names, h.directives, q);
      // -1 means every hop has its remailer; another result is the number shown in the question
      // below.
      if (result == -1) return true;
    }
    const std::string text = Lang(LangId::NoRemailerCouldFoundHop) + " " + std::to_string(b) +
                             ", " + std::to_string(result) + "\r\r" +
                             Lang(LangId::RetryDrawsAgainCancelStops);
    // Cancel is the default button. Ask also returns false when a stop was requested, so Retry
    // cannot keep a stopped build going.
    if (!r.Ask(text, mb::RetryCancel | mb::Critical | mb::DefaultButton2, Lang(LangId::Error),
               mb::Retry))
      return false;
  }
}

// Steps 6c to 6e: the AUTO hops drawn and, with Preview on, confirmed.
bool ChooseAutoHops(ConfigRun& r, int b, BlockHops& h) {
  for (;;) {
    // The chain text is appended to hop by hop, so it starts empty on each pass; otherwise a
    // redraw would add itself to the rejected chain.
    r.book.BlockChains[b].clear();
    if (!Resolve(r, b, h)) return false;
    std::string list;
    for (int i = 0; i < h.k; ++i) {
      // The mark comes from the book, because h.names now holds the drawn name and no longer says
      // "auto".
      const std::string mark = i > 0 && IsAuto(r.book.Remailer[b][i]) ? "*" : "";
      const std::string name = Capitalised(h.names[static_cast<std::size_t>(i)]);
      list += "     " + name + " " + mark + "\r\n";
      // Hop 0 is in the list shown to the user but not in the stored chain. An AUTO hop drawn as
      // "alpha" followed by a fixed "beta" is stored as "Alpha*|Beta".
      if (i > 0) r.book.BlockChains[b] += (i > 1 ? "|" : "") + name + mark;
    }
    if (!r.preview) return true;
    const std::string text = Lang(LangId::RemailersDrawnAutoHops) + ":\r" +
                             Lang(LangId::ReplyBlock) + " " + std::to_string(b) + ":\r\r" + list +
                             "\r" + Lang(LangId::UseOrDrawRemailersAgain);
    const int answer = MsgBox(text, mb::YesNoCancel | mb::Question, Lang(LangId::ConfirmRemailers));
    // Yes keeps this draw and No goes round for a new one. Cancel, or a stop requested while the
    // box was open, ends the block whatever was answered.
    if (answer == mb::Yes && !r.w.buildStopRequested) return true;
    if (answer != mb::No || r.w.buildStopRequested) return false;
  }
}

// Step 7: the block's final headers; the cell keeps its right-trimmed text.
ConfigStep FinalHeaders(ConfigRun& r, int b, std::string& headers) {
  std::string& cell = r.book.BlockData[b][5];
  std::vector<std::string> lines;
  // The result is the index of the last line, not a count, so the loop below includes it.
  const long last = SplitLines(cell, lines, 1000, false);
  for (long i = 0; i <= last; ++i) {
    const std::string& line = lines[static_cast<std::size_t>(i)];
    if (Trim(line).empty()) continue;
    if (line.find(':') == std::string::npos) {
      // A line without a colon continues the header above it. One that starts with a blank is
      // taken as it is, and one that does not needs the user's OK; both are written with four
      // blanks in front. The line is not empty here, so line[0] exists.
      if (line[0] != ' ' &&
          !r.Ask(Lang(LangId::ExtraHeaderLineNoColon), mb::OKCancel | mb::Question,
                 Lang(LangId::RemailerWarning), mb::OK))
        return ConfigStep::Stop;
      headers += "    " + TrimLeft(line) + "\r\n";
      continue;
    }
    const std::string kept = FinalHeaderLine(line);
    // A header with a name but no value comes back empty and is left out, so SubjectChecks later
    // sees a bare "Subject:" as no subject.
    if (!kept.empty()) headers += kept + "\r\n";
  }
  return ConfigStep::Go;
}

// Step 8: a Subject in a mail block, none in a news block.
ConfigStep SubjectChecks(ConfigRun& r, int b, const std::string& headers) {
  const std::string& name = r.book.BlockData[b][3];
  // Either sign makes it a news block: the destination word in cell 3 or a Newsgroups header among
  // the final ones.
  const bool news = ContainsNoCase(name, "post-to") || ContainsNoCase(headers, "Newsgroups:");
  const bool subject = ContainsNoCase(headers, "Subject:");
  // Asked once in a run: after an OK, later mail blocks with a subject pass unasked. The news
  // question below comes up for each block it applies to.
  if (!news && subject && !r.subjectConfirmed) {
    if (!r.Ask(Lang(LangId::MailReplyBlockSetsSubject), mb::OKCancel | mb::Exclamation,
               Lang(LangId::RemailerWarning), mb::OK))
      return ConfigStep::Stop;
    r.subjectConfirmed = true;
  }
  if (news && !subject &&
      !r.Ask(Lang(LangId::ReplyBlock) + " " + std::to_string(b) + " " +
                 Lang(LangId::PostsWithoutSubject),
             mb::OKCancel | mb::Information, Lang(LangId::RemailerWarning), mb::OK))
    return ConfigStep::Stop;
  return ConfigStep::Go;
}

std::string FileText(const std::string& path) {
  // Binary mode keeps the CR LF line ends of the encrypted block as they were written.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Builds one block and appends it to message and log. The hops are fixed first, then the final
// headers, then the chain is encrypted through temporary files that are deleted again. Stop and
// Error leave the message unusable, and the caller gives up the whole run.
ConfigStep ConfigRun::BuildBlock(int b) {
  auto& data = book.BlockData[b];
  // For block 3, the second of four active ones, the label ends in "3 (2/4)".
  const std::string label = Lang(LangId::ReplyBlock) + " " + std::to_string(b) + " (" +
                            std::to_string(ordinal) + "/" + std::to_string(activeBlocks) + ")";
  e.lblStat = Lang(LangId::Building) + " " + Lower(label);
  Refresh();
  // The book's own cell is corrected, so "Anon-To" becomes "Anon-To:". This has to come before
  // HopsOf, which copies the cell into the last hop's directives.
  data[3] = Trim(data[3]);
  if (data[3].empty() || data[3].back() != ':') data[3] += ":";
  BlockHops h = HopsOf(*this, b);
  SetLimits(*this, b, h.k);
  if (h.hasAuto) {
    if (SafeNow() - St().KeepDate[3] > 1 && !w.config.StatsAgeWarned) {
      // Set before the question, so a user who cancels is not asked again either.
      w.config.StatsAgeWarned = true;
      if (!Ask(Lang(LangId::StatisticsOlderThanDay), mb::OKCancel | mb::Information,
               Lang(LangId::RemailerWarning), mb::OK))
        return ConfigStep::Stop;
    }
    if (!PreCheck(*this, b, h) || !ChooseAutoHops(*this, b, h)) return ConfigStep::Stop;
  }
  std::string headers;
  if (FinalHeaders(*this, b, headers) != ConfigStep::Go) return ConfigStep::Stop;
  if (SubjectChecks(*this, b, headers) != ConfigStep::Go) return ConfigStep::Stop;

  ChainBuild c;
  // A reply block has no text of its own, so the chain is built around a file with a single CR LF.
  // The braces close the stream, and so write the file out, before the builder reads it.
  c.messageFile = TempFileName(St().PData[PD::WorkFolder]);
  if (c.messageFile.empty()) return Fail(Lang(LangId::UnexpectedError));
  { std::ofstream(c.messageFile, std::ios::binary) << "\r\n"; }
  c.hops = h.names;
  c.directives = h.directives;
  c.hopCount = h.k;
  c.chainType = chaintype::NymServer;
  c.headers = headers;
  c.folder = St().PData[PD::WorkFolder];
  c.warnings = !h.hasAuto;
  c.preview = preview;
  c.statusText = "[" + label + "]";
  c.window = this;
  c.limits = limits;
  c.mixCheck = RemixCompliant(*this);
  c.blockNumber = b;
  // The builder hands results back in c, so the path is kept apart for the delete.
  const std::string blockFile = c.messageFile;
  const std::string out = BuildRemailerChain(c);
  DeleteFiles(blockFile);
  // A preview setting changed by the builder holds for the blocks that follow, and the returned
  // limits tell below whether they were applied.
  preview = c.preview;
  limits = c.limits;
  // No output and no error text is a quiet stop; with an error text the error box follows.
  if (out.empty()) return c.errorText.empty() ? ConfigStep::Stop : Fail(c.errorText);
  // A text of its own, not the queue's: nothing is queued here, the block is only used.
  if (limits.enabled && !limits.applied &&
      !Ask(Lang(LangId::ReplyBlock) + " " + std::to_string(b) + ":\r" +
               Lang(LangId::ReplyBlockWillNotExpire),
           mb::OKCancel | mb::Exclamation, Lang(LangId::RemailerWarning), mb::OK)) {
    DeleteFiles(out);
    return ConfigStep::Stop;
  }
  // Cell 2 goes behind the keyword only with the advanced options shown: " 50 " gives
  // "Reply-Block: 50", an empty cell plain "Reply-Block:".
  const std::string probability =
      book.NKData[NymOption::ShowAdvanced] != "False" && !Trim(data[2]).empty()
          ? " " + Trim(data[2])
          : "";
  message += "Reply-Block:" + probability + "\r\n" + FileText(out);
  log += "Reply-Block:" + probability + "   [#" + std::to_string(b) + "]";
  bool passphrases = false;
  // One hop with a passphrase is enough for a tag. The tag is kept in the book as well, which the
  // registry update receives after all blocks are built.
  for (int hop = 0; hop < h.k; ++hop)
    passphrases = passphrases || DirectivesCarryPassphrase(book.AllDirect[b][hop]);
  if (passphrases) {
    book.BlockTags[b] = RandomName(10);
    message += "ReplyBlockTag: " + book.BlockTags[b] + "\r\n";
    log += " [Tag: " + book.BlockTags[b] + "]";
  }
  // The log can be saved with the book, so the passphrases are masked before the summary joins it.
  log += "\r\n" + MaskPassphrases(c.summary);
  DeleteFiles(out);
  return w.buildStopRequested ? ConfigStep::Stop : ConfigStep::Go;
}

}  // namespace zvl
