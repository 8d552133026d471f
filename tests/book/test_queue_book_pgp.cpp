// Whole queueing runs against a throwaway GnuPG home holding the remailers' and the nym's keys:
// a Cypherpunk chain with AUTO hops peeled again with gpg, a split nym message with its
// replay files sent again by a Replay run, a nym message archived with its book; and a
// Mixmaster chain of three copies through our mixmaste.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "book/book_document.h"
#include "book/book_state.h"
#include "book/hop_preview_request.h"
#include "book/queue_book.h"
#include "chain/chain_fixture.h"
#include "pgp/key_list.h"
#include "pgp/mix_list.h"
#include "queue_fixture.h"
#include "remailer_keys.h"
#include "support/fake_hop_preview_window.h"
#include "support/fake_main_window_log.h"
#include "support/gnupg_home.h"
#include "support/mix_packet_decoder.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;

using test::kNymPass;

// Fixture for whole queueing runs. Each test starts with an empty queue folder and a work folder
// under its own test folder, three listed remailers and a scripted preview window. The tests then
// judge a run by its status label, the boxes shown and the files left on disk.
class QueueBookPgp : public test::QueueFixture {
 protected:
  // The key home is held by reference, so the fixture does not own it. With both display variables
  // gone, a graphical pinentry has no screen to open on and cannot stop a run to wait for a
  // person.
  QueueBookPgp() : home(test::RemailerKeyHome()) {
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
    auto& s = St();
    queue = dir / "queue";
    fs::create_directories(queue);
    fs::create_directories(dir / "work");
    s.Cnf[CnfSec::Global][CnfGlobal::QueueFolder] = queue.string();
    s.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = (dir / "work").string();
    s.UserProf[15][0] = "1";
    s.UserProf[15][1] = "Main";
    // Clearing the table first drops entries left by other setup, so alpha, beta and gamma are the
    // only remailers an auto hop can find here.
    s.RString = {};
    s.RString[0] = test::CapLine("alpha", "cpunk pgp latent");
    s.RString[1] = test::CapLine("beta", "cpunk pgp latent");
    s.RString[2] = test::CapLine("gamma", "cpunk pgp latent");
    s.RemStats[0][0] = "Last update: Mon 1 Jan 2024";
    // Row 0 holds the "Last update" line, so the remailers take rows 1 to 3. A test that adds a
    // fourth has to use row 4.
    int row = 1;
    for (const char* n : {"alpha", "beta", "gamma"})
      s.RemStats[0][row++] = test::StatsRow(n, "0:30", "99.0");
    // Each text is its own index behind an L, 24 giving "L24", so an assertion shows which text
    // was used without depending on its wording.
    for (int n : {0, 4, 24, 25}) s.LangText[n] = "L" + std::to_string(n);
    LoadKeyList();
    doc.rtbMessage = "Hello\r\nWorld";
    doc.txtSubject = "s";
    s.book.hopPreview = &preview;
    // Every request is kept for later checks, then the next scripted answer is taken from the
    // front of the list. Once the list is empty the answer is 0, which means Next, so a test
    // without answers runs through all its previews.
    preview.answer = [this](const HopPreviewRequest& r) {
      previews.push_back(r);
      if (previewAnswers.empty()) return 0;
      const int a = previewAnswers.front();
      previewAnswers.erase(previewAnswers.begin());
      return a;
    };
  }

  // Mode 0 builds the message afresh and mode 1 sends the kept replay files again. What the run
  // leaves in via is not checked.
  void Queue(int mode = 0) {
    int via = 99;
    QueueBook(holder, mode, via);
  }

