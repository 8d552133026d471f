/*
 * Downloads the chosen articles of a newsgroup, has the marked ones filed and keeps the group's
 * stored position in step. A GroupDownload lives for one group: Run walks the article table, Fetch
 * gets one article and hands a marked one to Filed, and Record stores how far the group got. A
 * private exception carries the end of the profile from Fetch or FailureBox to Run, which turns it
 * into false; a file error passes through Run to the caller. The positions of a profile outlive
 * the single group, because they are gathered over all its groups.
 */
#include "news/news_download.h"

#include <stdexcept>

#include "core/cnf_cells.h"
#include "core/language.h"
#include "core/main_window_log.h"
#include "core/pdata_cells.h"
#include "core/program_data.h"
#include "core/state.h"
#include "core/timed_msgbox.h"
#include "core/util.h"
#include "incoming/dedup_index.h"
#include "news/article_select.h"
#include "news/news_filing.h"

namespace zvl {

namespace {

constexpr int kNewsLogCategory = 3;
constexpr int kFailureBoxSeconds = 45;
constexpr int kBoxAbort = 1, kBoxRetry = 2, kBoxIgnore = 3;
const char* const kDownloadIndent = "      ";

// The download ends the profile (Abort chosen, connection lost, time-out, user abort).
struct DownloadProfileEnds {};

bool DownloadAborted() { return St().incoming.RetrievalAbort; }

// Consecutive profile rows use consecutive cells. The reference matters: GroupPositions keeps it
// and writes into the program data through it.
std::string& PositionsCell(int row) {
  return St().PData[PD::NewsPositionFirst + (row - UserProfRow::NewsFirst)];
}

std::string RetrievalMailFolder() { return St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder]; }

bool DedupOn() {
  return SafeVal(St().Cnf[CnfSec::Retrieval][CnfRetrieval::NewsDuplicateIndex]) == 1;
}

void ShowBar(long max, long value, bool visible) { St().mainLog->SetProgress(max, value, visible); }

}  // namespace

// One group's downloads.
class NewsRetrievalSeams::GroupDownload {
 public:
  // Starting one below the table's first number means that nothing is handled yet: with a first
  // article 101, recorded_ is 100, and no gap is recorded before article 101.
  GroupDownload(NewsRetrievalSeams& seams, GetNews& w, NewsProfile& p, ArticleTable& table,
                const std::string& group)
      : seams_(seams),
        w_(w),
        p_(p),
        table_(table),
        group_(group),
        key_(PositionKey(p.server, group)),
        recorded_(table.First() - 1) {}

  // False when the profile ends here.
  bool Run();

 private:
  void Count();
  void Fetch(std::int64_t n, bool marked);
  bool FailureBox(const std::string& line);
  void Filed(const std::string& bodyFile);
  void Advance();
  void Record(std::int64_t n);
  void RememberSeen(const std::string& messageId);

  NewsRetrievalSeams& seams_;
  GetNews& w_;
  NewsProfile& p_;
  ArticleTable& table_;
  std::string group_, key_;
  // The highest article number stored so far for this group; Run compares against it to find gaps.
  std::int64_t recorded_;
  bool full_ = false, indexOpen_ = false;
  bool filed_ = false;        // the article just handled was filed
  bool blockOpened_ = false;  // this group's block of the duplicate index is written
  long selected_ = 0, candidates_ = 0, total_ = 0, progress_ = 0;
};

// In full-retrieval mode the total is the number of candidates, otherwise the number of marked
// articles. Run handles a marked article even when it is no candidate, so progress_ is not bound
// by total_.
void NewsRetrievalSeams::GroupDownload::Count() {
  full_ = SafeVal(St().UserProf[p_.row][NewsCol::FullRetrieval]) == 1;
  for (const auto& [k, a] : table_.Rows()) {
    selected_ += a.marks[MarkSelected] == 1;
    candidates_ += IsCandidate(a, p_.linesMin, p_.linesMax);
  }
  total_ = full_ ? candidates_ : selected_;
}

