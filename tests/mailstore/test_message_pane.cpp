/*
 * Checks how a stored message is rendered into a viewer pane, and how its attachments are listed,
 * named, saved and opened. Each fixture test writes raw mail files, lets Show reload the folder
 * and render one row, then reads the pane's fields. Saving works on that pane, so Show has to come
 * first. Dialogs and started programs are faked: answers are queued before a call, and what was
 * asked is read back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "core/codecs.h"
#include "core/document_opener.h"
#include "core/pdata_cells.h"
#include "core/window_menus.h"
#include "mailstore/message_pane.h"
#include "mailstore/viewer_fixture.h"
#include "support/fake_desktop.h"
#include "support/fake_program_windows.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

// Byte i is (i * 131 + seed) & 0xFF. As 131 is odd, all 256 values turn up before the sequence
// repeats, so the data holds zero bytes, CR and LF too. Seed 1 gives 1, 132, 7 (263 & 0xFF).
std::string Payload(std::size_t n, int seed) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 131 + seed) & 0xFF);
  return s;
}

class Pane : public test::ViewerFixture, public ::testing::Test {
 protected:
  Pane() {
    St().mailstore.CurrentMailFolder = Inbox();
    St().PData[PD::WorkFolder] = fx.dir.path().string();
    // Each text is just its number with an L in front, so an expectation such as "L519" names the
    // language entry that must have been used.
    for (int n : {217, 470, 480, 515, 519, 520, 521, 523, 524, 570})
      St().LangText[n] = "L" + std::to_string(n);
    St().Windows = &windows;
    St().desktop = &desktop;
  }
  // Lists the folder and renders the row `key` on a tab.
  void Show(const std::string& key, int tab = 1) {
    // Reloading on each call lets a test add or change files between two calls.
    viewer.LoadMessageList(true);
    const int row = viewer.FindListItem(key);
    // Rows count from 1. A failed ASSERT leaves only this helper, not the calling test, and slot
    // then keeps its former value.
    ASSERT_GT(row, 0) << key;
    // The slot, not the row number, is the index into MailIndex.
    slot = viewer.lstMail.Row(row).slot;
    RenderMessage(viewer, pane, viewer.MailIndex[static_cast<std::size_t>(slot)].FileName, slot,
                  tab);
  }
  // Queues the path the file dialog will answer with, then saves. The index counts from 0 in
  // pane.Attachments; the result is the written path, or empty when nothing was saved.
  std::string SaveAs(int index, const std::string& name, bool open = false) {
    fx.ui.fileAnswers.push_back((fx.dir / name).string());
    return SaveAttachment(viewer, pane, index, open);
  }

  test::FakeProgramWindows windows;
  test::FakeDesktop desktop;
  // A reference into desktop, so it has to stay declared after it.
  std::vector<std::vector<std::string>>& started = desktop.started;
  MessagePane pane;
  int slot = -1;
};

// Ends without the blank line that closes the headers, so a test can append more headers before
// its body.
const std::string kHead =
    "From POP3-Server@host Tue Dec 05 14:07:09 2023\r\nSubject: parts\r\nFrom: a@b.org\r\n"
    "Date: Tue, 05 Dec 2023 14:07:09 +0000\r\nMIME-Version: 1.0\r\n";

TEST_F(Pane, MixedMessageListsItsAttachmentsAndEachSavesByteForByte) {
  // Each payload strains its encoding: all byte values for base64 and uuencode, control and high
  // bytes for 8bit, and for quoted-printable an equals sign, a space before a line break and a
  // line of over 300 characters.
  const std::string pdf = Payload(3000, 1), bin8 = "8bit\x01\xFF\r\nlast line\r\n",
                    qp = "Caf\xE9 = ok \r\n" + std::string(300, 'x') + "\tend\r\n",
                    uu = Payload(200, 3);
  Put("Inbox/A.ML0",
      kHead +
          "Content-Type: multipart/mixed; boundary=\"XYZ\"\r\n\r\npreamble\r\n--XYZ\r\n"
          "Content-Type: text/plain\r\n\r\nHello there.\r\n" +
          UuEncode(uu, "u.dat") +
          "--XYZ\r\nContent-Type: application/pdf; name=\"a.pdf\"\r\nContent-Transfer-Encoding: "
          "base64\r\n"
          "Content-Disposition: attachment; filename=\"a.pdf\"\r\n\r\n" +
          EncodeBase64(pdf) +
          "--XYZ\r\nContent-Type: application/octet-stream; name=\"../../x.sh\"\r\n"
          "Content-Transfer-Encoding: 8bit\r\n\r\n" +
          bin8 +
          "\r\n--XYZ\r\nContent-Type: application/octet-stream; name=q.bin\r\n"
          "Content-Transfer-Encoding: quoted-printable\r\n\r\n" +
          EncodeQuotedPrintable(qp) +
          // The line break in front of a delimiter belongs to the delimiter, not to the data.
          "\r\n--XYZ--\r\n");
  Show("A.ML0");
  EXPECT_NE(pane.text.find("Subject: parts\r\n"), std::string::npos);
  EXPECT_NE(pane.text.find("\r\nHello there.\r\n"), std::string::npos);
  EXPECT_EQ(pane.text.find("preamble"), std::string::npos);
  EXPECT_EQ(pane.text.find("begin 644"), std::string::npos);
  EXPECT_EQ(pane.caption, "L519");
  // The uuencoded block inside the text part comes first, then the three encoded parts in message
  // order. The plain text part itself is not listed.
  ASSERT_EQ(pane.Attachments.size(), 4u);
  EXPECT_EQ(AttachmentRow(pane.Attachments[0]),
            (std::vector<std::string>{"u.dat", "UUEncode", "x-uuencode", "1"}));
  EXPECT_EQ(AttachmentRow(pane.Attachments[1]),
            (std::vector<std::string>{"a.pdf", "application/pdf", "base64", "5"}));
  EXPECT_EQ(AttachmentFilter(pane.Attachments[1]), "PDF Files (*.pdf)|*.pdf|All Files (*.*)|*.*");
  EXPECT_FALSE(viewer.MailIndex[static_cast<std::size_t>(slot)].IsNew);

  // In the order of pane.Attachments. The target names differ from the senders' names, so a save
  // that ignored the dialog's answer would fail here.
  const std::pair<std::string, std::string> saves[] = {
      {"u.out", uu}, {"a.out", pdf}, {"x.out", bin8}, {"q.out", qp}};
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(SaveAs(i, saves[i].first), (fx.dir / saves[i].first).string()) << i;
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of binary bytes; the
    // file name is enough.
    EXPECT_TRUE(fx.dir.Read(saves[i].first) == saves[i].second) << saves[i].first;
    const auto perms = fs::status(fx.dir / saves[i].first).permissions();
    EXPECT_EQ(perms & fs::perms::owner_exec, fs::perms::none);
  }
  // The sender's name "../../x.sh" is offered as "x.sh"; the folder is remembered.
  EXPECT_EQ(fx.ui.asked[fx.ui.asked.size() - 2].text, "x.sh");
  EXPECT_EQ(St().PData[PD::AttachmentFolder], fx.dir.path().string());
}

// An extension in the name decides first, and its label is in capitals. Without one the content
// type may supply it, as text/html does for "page". The bar in "x.a|b" separates labels from
// patterns in a filter, so that extension is dropped and just the general entry remains.
TEST(AttachmentFilter, OffersTheNamesOwnExtensionFirst) {
  struct {
    const char* name;
    const char* type;
    const char* filter;
  } cases[] = {
      // The pattern keeps the case, so the dialog leaves "blob.bin" as it is.
      {"blob.bin", "application/octet-stream", "BIN Files (*.bin)|*.bin|All Files (*.*)|*.*"},
      {"page", "text/html", "HTM Files (*.HTM)|*.HTM|All Files (*.*)|*.*"},
      {"x.a|b", "application/octet-stream", "All Files (*.*)|*.*"},
      {"noext", "application/octet-stream", "All Files (*.*)|*.*"},
  };
  for (const auto& c : cases) {
    AttachmentEntry e;
    e.Name = c.name;
    e.ContentType = c.type;
    EXPECT_EQ(AttachmentFilter(e), c.filter) << c.name;
  }
}

// The dialog opens where the user last saved, else in the home folder, never in the program's
// own work folder.
TEST_F(Pane, SaveAsStartsInTheLastSaveFolderOrHome) {
  Put("Inbox/A.ML0", kHead +
                         "Content-Type: application/octet-stream; name=\"blob.bin\"\r\n"
                         "Content-Transfer-Encoding: 7bit\r\n\r\ndata\r\n");
  Show("A.ML0");
  const fs::path home = fx.dir / "home", mine = fx.dir / "mine";
  fs::create_directories(home);
  fs::create_directories(mine);
  // setenv may invalidate the pointer getenv returned, so the value is copied first. Afterwards
  // oldHome is only tested for null, to tell an unset HOME from an empty one.
  const char* oldHome = std::getenv("HOME");
  const std::string keptHome = oldHome ? oldHome : "";
  setenv("HOME", home.c_str(), 1);
  auto startedIn = [this] { return fx.ui.asked.back().file.initialFolder; };
  // Nothing stored, the work folder and a missing folder each lead to home. The work folder does
  // exist, so it is turned down for what it is and not for being absent.
  for (const std::string& stored :
       {std::string(), St().PData[PD::WorkFolder], (fx.dir / "gone").string()}) {
    St().PData[PD::AttachmentFolder] = stored;
    EXPECT_EQ(SaveAttachment(viewer, pane, 0, false), "");  // cancelled
    EXPECT_EQ(startedIn(), home.string()) << stored;
    EXPECT_EQ(St().PData[PD::AttachmentFolder], stored) << "a cancel remembers nothing";
  }
  ASSERT_EQ(SaveAs(0, "mine/blob.bin"), (mine / "blob.bin").string());
  EXPECT_EQ(fx.ui.asked.back().text, "blob.bin");
  EXPECT_EQ(St().PData[PD::AttachmentFolder], mine.string());
  // No answer is queued, so this is a cancel again; it only shows where the next dialog starts
  // after a real save.
  EXPECT_EQ(SaveAttachment(viewer, pane, 0, false), "");
  EXPECT_EQ(startedIn(), mine.string());
  if (oldHome)
    setenv("HOME", keptHome.c_str(), 1);
  else
    unsetenv("HOME");
}

TEST_F(Pane, SaveAndOpenAsksBeforeOpeningAScript) {
  Put("Inbox/A.ML0", kHead +
                         "Content-Type: application/x-sh; name=\"../../x.sh\"\r\n"
                         "Content-Transfer-Encoding: 7bit\r\n\r\n#!/bin/sh\r\necho hi\r\n");
  Show("A.ML0");
  ASSERT_EQ(pane.Attachments.size(), 1u);
  // Declining the question stops just the opening: the file has been saved by then and its path is
  // still returned.
  fx.ui.msgBoxAnswers.push_back(mb::No);
  ASSERT_FALSE(SaveAs(0, "x.sh", true).empty());
  EXPECT_EQ(fx.dir.Read("x.sh"), "#!/bin/sh\r\necho hi\r\n");
  EXPECT_EQ(fx.ui.Count("MsgBox"), 1);  // the question before opening
  EXPECT_TRUE(started.empty());
}

// "!!!!" has no character of the base64 alphabet, so nothing can be decoded and no output file may
// remain. The second half removes the mail file after rendering: saving reads the message again
// instead of relying on the pane, and reports a different text.
TEST_F(Pane, SavingFailsClearlyWhenTheFileIsGoneOrCannotBeDecoded) {
  Put("Inbox/A.ML0", kHead +
                         "Content-Type: application/octet-stream; name=a\r\n"
                         "Content-Transfer-Encoding: base64\r\n\r\n!!!!\r\n");
  Show("A.ML0");
  ASSERT_EQ(pane.Attachments.size(), 1u);
  EXPECT_EQ(SaveAs(0, "a.out"), "");
  EXPECT_FALSE(fs::exists(fx.dir / "a.out"));
  EXPECT_EQ(fx.ui.asked.back().text, "L470\r\nL217");
  fs::remove(fx.dir / "Mail" / "Inbox" / "A.ML0");
  EXPECT_EQ(SaveAttachment(viewer, pane, 0, false), "");
  EXPECT_EQ(fx.ui.asked.back().text, "L480");
}

// In "TAGTAGTAG1.1&1" the part before the dot is looked up in the reply blocks and gives "#3", the
// digit after it is the Conv count, and the digit after & picks the PK text: 1 for plain, 2 for
// the L570 form. An unknown tag is shown itself in place of the number.
TEST_F(Pane, DecryptedCaptionNamesTheReplyBlock) {
  St().Nyms[0][0] = "me@nym.example.net";
  St().Nyms[0][1] =
      "---block  me@nym.example.net\r\n\tTag:     TAGTAGTAG1  #3\r\n\tUsed:    N/A\r\npass\r\n";
  struct Case {
    const char* tag;
    std::string caption;
  } cases[] = {
      {"TAGTAGTAG1.1&1", "L515: #3  [1 Conv]  [PK]"},
      {"TAGTAGTAG1.1&2", "L515: #3  [1 Conv]  [%%% PK L570 %%%]"},
      {"MISSING.0&1", "L515: MISSING  [0 Conv]  [PK]"},
      {"", "L523"},
  };
  for (const auto& c : cases) {
    // A fresh pane for each case, so no field set by an earlier tag can carry over.
    MessagePane p;
    EXPECT_EQ(DecryptedCaption(p, c.tag), c.caption) << c.tag;
  }
  // Through a rendering of a decrypted file on the Decrypted tab.
  Put("Inbox/B.ML1",
      "From TAGTAGTAG1.1&1@ZVL2.Decrypt Tue Dec 05 14:07:09 2023\r\nSubject: d\r\n\r\nplain\r\n");
  // Here the tag comes from the file's From line, the part before the @.
  Show("B.ML1", 2);
  EXPECT_EQ(pane.caption, "L515: #3  [1 Conv]  [PK]");
  EXPECT_EQ(pane.ReplyBlockNumber, "#3");
}

// The sent.message sender on the From line selects caption L521 and shows the book button. The
// button is enabled only when a file with the same stem and the extension bk lies beside the
// message, which is looked up anew at each rendering.
TEST_F(Pane, SentArchiveOffersItsBookOnlyWhenTheBookExists) {
  const std::string archive =
      "From sent.message@Zorvel Tue Dec 05 14:07:09 2023\r\nSubject: s\r\nTo: x@y\r\n\r\nbody\r\n";
  Put("Inbox/S.ML0", archive);
  Show("S.ML0");
  EXPECT_EQ(pane.caption, "L521");
  EXPECT_TRUE(pane.openBookVisible);
  EXPECT_FALSE(pane.openBookEnabled);
  Put("Inbox/S.bk", "book");
  Show("S.ML0");
  EXPECT_TRUE(pane.openBookEnabled);
}

TEST_F(Pane, HeadersAndRawSwitches) {
  Put("Inbox/A.ML0", kHead + "X-Extra: 1\r\n\r\nbody\r\n");
  Show("A.ML0");
  EXPECT_EQ(pane.text.find("X-Extra"), std::string::npos);
  EXPECT_TRUE(pane.readOnly);
  // BodyStart counts from 1, hence the - 1 for substr. It has to move along when more headers are
  // shown, as the same check further down proves.
  EXPECT_EQ(pane.text.substr(pane.BodyStart - 1), "body\r\n");
  St().PData[PD::ViewerOriginalHeaders] = "1";
  Show("A.ML0");
  EXPECT_NE(pane.text.find("X-Extra: 1\r\n"), std::string::npos);
  EXPECT_EQ(pane.text.substr(pane.BodyStart - 1), "body\r\n");
  // The headers switch is still on, so this also shows that raw wins: the text is the whole file,
  // From line included, and becomes editable.
  St().PData[PD::ViewerOriginalRaw] = "1";
  Show("A.ML0");
  EXPECT_EQ(pane.text, kHead + "X-Extra: 1\r\n\r\nbody\r\n");
  EXPECT_FALSE(pane.readOnly);
}

}  // namespace
}  // namespace zvl