  // Directory iteration has no fixed order, so the paths are sorted. Tests rely on this when they
  // match the k-th queue file with the k-th part of a message.
  std::vector<std::string> QueueFiles(const std::string& ext) const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(queue))
      if (e.path().extension() == ext) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
  }

  // gpg takes the passphrase from its arguments only because pinentry mode is loopback. A failed
  // decryption is reported with gpg's error text, but the output is still returned and the test
  // goes on.
  std::string Decrypt(const std::string& armour) {
    auto r =
        home.Gpg({"--pinentry-mode", "loopback", "--passphrase", kNymPass, "--decrypt"}, armour);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    return r.out;
  }

  // No file under the test's folder holds the passphrase.
  void ExpectNoPassphraseOnDisk() {
    // The walk is recursive, so it covers the queue, work and archive folders as well as the
    // replay files beside the book.
    for (const auto& e : fs::recursive_directory_iterator(dir.path())) {
      if (!e.is_regular_file()) continue;
      EXPECT_EQ(test::FileText(e.path().string()).find(kNymPass), std::string::npos) << e.path();
    }
  }

  test::GnupgHome& home;
  fs::path queue;
  // The document is a member of the fixture, so the deleter does nothing. An ordinary shared
  // pointer would try to delete an object that was never allocated on its own.
  std::shared_ptr<BookDocument> holder{&doc, [](BookDocument*) {}};
  std::vector<HopPreviewRequest> previews;
  test::FakeHopPreviewWindow preview;
  std::vector<int> previewAnswers;
};

TEST_F(QueueBookPgp, CypherpunkChainWithAutoHopsAndPreviewPeelsDownToTheMessage) {
  Chain(0, {"auto", "beta", "auto"});
  // $next becomes the address of the following hop and $final that of the recipient, so only the
  // last hop's directive may name the recipient.
  doc.RemDirect[0] = doc.RemDirect[1] = "Anon-To: $next\r\n";
  doc.RemDirect[2] = "Anon-To: $final\r\n";
  doc.chkQue[2] = 1;
  doc.cboArcType = 5;
  doc.txtArchive = Path("log.txt");
  ui.msgBoxAnswers = {mb::No, mb::Yes};  // draw again, then take the remailers
  previewAnswers = {0, 1};               // Next, then Finish: no more previews
  Queue();
  // A reverse search limited to position 0 matches only at the start, which makes this a prefix
  // test. The same idiom is used throughout these tests.
  ASSERT_EQ(doc.lblStat.rfind("L216 Main.   (", 0), 0u)
      << (ui.asked.empty() ? "" : ui.asked.back().text);
  const auto shown = Shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(ui.asked[0].title, "L240");
  EXPECT_EQ(shown[0].rfind("L238:\r\r     ", 0), 0u);
  EXPECT_NE(shown[0].find("     Beta \r\n"), std::string::npos);
  EXPECT_EQ(previews.size(), 2u);

  const auto controls = QueueFiles(".Q0");
  ASSERT_EQ(controls.size(), 1u);
  const std::string control = test::FileText(controls[0]);
  const std::size_t to = control.find("\r\nTo: ");
  ASSERT_NE(to, std::string::npos);
  const std::string first = control.substr(to + 6, control.find('@', to) - to - 6);
  // The subject must not travel in the clear. It turns up only inside the innermost layer, under
  // the ## line.
  EXPECT_EQ(control.find("Subject"), std::string::npos);

  std::string layer = test::FileText(QueueFiles(".Q1")[0]);
  const std::string head = "::\r\nEncrypted: PGP\r\n\r\n";
  // Each turn checks the marker that tells a remailer to decrypt, then decrypts what follows it.
  // The third turn reaches the message itself and stops, as there is no further layer.
  for (int hop = 0; hop < 3; ++hop) {
    ASSERT_EQ(layer.rfind(head, 0), 0u) << layer.substr(0, 60);
    std::string plain = Decrypt(layer.substr(head.size()));
    // This is beta's layer. The hop after it was drawn at random, so only the start of the
    // directive can be compared.
    if (hop == 1) {
      EXPECT_EQ(plain.rfind("::\r\nAnon-To: ", 0), 0u);
    }
    if (hop == 2) {
      EXPECT_EQ(
          plain,
          "::\r\nAnon-To: someone@example.org\r\n\r\n##\r\nSubject: s\r\n\r\nHello\r\nWorld\r\n");
      break;
    }
    // Everything up to the first blank line was meant for this hop. Skipping its 4 characters
    // leaves the text that begins the next layer.
    layer = plain.substr(plain.find("\r\n\r\n") + 4);
  }
  const std::string record = dir.Read("log.txt");
  // The record must name the remailer that was really used, with a star after it, not the word
  // auto.
  EXPECT_NE(record.find("ZVL-Cypherpunk: \r\n     " + first + "*"), std::string::npos) << record;
  EXPECT_NE(record.find("\r\n     beta"), std::string::npos);
  EXPECT_EQ(St().DocumentBusy[0][0], 0);
  EXPECT_TRUE(fs::is_empty(dir / "work"));
}

