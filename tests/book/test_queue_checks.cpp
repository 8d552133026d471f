/*
 * Exercises the checks that run before a queue run starts, and the clean-up of extra header lines,
 * through a shared fixture. A test puts values in the fixture's doc fields and in the global
 * settings, scripts the message box answers, then calls Checks or CleanExtraHeaders. It judges the
 * result by the returned StageOutcome, by the fields written into QueueRun and by the boxes
 * recorded in ui.asked. Refusals and questions are table rows whose setup lambdas run on the
 * fixture; cases that need several passes or files on disk are separate tests. Texts are compared
 * by markers such as L146.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>

#include "book/queue_headers.h"
#include "core/state.h"
#include "queue_fixture.h"

namespace zvl {
namespace {

using test::QueueFixture;

// One refused input. The setup lambda gets the running test's own fixture, and error is compared
// as a whole, so a text with a field name after "\r" must match in that part too.
struct ErrorRow {
  const char* name;
  std::function<void(QueueFixture&)> setup;
  std::string error;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it must stay in the namespace of
// ErrorRow. Without it a failing row would be printed as raw bytes instead of its name.
void PrintTo(const ErrorRow& row, std::ostream* os) { *os << row.name; }

// WithParamInterface adds GetParam() to the ordinary fixture, so the same QueueFixture can also
// serve the TEST_F cases below.
class QueueCheckErrors : public QueueFixture, public testing::WithParamInterface<ErrorRow> {};

TEST_P(QueueCheckErrors, StopWithTheirText) {
  GetParam().setup(*this);
  QueueRun run;
  EXPECT_EQ(Checks(run), StageOutcome::Error);
  EXPECT_EQ(run.ErrorText, GetParam().error);
}

const ErrorRow kErrorRows[] = {
    {"PostPrefixOnCypherpunk",
     [](QueueFixture& f) {
       // The first argument of Chain selects the kind of chain: 0 in the Cypherpunk rows, 1 in the
       // Mixmaster rows. "post:" is refused here but accepted on kind 1, as AcceptedDestinations
       // shows.
       f.Chain(0, {"alpha"});
       f.doc.cboTo[0] = "post: alt.test";
     },
     "L189"},
    {"PostToOnMixmaster",
     [](QueueFixture& f) {
       f.Chain(1, {"remix"});
       f.doc.cboTo[0] = "post-to: alt.test";
     },
     "L191"},
    {"PostWithNym",
     [](QueueFixture& f) {
       f.Chain(0, {"alpha"});
       // With this hop the same prefix passes when no nym is set, so the nym is what brings the
       // refusal.
       f.doc.cboTo[0] = "anon-post-to: alt.test";
       f.doc.cboNym = "me@nym.example";
     },
     "L432"},
    {"GroupWithoutFullStop",
     [](QueueFixture& f) {
       // The hop is valid, which leaves the group name without a full stop as the cause. It shares
       // its text with the unknown remailer name and the two words without an address.
       f.Chain(0, {"alpha"});
       f.doc.cboTo[0] = "anon-post-to: alttest";
     },
     "L146"},
    {"PostWithoutHops", [](QueueFixture& f) { f.doc.cboTo[0] = "anon-post-to: alt.test"; }, "L192"},
    {"UnknownRemailerName", [](QueueFixture& f) { f.doc.cboTo[0] = "nosuch"; }, "L146"},
    {"TwoWordsNoAddress", [](QueueFixture& f) { f.doc.cboTo[0] = "no address"; }, "L146"},
    {"NymWithoutAddress", [](QueueFixture& f) { f.doc.cboNym = "nobody"; }, "L149"},
    {"SplitBelow1024",
     [](QueueFixture& f) {
       f.doc.chkSplit = 1;
       // The fraction is cut off before the limit is tested: 1023.9 becomes 1023 and is refused,
       // not rounded up to 1024.
       f.doc.txtSplit = "1023.9";
     },
     "L280"},
    {"ArchiveFolderMissing",
     [](QueueFixture& f) {
       // A folder made up of blanks counts as missing.
       f.doc.cboArcType = 3;
       f.doc.cboArchive = "  ";
     },
     "L574"},
    {"ArchiveFileMissing", [](QueueFixture& f) { f.doc.cboArcType = 6; }, "L574"},
    {"MixmasterNotSetUp",
     [](QueueFixture& f) {
       f.Chain(1, {"remix"});
       St().Cnf[CnfSec::Remailers][CnfRemailers::MixFolder].clear();
     },
     "L433"},
    // A line break would let a field add header lines of its own ("Bcc:" is a recipient).
    {"SubjectWithALineBreak",
     [](QueueFixture& f) { f.doc.txtSubject = "hi\r\nBcc: spy@evil.example"; }, "L830\rSubject"},
    {"ToWithALineBreak",
     [](QueueFixture& f) { f.doc.cboTo[0] = "someone@example.org\nBcc: spy@evil.example"; },
     "L830\rTo"},
    {"CcWithALineBreak", [](QueueFixture& f) { f.doc.cboTo[1] = "c@example.org\rX: y"; },
     "L830\rCC"},
    {"BccWithALineBreak", [](QueueFixture& f) { f.doc.cboTo[2] = "b@example.org\n"; }, "L830\rBcc"},
    {"NymCommandsWithALineBreak", [](QueueFixture& f) { f.doc.cboNC = "+acksend\r\n-fixedsize"; },
     "L830\rN-C"},
    {"NymWithALineBreak", [](QueueFixture& f) { f.doc.cboNym = "me@nym.example\nX: y"; },
     "L830\rNym"},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite, so a new row needs such a name.
INSTANTIATE_TEST_SUITE_P(Rows, QueueCheckErrors, testing::ValuesIn(kErrorRows),
                         [](const auto& info) { return std::string(info.param.name); });

// One input that leads to a question; question is the expected text of the box, which must also
// appear when the user goes on.
struct QuestionRow {
  const char* name;
  std::function<void(QueueFixture&)> setup;
  std::string question;
};

void PrintTo(const QuestionRow& row, std::ostream* os) { *os << row.name; }

class QueueCheckQuestions : public QueueFixture, public testing::WithParamInterface<QuestionRow> {};

// Runs the checks twice on one fixture. The first pass uses the fixture's default answer and must
// end without an error text; the second answers OK throughout and must reach Go.
TEST_P(QueueCheckQuestions, CancelIsSilentAndOkGoesOn) {
  GetParam().setup(*this);
  EXPECT_EQ(Checks(), StageOutcome::Silent);
  ASSERT_FALSE(Boxes().empty());
  // The question that ended the pass is the last one recorded.
  EXPECT_EQ(Boxes().back(), GetParam().question);
  // Drops the boxes of the first pass, so that the search below can't find the question there.
  ui.asked.clear();
  // Ten answers leave room for further questions that appear once the first is accepted.
  ui.msgBoxAnswers.assign(10, mb::OK);
  // This flag lives in doc and outlasts a Checks call, so it is reset to give the second pass the
  // same starting point.
  doc.statsQuestionAsked = false;
  QueueRun run;
  EXPECT_EQ(Checks(run), StageOutcome::Go) << run.ErrorText;
  const auto boxes = Boxes();
  // Searches the whole list, because with OK the expected question need not be the last.
  EXPECT_NE(std::find(boxes.begin(), boxes.end(), GetParam().question), boxes.end());
}

const QuestionRow kQuestionRows[] = {
    {"PostWithoutSubject",
     [](QueueFixture& f) {
       f.Chain(1, {"remix"});
       f.doc.cboTo[0] = "post: alt.test";
     },
     "L147"},
    {"NewsgroupsHeaderWithoutSubject",
     [](QueueFixture& f) { f.doc.txtHeaders[0] = "Newsgroups: alt.test\r\n"; }, "L147"},
    {"NymConfigurationMessage",
     [](QueueFixture& f) {
       f.doc.cboTo[0] = "config@nym.example";
       f.doc.cboNym = "me@nym.example";
       f.doc.nymConfigMark = true;
     },
     "L429"},
    {"HeaderLineWithoutColon", [](QueueFixture& f) { f.doc.txtHeaders[0] = "Foo bar\r\n"; },
     "L150"},
    {"LongHeaderForMixmaster",
     [](QueueFixture& f) {
       // "X-Long: " has 8 characters, so with 72 more the line is 80 long.
       f.Chain(1, {"remix"});
       St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings] = "1";
       f.doc.txtHeaders[0] = "X-Long: " + std::string(72, 'x') + "\r\n";
     },
     "L227"},
    {"SeveralMixChainsWithoutRandom",
     [](QueueFixture& f) {
       // BKData[0] holds the number of chains. Three chains over the same fixed hops bring the
       // question, since no hop is RANDOM.
       f.Chain(1, {"a", "b", "c"});
       f.doc.BKData[0] = "3";
     },
     "L156"},
    {"LastHopRandom",
     [](QueueFixture& f) {
       f.Chain(1, {"a", "RANDOM"});
       St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings] = "1";
     },
     "L237"},
    {"NoHopsZeroRemailerWarning",
     [](QueueFixture&) { St().Cnf[CnfSec::Books][CnfBooks::ZeroWarnings] = "1"; }, "L155"},
    // A fresh install has stored nothing: the setting is on, as its dialog shows it.
    {"NoHopsNothingStoredWarnsToo",
     [](QueueFixture&) { St().Cnf[CnfSec::Books][CnfBooks::ZeroWarnings].clear(); }, "L155"},
};

INSTANTIATE_TEST_SUITE_P(Rows, QueueCheckQuestions, testing::ValuesIn(kQuestionRows),
                         [](const auto& info) { return std::string(info.param.name); });

// With the second button as default, pressing Enter on this box cancels the run instead of sending
// without hops.
TEST_F(QueueFixture, NoHopsWarningIsAnExclamationWithCancelAsDefault) {
  St().Cnf[CnfSec::Books][CnfBooks::ZeroWarnings] = "1";
  Checks();
  // ASSERT stops the test here, so the index below can't reach into an empty list.
  ASSERT_EQ(ui.asked.size(), 1u);
  EXPECT_EQ(ui.asked[0].style, mb::OKCancel | mb::Exclamation | mb::DefaultButton2);
  EXPECT_EQ(ui.asked[0].title, "L148");
}

// Shows how the To field turns into run.Destination: blanks around a remailer name are trimmed and
// its address is looked up, blanks after the commas in a group list are removed, and a display
// name is kept.
TEST_F(QueueFixture, AcceptedDestinations) {
  struct Case {
    const char* name;
    int chain;
    std::vector<std::string> hops;
    std::string to, destination;
    bool post;
  } cases[] = {
      {"post prefix on Mixmaster joins the groups",
       1,
       {"remix"},
       "post: alt.a, alt.b",
       "post: alt.a,alt.b",
       true},
      {"anon-post-to on Cypherpunk",
       0,
       {"alpha"},
       "anon-post-to: alt.a",
       "anon-post-to: alt.a",
       true},
      {"remailer name becomes its address", 0, {}, " alpha ", "alpha@ex.org", false},
      {"null destination", 0, {}, "null:", "null:", false},
      {"address with a display name",
       0,
       {},
       "Some One <a@b.example>",
       "Some One <a@b.example>",
       false},
  };
  for (const auto& c : cases) {
    // Sets the chain anew for each case, an empty one included, because the cases share one
    // fixture.
    Chain(c.chain, c.hops);
    doc.cboTo[0] = c.to;
    // Without a subject the posting cases would stop at a question and return Silent.
    doc.txtSubject = "s";
    QueueRun run;
    EXPECT_EQ(Checks(run), StageOutcome::Go) << c.name << ": " << run.ErrorText;
    EXPECT_EQ(run.Destination, c.destination) << c.name;
    EXPECT_EQ(run.IsPost, c.post) << c.name;
  }
}

// The size is rounded down first and then loses its sign: -2048.7 becomes -2049 and then 2049.
// Plain truncation would give 2048. The field is rewritten even when the size is refused, as 1023
// shows.
TEST_F(QueueFixture, SplitSizeIsWholeAndPositive) {
  doc.chkSplit = 1;
  doc.txtSplit = "-2048.7";
  QueueRun run;
  EXPECT_EQ(Checks(run), StageOutcome::Go);
  EXPECT_EQ(doc.txtSplit, "2049");
  EXPECT_EQ(run.SplitSize, 2049);
  doc.txtSplit = "1023.9";
  QueueRun small;
  EXPECT_EQ(Checks(small), StageOutcome::Error);
  EXPECT_EQ(doc.txtSplit, "1023");
}

// Covers the values that Checks copies from the book into the run. A hop entry may hold more than
// the name: of "alpha extra" the first word is kept.
TEST_F(QueueFixture, RunSettingsFromTheBook) {
  Chain(0, {"alpha extra", "auto"});
  doc.RemDirect[0] = "Latent-Time: +1:00\r\n";
  doc.BKData[0] = "9";
  doc.BKData[9] = "12";
  doc.BKData[14] = "True";
  doc.txtSubject = " Subject ";
  doc.txtWork = dir.path().string() + "/w/";
  ui.msgBoxAnswers.assign(20, mb::OK);
  QueueRun run;
  // The outcome is left out of the test on purpose of scope; the fields of the run are what is
  // compared.
  Checks(run);
  EXPECT_EQ(run.HopCount, 2);
  EXPECT_EQ(run.HopNames, (std::vector<std::string>{"alpha", "auto"}));
  EXPECT_EQ(run.HopDirectives[0], "Latent-Time: +1:00\r\n");
  EXPECT_TRUE(run.HasAuto);
  // The book asks for 9 chains and the run gets 5.
  EXPECT_EQ(run.Chains, 5);
  EXPECT_TRUE(run.Remix);
  EXPECT_TRUE(run.Limits.enabled);
  EXPECT_EQ(run.Limits.count, "1");
  EXPECT_EQ(run.Limits.hoursFromNow, "12");
  // The blanks around the subject survive, unlike those around a remailer name.
  EXPECT_EQ(run.Subject, " Subject ");
  EXPECT_EQ(run.WorkFolder, dir.path().string() + "/w");
  // The test doesn't create the folder, so the checks must have done it, after dropping the
  // trailing slash.
  EXPECT_TRUE(std::filesystem::is_directory(run.WorkFolder));
}

TEST_F(QueueFixture, HopCheckRunsOnlyWithAnAutoHop) {
  Chain(0, {"nosuch"});
  EXPECT_EQ(Checks(), StageOutcome::Go);  // the unknown hop is checked later, in the chain stage
  EXPECT_TRUE(ui.asked.empty());
  // lblStat tells whether the hop check has run. It has to be read before the second call, which
  // sets it to L209.
  EXPECT_NE(doc.lblStat, "L209");
  Chain(0, {"auto", "nosuch"});
  EXPECT_EQ(Checks(), StageOutcome::Silent);  // CheckHop refuses the unknown hop
  EXPECT_EQ(doc.lblStat, "L209");
}

TEST_F(QueueFixture, OldStatisticsAskedOncePerWindow) {
  // A zero date makes the statistics count as old.
  St().KeepDate[3] = 0;
  Chain(0, {"auto"});
  ui.msgBoxAnswers.assign(10, mb::OK);
  Checks();
  Checks();
  const auto boxes = Boxes();
  EXPECT_EQ(std::count(boxes.begin(), boxes.end(), "L428"), 1);
  // The answer is remembered in doc rather than in the run, so the second call doesn't ask again.
  EXPECT_TRUE(doc.statsQuestionAsked);
}

// The book's path is the origin line of every queue entry of the run.
TEST_F(QueueFixture, BookNameWithALineBreakIsRefusedInBothModes) {
  SetPath(Path("a\nZVL2_QMAIL.BK"));
  for (int mode : {queuemode::Queue, queuemode::Replay}) {
    QueueRun run;
    run.Mode = mode;
    // Replay mode needs a parts file and a nym to get as far as Go, so both are supplied; the
    // refusal then comes from the book name alone. The file is written in each pass because a
    // queue run deletes old replay files.
    dir.Write("a\nZVL2_QMAIL._AA", "part");
    doc.cboNym = "me@nym.example";
    EXPECT_EQ(Checks(run), StageOutcome::Error);
    EXPECT_EQ(run.ErrorText, "L831\r" + Path("a\nZVL2_QMAIL.BK"));
  }
}

// Outside replay mode both kinds of replay file beside the book are removed by the checks, and the
// run still goes on.
TEST_F(QueueFixture, OldReplayFilesAreDeletedFirst) {
  dir.Write("book._AA", "x");
  dir.Write("book._@@", "x");
  EXPECT_EQ(Checks(), StageOutcome::Go);
  EXPECT_FALSE(std::filesystem::exists(dir / "book._AA"));
  EXPECT_FALSE(std::filesystem::exists(dir / "book._@@"));
}

class ReplayChecks : public QueueFixture {
 protected:
  StageOutcome Replay(QueueRun& run) {
    run.Mode = queuemode::Replay;
    return Checks(run);
  }
  // Sets a file's time relative to the fixture's clock, not the real one, so an age limit can be
  // tested to the second. The cast gives the time point the duration type that file_clock uses.
  void Age(const std::string& name, std::chrono::seconds age) {
    const auto when = std::chrono::file_clock::from_sys(
        std::chrono::time_point_cast<std::chrono::file_clock::duration>(clock.Now() - age));
    std::filesystem::last_write_time(dir / name, when);
  }
};

TEST_F(ReplayChecks, FindsTheReplayFile) {
  struct Case {
    const char* name;
    std::vector<std::string> files;
    std::string to, nym;
    StageOutcome outcome;
    std::string error, destination, file;
  } cases[] = {
      {"config copy needs a config address",
       {"book._@@"},
       "a@b.example",
       "",
       StageOutcome::Error,
       "L426",
       "a@b.example",
       ""},
      {"config copy wins over parts",
       {"book._@@", "book._AA"},
       "config@nym.example",
       "",
       StageOutcome::Go,
       "",
       "config@nym.example",
       "book._@@"},
      {"no replay files",
       {},
       "a@b.example",
       "",
       StageOutcome::Error,
       "L229\r" + Path("book") + "._AA",
       "",
       ""},
      {"parts need a nym", {"book._AA"}, "a@b.example", "", StageOutcome::Error, "L230", "", ""},
      {"parts go to the nym's send address",
       {"book._AA"},
       "a@b.example",
       "me@nym.example",
       StageOutcome::Go,
       "",
       "send@nym.example",
       "book._AA"},
  };
  for (const auto& c : cases) {
    // The cases share one folder, so files left by the case before are removed first; remove just
    // returns false when a file isn't there.
    for (const char* f : {"book._@@", "book._AA"}) std::filesystem::remove(dir / f);
    for (const auto& f : c.files) dir.Write(f, "x");
    doc.cboTo[0] = c.to;
    doc.cboNym = c.nym;
    QueueRun run;
    EXPECT_EQ(Replay(run), c.outcome) << c.name;
    EXPECT_EQ(run.ErrorText, c.error) << c.name;
    EXPECT_EQ(run.Destination, c.destination) << c.name;
    EXPECT_EQ(run.ReplayFile, c.file.empty() ? "" : Path(c.file)) << c.name;
  }
}

TEST_F(ReplayChecks, AsksAboutAReplayFileOlderThanSixDays) {
  doc.cboNym = "me@nym.example";
  dir.Write("book._AA", "x");
  // The limit is strict: an age of exactly six days, 518400 seconds, passes without a question,
  // and one second more brings it up.
  Age("book._AA", std::chrono::hours(24 * 6));
  QueueRun exact;
  EXPECT_EQ(Replay(exact), StageOutcome::Go);
  EXPECT_TRUE(ui.asked.empty());
  Age("book._AA", std::chrono::hours(24 * 6) + std::chrono::seconds(1));
  QueueRun older;
  EXPECT_EQ(Replay(older), StageOutcome::Silent);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"L427"});
}

// Raw header text and the lines expected from it. A header dropped for its empty value leaves an
// empty string in its place, whereas a blank line leaves nothing.
struct HeaderRow {
  const char* name;
  std::string in;
  std::vector<std::string> lines;
};

void PrintTo(const HeaderRow& row, std::ostream* os) { *os << row.name; }

class HeaderCleanup : public QueueFixture, public testing::WithParamInterface<HeaderRow> {};

TEST_P(HeaderCleanup, RewritesLines) {
  QueueRun run;
  // Needed by the row with a line that has no colon: the question is accepted, and the line then
  // becomes a continuation with four leading blanks.
  ui.msgBoxAnswers.assign(5, mb::OK);
  EXPECT_EQ(CleanExtraHeaders(run, GetParam().in, false), StageOutcome::Go);
  EXPECT_EQ(run.HeaderLines, GetParam().lines);
}

// In the first row the UTF-8 bytes C3 A9 become the single ISO-8859-1 byte E9, written as =E9, and
// blanks inside the encoded word become underscores. The name before the colon stays outside the
// encoded word.
const HeaderRow kHeaderRows[] = {
    {"EncodedWord", "X-Name: caf\xC3\xA9 au lait\r\n", {"X-Name: =?ISO-8859-1?Q?caf=E9_au_lait?="}},
    {"EmptyValueDropped", "X-Empty:   \r\nX-A: b\r\n", {"", "X-A: b"}},
    {"ContinuationLine", "X-A: b\r\n  more\r\n", {"X-A: b", "    more"}},
    {"LineWithoutColonAsked", "X-A: b\r\nmore\r\n", {"X-A: b", "    more"}},
    {"NewsgroupsBlanksRemoved", "Newsgroups: alt.a, alt.b\r\n", {"Newsgroups: alt.a,alt.b"}},
    {"NameTrimmedValueLeftTrimmed", " X-A :   v \r\n", {"X-A: v "}},
    {"LoneLineFeedsEndLines", "X-A: b\nX-B: c\rX-C: d", {"X-A: b", "X-B: c", "X-C: d"}},
    {"BlankLinesSkipped", "X-A: b\r\n   \r\nX-B: c\r\n", {"X-A: b", "X-B: c"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, HeaderCleanup, testing::ValuesIn(kHeaderRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(QueueFixture, LongHeaderLinesForMixmaster) {
  // This line is 80 characters long; the copy with "2" added below has 81. Both count as long.
  const std::string l80 = "X-Long: " + std::string(72, 'x');
  const std::string text = l80 + "\r\nX-Short: y\r\n" + l80 + "2\r\n";
  St().Cnf[CnfSec::Books][CnfBooks::CapabilityWarnings] = "1";
  {
    QueueRun run;  // a current exit remailer: asked once for both lines
    ui.msgBoxAnswers.assign(5, mb::OK);
    // The last argument switches on the watch for long lines, which the rows of HeaderCleanup
    // leave off.
    EXPECT_EQ(CleanExtraHeaders(run, text, true), StageOutcome::Go);
    EXPECT_EQ(Boxes(), std::vector<std::string>{"L227"});
    // After OK the long line stays where it was.
    EXPECT_EQ(run.HeaderLines[0], l80);
    EXPECT_TRUE(run.MovedHeaders.empty());
  }
  {
    QueueRun run;  // an old exit remailer: the long lines move out, no question
    run.OldMixExit = true;
    ui.asked.clear();
    EXPECT_EQ(CleanExtraHeaders(run, text, true), StageOutcome::Go);
    EXPECT_TRUE(ui.asked.empty());
    // Moved lines leave empty strings behind, so the remaining line keeps its index.
    EXPECT_EQ(run.HeaderLines, (std::vector<std::string>{"", "X-Short: y", ""}));
    EXPECT_EQ(run.MovedHeaders, l80 + "\r\n" + l80 + "2\r\n");
  }
  {
    QueueRun run;  // with a nym nothing is watched
    run.Nym = "me@nym.example";
    ui.asked.clear();
    EXPECT_EQ(CleanExtraHeaders(run, text, true), StageOutcome::Go);
    EXPECT_TRUE(ui.asked.empty());
  }
}

// The version column of the list decides: 2.0.2 counts as old and 2.0.3b1 doesn't. What matters is
// the last hop of the chain, so swapping the same two remailers changes the result.
TEST_F(QueueFixture, OldMixmasterExitFromTheMixList) {
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
  St().Cnf[CnfSec::Remailers][CnfRemailers::MixDataFolder] = dir.path().string();
  dir.Write("type2.lis",
            "oldmix oldmix@ex.org 0123456789abcdef 2.0.2 M\r\nnewmix newmix@ex.org "
            "0123456789abcdee 2.0.3b1 M\r\n");
  doc.txtHeaders[0] = "X-Long: " + std::string(72, 'x') + "\r\n";
  Chain(1, {"newmix", "oldmix"});
  QueueRun run;
  EXPECT_EQ(Checks(run), StageOutcome::Go);
  EXPECT_TRUE(run.OldMixExit);
  // The 80-character header was moved out, which links the exit found in the list to the header
  // clean-up.
  EXPECT_FALSE(run.MovedHeaders.empty());
  Chain(1, {"oldmix", "newmix"});
  QueueRun current;
  EXPECT_EQ(Checks(current), StageOutcome::Go);
  EXPECT_FALSE(current.OldMixExit);
}

}  // namespace
}  // namespace zvl
