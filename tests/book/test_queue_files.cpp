/*
 * Checks how a queued entry is shown to the user. ViewQueuedMessage reads the control and body
 * files of a pair and passes a HopPreviewRequest to the preview window set in the global state,
 * here a fake that stores it. The tests examine that request, the header text cut from the control
 * file by QueuedHeaderText, and the labels BuildHopPreviewTexts makes from it.
 */
#include <gtest/gtest.h>

#include "book/queue_files.h"
#include "core/state.h"
#include "support/fake_hop_preview_window.h"
#include "support/lang_markers.h"
#include "support/state_fixture.h"

namespace zvl {
namespace {

using test::T;

// A control file as the queue holds it: four filled lines and five empty ones come before the
// recipient, and none of them may show up in the preview.
const char kControl[] =
    "ZVL2_QMAIL\r\n#2026-12-16 10:00:00#\r\nOut\r\n/books/a.BK\r\n\r\n\r\n\r\n\r\n\r\n"
    "To: remailer@x.org\r\nSubject: hello\r\n";

class QueuedView : public ::testing::Test {
 protected:
  test::StateFixture fx;
  std::vector<HopPreviewRequest> shown;
  test::FakeHopPreviewWindow preview;
  void SetUp() override {
    // Gives each text a marker of its own, so an expectation shows which text was used.
    for (int n = 0; n < 1000; ++n) St().LangText[n] = T(n);
    preview.answer = [this](const HopPreviewRequest& r) {
      shown.push_back(r);
      return 2;
    };
    // The global state keeps a plain pointer to this member.
    St().book.hopPreview = &preview;
  }
  // The path has no extension; the letter given to ViewQueuedMessage picks the .Q or .T pair.
  std::string Entry() const { return (fx.dir / "ABCD0001").string(); }
};

TEST_F(QueuedView, ShowsTheHeadersFromTheRecipientLineAndTheBodyFile) {
  fx.dir.Write("ABCD0001.Q0", kControl);
  fx.dir.Write("ABCD0001.Q1", "body\r\n");
  ViewQueuedMessage(Entry(), "Q", "[Out]");
  ASSERT_EQ(shown.size(), 1u);
  const auto& r = shown[0];
  EXPECT_EQ(r.headerText, "To: remailer@x.org\r\nSubject: hello\r\n");
  EXPECT_EQ(r.bodyFile, Entry() + ".Q1");
  EXPECT_EQ(r.statusText, "[Out]");
  EXPECT_EQ(r.stageTitle, T(309));
  EXPECT_EQ(r.kind, -1);
  EXPECT_TRUE(r.lastStage);
  EXPECT_FALSE(r.headerSplit);
  EXPECT_EQ(r.displayMode, 1);
  EXPECT_EQ(fx.ui.Count("MsgBox"), 0);
}

TEST_F(QueuedView, AHeldPairIsFoundWhateverTheCaseOfItsExtensions) {
  fx.dir.Write("ABCD0001.t0", kControl);
  fx.dir.Write("ABCD0001.t1", "body\r\n");
  ViewQueuedMessage(Entry(), "T", "");
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].bodyFile, Entry() + ".t1");
}

// Tries the pair with either half missing; one warning per attempt makes two.
TEST_F(QueuedView, AMissingFileShowsTheWarningAndNothingElse) {
  for (const char* present : {"ABCD0001.Q0", "ABCD0001.Q1"}) {
    fx.dir.Write(present, kControl);
    ViewQueuedMessage(Entry(), "Q", "");
    std::filesystem::remove(fx.dir / present);
  }
  EXPECT_TRUE(shown.empty());
  ASSERT_EQ(fx.ui.Count("MsgBox"), 2);
  EXPECT_EQ(fx.ui.asked[0].text, T(405));
  EXPECT_EQ(fx.ui.asked[0].title, T(66));
  EXPECT_EQ(fx.ui.asked[0].style, mb::OKOnly | mb::Exclamation);
}

// The cut is made at the first "To: " that follows a line end, and a later one stays in the text.
// A bare line feed counts as a line end.
TEST(QueuedHeaders, FromTheFirstToLineOnWithinTheReadLimit) {
  EXPECT_EQ(QueuedHeaderText("ZVL2_QMAIL\r\nTo: a@b\r\nX: 1\r\nTo: c@d\r\n"),
            "To: a@b\r\nX: 1\r\nTo: c@d\r\n");
  EXPECT_EQ(QueuedHeaderText("To: first line\r\nX: 1"), "o: first line\r\nX: 1")
      << "no \"To: \" after a line end: from the second character";
  EXPECT_EQ(QueuedHeaderText("ZVL2_QMAIL\nTo: lf@x.org\n"), "To: lf@x.org\n");
  EXPECT_EQ(QueuedHeaderText(""), "");
}

TEST_F(QueuedView, OnlyTheStartOfALongControlFileIsRead) {
  std::string control =
      "ZVL2_QMAIL\r\n" + std::string(kQueueHeaderReadLimit, 'x') + "\r\nTo: late@x.org\r\n";
  fx.dir.Write("ABCD0001.Q0", control);
  fx.dir.Write("ABCD0001.Q1", "");
  ViewQueuedMessage(Entry(), "Q", "");
  ASSERT_EQ(shown.size(), 1u);
  // No recipient line lies within the limit, so the text starts at the second character of what
  // was read, which is one less than the limit.
  EXPECT_EQ(shown[0].headerText.size(), kQueueHeaderReadLimit - 1);
  EXPECT_EQ(shown[0].headerText.find("late@x.org"), std::string::npos);
}

TEST_F(QueuedView, PreviewTextsOfAQueuedEntry) {
  fx.dir.Write("ABCD0001.Q0", kControl);
  fx.dir.Write("ABCD0001.Q1", std::string(2000, 'b'));
  ViewQueuedMessage(Entry(), "Q", "[Out]");
  ASSERT_EQ(shown.size(), 1u);
  HopPreviewTexts t = BuildHopPreviewTexts(shown[0]);
  EXPECT_EQ(t.caption, T(196) + " " + T(309));
  const std::size_t headers = shown[0].headerText.size();
  // The total adds 2 for the line end between headers and body: 36 + 2000 + 2 = 2038, shown as 2k.
  EXPECT_EQ(t.info, "T306:      [Out]\r\nT198:      T199=" + std::to_string(headers) +
                        "   T200=2000   T201=" + std::to_string(headers + 2002) + "  (2k)\r\n");
  EXPECT_FALSE(t.nextEnabled);
  EXPECT_FALSE(t.finishEnabled);
  EXPECT_EQ(t.cancelCaption, T(308));
  EXPECT_EQ(t.headersLabel, T(199) + ":");
  EXPECT_EQ(t.bodyLabel, T(200) + ":   (" + T(204) + ")");
}

}  // namespace
}  // namespace zvl