TEST_F(QueueBookPgp, SplitNymMessageKeepsThreeReplayFilesThatAReplaySendsAgain) {
  doc.cboNym = "n@nym.example";
  doc.cboNC = "+acksend";
  doc.cboTo[0] = "dest@y.org";
  doc.BKData[12] = "True";  // Save Replay
  doc.chkSplit = 1;
  // The text is 40 lines of 62 characters, 2480 in all. Two parts of at most 1024 cannot hold it,
  // so three are expected.
  doc.txtSplit = "1024";
  std::string text;
  // Neighbouring lines use different letters, so a lost or swapped line shows up when the parts
  // are joined again.
  for (int i = 0; i < 40; ++i) text += std::string(60, static_cast<char>('a' + i % 26)) + "\r\n";
  doc.rtbMessage = text;
  ui.msgBoxAnswers = {mb::OK};
  ui.passphraseAnswers = {kNymPass};
  Queue();
  ASSERT_EQ(doc.lblStat, "L216 Main.   [3 L224]") << (ui.asked.empty() ? "" : ui.asked.back().text);

  const auto bodies = QueueFiles(".Q1");
  ASSERT_EQ(bodies.size(), 3u);
  std::string joined;
  for (int k = 0; k < 3; ++k) {
    // The letters A to C at the end give book._AA, book._AB and book._AC, one file for each part.
    const std::string replay = Path(std::string("book._A") + static_cast<char>('A' + k));
    ASSERT_TRUE(fs::exists(replay));
    // Only the owner may read or write a replay file; any bit for group or others fails the test.
    EXPECT_EQ(fs::status(replay).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(test::FileText(bodies[k]), test::FileText(replay));
    EXPECT_NE(test::FileText(QueueFiles(".Q0")[k]).find("\r\nTo: send@nym.example\r\n"),
              std::string::npos);
    const std::string plain = Decrypt(test::FileText(bodies[k]));
    const std::string nymHead =
        "From: n\r\nTo: dest@y.org\r\nNym-Commands: +acksend\r\nSubject: s (" +
        std::to_string(k + 1) + "/3)\r\n\r\n";
    ASSERT_EQ(plain.rfind(nymHead, 0), 0u) << plain.substr(0, 120);
    joined += plain.substr(nymHead.size());
  }
  // With the headers cut off, the three parts must add up to the exact text, so splitting neither
  // loses nor adds a character.
  EXPECT_EQ(joined, text);
  EXPECT_FALSE(fs::exists(Path("book._AD")));
  ExpectNoPassphraseOnDisk();

  // The queue is emptied first, so whatever is found afterwards can only come from the Replay run.
  for (const auto& f : fs::directory_iterator(queue)) fs::remove(f.path());
  ui.asked.clear();
  Queue(1);  // Replay: exactly the three kept packets
  ASSERT_EQ(doc.lblStat, "L216 Main.   [3 L224]") << (ui.asked.empty() ? "" : ui.asked.back().text);
  const auto again = QueueFiles(".Q1");
  ASSERT_EQ(again.size(), 3u);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ(test::FileText(again[k]),
              test::FileText(Path(std::string("book._A") + static_cast<char>('A' + k))));
  // The kept packets are already encrypted, so sending them again needs no passphrase.
  EXPECT_EQ(ui.Count("AskPassphrase"), 0);
}

// gpg's reason for refusing a remailer's key reaches the box and the log, not only "unable to
// encrypt for" the remailer.
TEST_F(QueueBookPgp, ARefusedRemailerKeyIsShownAndLoggedWithGpgsReason) {
  test::FakeMainWindowLog log;
  // delta is listed and has statistics like the others, so the chain is accepted and the run fails
  // only when gpg is asked to encrypt to its key.
  St().RString[3] = test::CapLine("delta", "cpunk pgp latent");
  St().RemStats[0][4] = test::StatsRow("delta", "0:30", "99.0");
  Chain(0, {"delta"});
  doc.RemDirect[0] = "Anon-To: $final\r\n";
  Queue();
  EXPECT_EQ(doc.lblStat, "L207");
  const auto shown = Shown();
  ASSERT_FALSE(shown.empty());
  const std::string reason = "Unusable public key";
  EXPECT_EQ(shown.back().rfind("L24: delta@ex.org\r\nL164\r\n" + reason, 0), 0u) << shown.back();
  EXPECT_EQ(ui.asked.back().title, "L241");
  EXPECT_NE(log.log.find("L24: delta@ex.org\r\nL164\r\n" + reason), std::string::npos) << log.log;
  // A failed run must leave nothing behind, neither a half-made queue entry nor a work file.
  EXPECT_TRUE(fs::is_empty(queue));
  EXPECT_TRUE(fs::is_empty(dir / "work"));
}

TEST_F(QueueBookPgp, NymMessageArchivedWithItsBookSwitchesTheWindowToTheCopy) {
  doc.cboNym = "n@nym.example";
  doc.cboTo[0] = "dest@y.org";
  doc.BKData[12] = "True";
  doc.cboArcType = 3;
  doc.cboArchive = Path("arch");
  ui.passphraseAnswers = {kNymPass};
  Queue();
  ASSERT_EQ(doc.lblStat.rfind("L216 Main.", 0), 0u)
      << (ui.asked.empty() ? "" : ui.asked.back().text);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir / "arch"))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 3u);
  // The archive name is not known beforehand, so its 8-character stem is taken from the first
  // file. In sorted order .BK comes before .ML0, and ._AA is last because the underscore sorts
  // after capital letters.
  const std::string stem = names[0].substr(0, 8);
  EXPECT_EQ(names, (std::vector<std::string>{stem + ".BK", stem + ".ML0", stem + "._AA"}));
  EXPECT_FALSE(fs::exists(Path("book._AA")));  // moved to the archived copy
  // The window's book path now points at the archived copy, which is where the replay file went
  // too.
  EXPECT_EQ(St().BookPaths[0], (dir / "arch" / (stem + ".BK")).string());
  EXPECT_EQ(test::FileText(dir / "arch" / (stem + "._AA")), test::FileText(QueueFiles(".Q1")[0]));
  const std::string record = test::FileText(dir / "arch" / (stem + ".ML0"));
  EXPECT_NE(record.find("\r\nTo: dest@y.org\r\nFrom: n@nym.example\r\nSubject: s\r\n"),
            std::string::npos);
  ExpectNoPassphraseOnDisk();
}