bool NewsRetrievalSeams::GroupDownload::Run() {
  Count();
  if (total_ != 0) ShowBar(total_, 0, true);
  indexOpen_ = DedupOn() && (selected_ != 0 || full_);
  try {
    for (const auto& [k, a] : table_.Rows()) {
      // The table's keys are offsets from its first article: with a first article 101, key 4 is
      // article 105.
      const std::int64_t n = table_.First() + k;
      const bool marked = a.marks[MarkSelected] == 1;
      if (!marked && !(full_ && IsCandidate(a, p_.linesMin, p_.linesMax))) continue;
      // Numbers the scan returned nothing for are handled too: the position moves past them.
      if (n - 1 > recorded_) Record(n - 1);
      filed_ = false;
      Fetch(n, marked);
      // Reached only when Fetch returns, that is after a success or an Ignore. When Fetch throws,
      // the position stays before this article and the next run asks for it again.
      Record(n);
      // On disk at once: a run that is killed later goes on after this article, never
      // files it a second time.
      if (filed_) (void)SaveProgramData();
      St().FileBeingRetrieved.clear();
      if (DownloadAborted()) break;
      PumpEvents();
    }
    // Moves the position over the unselected articles at the end of the range. This also reports
    // the group as carried to its last article; if the loop already recorded that number, the test
    // fails and the group is not counted twice.
    if (!DownloadAborted() && recorded_ < table_.Last()) Record(table_.Last());
  } catch (const DownloadProfileEnds&) {
    St().FileBeingRetrieved.clear();
    return false;
  }
  PumpEvents();
  return true;
}

// Each turn of the loop is one attempt. It returns once the article is done with or ignored, goes
// round again for Retry, and throws when the profile has to end.
void NewsRetrievalSeams::GroupDownload::Fetch(std::int64_t n, bool marked) {
  auto& c = w_.NNTP1;
  for (;;) {
    SetStatus(p_.nickname + ": " + Lang(LangId::Retrieving) + " " + std::to_string(progress_ + 1) +
                  " " + Lang(LangId::Of) + " " + std::to_string(total_) + " [" +
                  std::to_string(selected_) + "] " + Lang(LangId::From) + " " + group_,
              St().StatusText2);
    // Made anew for each attempt, because a failed one deletes its file. For an unmarked article
    // the name stays empty.
    std::string tmp;
    if (marked) {
      tmp = TempFileName(St().PData[PD::WorkFolder]);
      if (tmp.empty())
        throw std::runtime_error("No temporary file in " + St().PData[PD::WorkFolder]);
      c.DocOutput().Option = false;
    }
    c.DocOutput().FileName = tmp;  // "": the article is read and discarded
    // Both are reset before the request, since the control's events write them. A state left at
    // NewsDocumentDone by the previous article would end the wait below at once.
    w_.NewsErrorText.clear();
    w_.NewsState = NewsWaiting;
    try {
      c.GetArticleByArticleNumber(std::to_string(n));
    } catch (const std::exception& e) {
      w_.NewsState = NewsFailed;
      // Text stored by the Error event is kept in preference to the exception's.
      if (w_.NewsErrorText.empty()) w_.NewsErrorText = e.what();
    }
    while (w_.NewsState == NewsWaiting && !DownloadAborted()) WaitForEvents();
    // An abort counts as failure even if the document arrived completely: the article is not filed
    // and its number not recorded.
    if (w_.NewsState == NewsDocumentDone && w_.NewsErrorText.empty() && !DownloadAborted()) {
      ++p_.FetchedCount;
      if (marked) Filed(tmp);
      return Advance();
    }
    if (!tmp.empty()) DeleteFiles(tmp);
    std::string line = Lang(LangId::UnableRetrieveNews) + " " + p_.nickname + " [" +
                       Lang(LangId::Article) + " #" + std::to_string(n) + "]";
    if (!w_.NewsErrorText.empty()) line += "\r\n" + std::string(kDownloadIndent) + w_.NewsErrorText;
    // A choice is offered only while the connection stands and no time-out was reported, since
    // only then can another request succeed. Otherwise the failure is logged, except after an
    // abort, and the profile ends.
    if (c.State() == nntp::prcConnected && w_.NewsState != NewsTimedOut && !DownloadAborted()) {
      if (FailureBox(line)) continue;  // Retry
      return Advance();                // Ignore: the position moves past the article
    }
    if (!DownloadAborted()) LogEvent(line, kNewsLogCategory, true, true);
    throw DownloadProfileEnds{};
  }
}