TEST_F(QueueBookPgp, CancelledNymPreviewLeavesNoFileOrPassphrase) {
  doc.cboNym = "n@nym.example";
  doc.cboTo[0] = "dest@y.org";
  doc.BKData[12] = "True";
  doc.chkSplit = 1;
  doc.txtSplit = "1024";
  std::string text;
  for (int i = 0; i < 40; ++i) text += std::string(60, 'x') + "\r\n";
  doc.rtbMessage = text;
  doc.chkQue[2] = 1;
  ui.msgBoxAnswers = {mb::OK};
  ui.passphraseAnswers = {kNymPass};
  previewAnswers = {0, 0, 2};  // the first part's nym preview and packet, then Cancel at the second
  Queue();
  ASSERT_EQ(previews.size(), 3u);
  EXPECT_EQ(previews[0].stageTitle, "L243");
  EXPECT_EQ(previews[0].statusText, "L243   [L223 1/3]");
  EXPECT_EQ(previews[0].headerText, "To: send@nym.example\r\n");
  EXPECT_EQ(previews[1].stageTitle, "L197 L206");
  EXPECT_EQ(doc.lblStat, "L207");
  // The first part had passed both its previews before the Cancel, yet it must not be queued
  // either: a split message goes out whole or not at all.
  EXPECT_TRUE(fs::is_empty(queue));
  EXPECT_TRUE(fs::is_empty(dir / "work"));
  EXPECT_FALSE(fs::exists(Path("book._AA")));
  ExpectNoPassphraseOnDisk();
}

// ---- Mixmaster ----

class QueueBookMix : public QueueBookPgp {
 protected:
  // Runs after the base constructor, so the remailers are already listed when the Mixmaster
  // programs, key files and settings are added.
  QueueBookMix() {
    auto& s = St();
    const fs::path mix = dir / "Mix";
    fs::create_directories(mix);
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "zvl2dos", dir / "zvl2dos");
    fs::copy_file(fs::path(ZVL_BIN_DIR) / "mixmaste", mix / "mixmaste");
    // Static, so the keys are made once and shared by all tests of this fixture in the same
    // process.
    static const test::MixTestKey keys[] = {
        test::MakeMixTestKey("alpha"), test::MakeMixTestKey("beta"), test::MakeMixTestKey("gamma")};
    std::string list, ring;
    for (const auto& k : keys) {
      // The list line and the key block carry the same id, which ties a remailer's entry to its
      // key in the ring.
      list += k.name + " " + k.address + " " + test::OsslHex(k.id) + " 2.0.4\r\n";
      ring += test::MixKeyBlock(k, test::OsslHex(k.id));
    }
    dir.Write("Mix/type2.lis", list);
    dir.Write("Mix/pubring.mix", ring);
    s.PData[PD::DosWindowMode] = "0";
    s.Cnf[CnfSec::Remailers][CnfRemailers::MixFolder] = mix.string();
    s.Cnf[CnfSec::Remailers][CnfRemailers::MixListFile] = "type2.lis";
    s.RemStats[1][0] = "Last update: Tue 2 Jan 2024";
    // The list file has just been written, so a list cached by an earlier test must be dropped or
    // the run could use old entries.
    DropMixListCache();
  }
};

TEST_F(QueueBookMix, ThreeCopiesMakeThreePacketsAndEntries) {
  Chain(1, {"random", "alpha", "random"});
  doc.BKData[5] = "True";  // Show Advanced keeps the chain count
  doc.BKData[0] = "3";
  doc.chkQue[2] = 1;
  doc.cboArcType = 6;
  doc.txtArchive = Path("log.txt");
  Queue();
  ASSERT_EQ(doc.lblStat, "L216 Main.   [3 L226]") << (ui.asked.empty() ? "" : ui.asked.back().text);
  const auto controls = QueueFiles(".Q0");
  ASSERT_EQ(controls.size(), 3u);
  // The last 7 characters of a path are four digits and ".Q0". Each of those digits must lie
  // between 0 and 3.
  for (const auto& c : controls)
    EXPECT_EQ(c.substr(c.size() - 7, 4).find_first_not_of("0123"), std::string::npos);
  for (const auto& b : QueueFiles(".Q1"))
    EXPECT_NE(test::FileText(b).find("-----BEGIN REMAILER MESSAGE-----"), std::string::npos);
  // One preview of the build, then one per packet.
  ASSERT_EQ(previews.size(), 4u);
  // Counting starts at 1 because previews[0] belongs to the build. Packet 2 shows "2/3", and only
  // packet 3 is marked as the last stage.
  for (int k = 1; k <= 3; ++k) {
    EXPECT_EQ(previews[k].statusText, "L206    [L225 " + std::to_string(k) + "/3]");
    EXPECT_EQ(previews[k].lastStage, k == 3);
    EXPECT_TRUE(previews[k].headerSplit);
  }
  const std::string record = dir.Read("log.txt");
  // Unlike the Cypherpunk record, this one keeps the word random as it was entered.
  EXPECT_NE(record.find("\r\nZVL-Mixmaster: \r\n     random\r\n     alpha\r\n     random"),
            std::string::npos)
      << record;
  EXPECT_NE(record.find("\r\nZVL-Chains: 3\r\nZVL-Packets: 3\r\n\r\n"), std::string::npos);
  EXPECT_TRUE(fs::is_empty(dir / "work"));
}

}  // namespace
}  // namespace zvl