// True for Retry, false for Ignore; Abort (also when the count-down runs out) ends the profile.
bool NewsRetrievalSeams::GroupDownload::FailureBox(const std::string& line) {
  LogEvent(line, kNewsLogCategory, false, true);
  const int button =
      TimedMsgBox(line + "\r\n" + Lang(LangId::ArticleRetryChoices), 0, Lang(LangId::PopUpNews),
                  mb::AbortRetryIgnore, kBoxAbort, kFailureBoxSeconds);
  if (button == kBoxRetry) return true;
  if (button == kBoxIgnore) return false;
  throw DownloadProfileEnds{};
}

// Runs after a complete fetch only. filed_ tells Run to save the program data, and partFiled_
// stays set for the rest of the run. The id is remembered after the filing, so an article whose
// filing failed is not taken for a duplicate later.
void NewsRetrievalSeams::GroupDownload::Filed(const std::string& bodyFile) {
  const NewsFilingResult r = FileNewsArticle(p_, w_.NNTP1.DocOutput().Headers, bodyFile);
  filed_ = true;
  if (r.partFiled) seams_.partFiled_ = true;
  ++p_.SavedCount;
  if (indexOpen_ && !r.messageId.empty()) RememberSeen(r.messageId);
}

void NewsRetrievalSeams::GroupDownload::Advance() {
  ++progress_;
  // The test keeps the bar from being given a value above its maximum.
  if (progress_ <= total_) ShowBar(-1, progress_, true);
}

void NewsRetrievalSeams::GroupDownload::Record(std::int64_t n) {
  seams_.Positions(p_.row).Record(key_, n, n == table_.Last());
  recorded_ = n;
}

// The group's saved articles form one block of the duplicate index, written id by id as
// each article is filed.
void NewsRetrievalSeams::GroupDownload::RememberSeen(const std::string& messageId) {
  DedupIndex index(NewsIndexPath(RetrievalMailFolder()), kNewsIndexRetentionDays,
                   kNewsIndexPrunedCell);
  std::string error;
  const std::string ids = messageId + "\r\n";
  // The first id of the group opens a block and later ones join it: three articles make one Append
  // and two AppendToLastBlock calls. The flag is set after a successful write, so a failed Append
  // does not count as an open block.
  if (!(blockOpened_ ? index.AppendToLastBlock(ids, error) : index.Append(ids, error)))
    throw std::runtime_error(NewsIndexPath(RetrievalMailFolder()) + ": " + error);
  blockOpened_ = true;
}

// Made at the first use of a row and kept. A new object for each group would lose the completed
// groups that Rewrite has to count.
GroupPositions& NewsRetrievalSeams::Positions(int row) {
  auto& slot = positions_[row];
  if (!slot) slot = std::make_unique<GroupPositions>(PositionsCell(row));
  return *slot;
}

std::int64_t NewsRetrievalSeams::LookUpGroupPosition(const NewsProfile& p, const std::string& group,
                                                     std::int64_t groupFirst) {
  // The qualification is needed: inside the class the plain name would find this member instead of
  // the free function.
  return zvl::LookUpGroupPosition(PositionsCell(p.row), PositionKey(p.server, group), groupFirst);
}

void NewsRetrievalSeams::FilterSeenArticles(const NewsProfile&, ArticleTable& table) {
  zvl::FilterSeenArticles(RetrievalMailFolder(), table);
}

bool NewsRetrievalSeams::DownloadGroupArticles(GetNews& w, NewsProfile& p, ArticleTable& table,
                                               const std::string& group) {
  return GroupDownload(*this, w, p, table, group).Run();
}

void NewsRetrievalSeams::RewriteGroupPositions(const NewsProfile& p, long listedGroups) {
  Positions(p.row).Rewrite(listedGroups);
}

// Both the error exit and the regular end of a profile call this, so it can run twice for one
// profile and must stay repeatable.
void NewsRetrievalSeams::CloseProfileFiles() { ShowBar(-1, -1, false); }

}  // namespace zvl
