/*
 * Checks how split messages (message/partial) are recognised and joined. One table test feeds
 * single header lines to ParsePartialHeader; the others write part files into Mail/Multi, call
 * AssemblePartialMessages and look at what the folders hold afterwards. A complete set becomes one
 * message in the Inbox, or in the folder of a reply block, and its parts move to Trash/Multi,
 * while incomplete sets and rejected parts stay where they are. Settings, status text, error log
 * and decryption queue are all read and written through the shared state of St().
 */
#include "incoming/reassembly.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "core/cnf_cells.h"
#include "core/markers.h"
#include "core/message_file.h"
#include "core/pdata_cells.h"
#include "incoming/decrypt_pass.h"
#include "incoming_fixture.h"
#include "platform/files.h"

namespace zvl {
namespace {

namespace fs = std::filesystem;
using test::CrLf;

// Tells apart a line that is no partial header at all (Other) from one that is but breaks a rule
// (Rejected). Type and parameter names match in any case, quotes are dropped wherever they stand
// and blanks around a value are trimmed, so ID=x"y gives xy. Exactly one blank must follow the
// colon, and the number must lie between 1 and the total.
TEST(PartialHeader, ParametersAndTheirRules) {
  struct Row {
    const char* name;
    const char* line;
    PartialLine kind;
    const char* id;
    long number, total;
  } rows[] = {
      {"Plain", "Content-Type: message/partial; id=\"a@b\"; number=2; total=3",
       PartialLine::Accepted, "a@b", 2, 3},
      {"AnyOrderAnyCaseBlanksAndQuotes",
       "CONTENT-TYPE: Message/Partial; TOTAL= 3 ;Number=\" 2 \"; ID=x\"y ", PartialLine::Accepted,
       "xy", 2, 3},
      {"TwoBlanksAfterTheColon", "Content-Type:  message/partial; id=a; number=1; total=1",
       PartialLine::Other, "", 0, 0},
      {"NoBlankAfterTheColon", "Content-Type:message/partial; id=a; number=1; total=1",
       PartialLine::Other, "", 0, 0},
      {"OtherType", "Content-Type: text/plain; id=a; number=1; total=1", PartialLine::Other, "", 0,
       0},
      {"TotalFoldedOntoTheNextLine", "Content-Type: message/partial; id=a; number=1;",
       PartialLine::Rejected, "", 0, 0},
      {"EmptyId", "Content-Type: message/partial; id=\"\"; number=1; total=1",
       PartialLine::Rejected, "", 0, 0},
      {"NumberZero", "Content-Type: message/partial; id=a; number=0; total=1",
       PartialLine::Rejected, "", 0, 0},
      {"NumberAboveTotal", "Content-Type: message/partial; id=a; number=4; total=3",
       PartialLine::Rejected, "", 0, 0},
      {"NotAWholeNumber", "Content-Type: message/partial; id=a; number=1.5; total=3",
       PartialLine::Rejected, "", 0, 0},
      {"LargestTotal", "Content-Type: message/partial; id=a; number=1; total=32767",
       PartialLine::Accepted, "a", 1, 32767},
      {"TotalTooLarge", "Content-Type: message/partial; id=a; number=1; total=32768",
       PartialLine::Rejected, "", 0, 0},
  };
  for (const auto& r : rows) {
    PartialHeader h;
    EXPECT_EQ(ParsePartialHeader(r.line, h), r.kind) << r.name;
    // The fields are compared for accepted lines only; the empty id and the zeros in the other
    // rows are placeholders and say nothing about what the parser leaves in the header.
    if (r.kind != PartialLine::Accepted) continue;
    EXPECT_EQ(h.id, r.id) << r.name;
    EXPECT_EQ(h.number, r.number) << r.name;
    EXPECT_EQ(h.total, r.total) << r.name;
  }
}

// Writes all parameters on one line, because a parameter folded onto the next line is not read and
// the part would be rejected.
std::string PartHeader(const std::string& id, int number, int total) {
  return "Content-Type: message/partial; id=\"" + id + "\"; number=" + std::to_string(number) +
         "; total=" + std::to_string(total);
}

// The members are public because the table rows reach them through a Reassembly reference from
// lambdas inside a test body. That body belongs to a derived class, which may not use protected
// members through a reference to the base.
class Reassembly : public ::testing::Test {
 public:
  test::StateFixture fx;
  // Built from fx.dir, so fx has to be declared before these paths.
  fs::path mail = fx.dir / "Mail", multi = mail / "Multi", inbox = mail / "Inbox";
  const std::string date = "Mon Jan 01 10:00:00 2024";
  // Makes only the work folder and the parts folder. The Inbox and the trash folders are left for
  // AssemblePartialMessages to create, which the tests rely on.
  void SetUp() override {
    auto& st = St();
    fs::create_directories(fx.dir / "work");
    st.PData[PD::WorkFolder] = (fx.dir / "work").string();
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = mail.string() + "/";
    st.LangText[LangId::AssemblingSplitMessages] = "Assembling";
    fs::create_directories(multi);
  }
  // A part file in the parts folder.
  void Part(const std::string& name, const std::string& id, int number, int total,
            const std::string& body, const std::string& firstLine = "") {
    const std::string first = firstLine.empty() ? "From NNTP-Server@news.x " + date : firstLine;
    // The empty last line closes the header. The body follows exactly as given, so the caller
    // decides about its line ends and can leave the last one out.
    fx.dir.Write("Mail/Multi/" + name,
                 CrLf({first, "Subject: Partial Message (" + std::to_string(number) + ")",
                       PartHeader(id, number, total), ""}) +
                     body);
  }
  // The pattern takes in both .ML0 and .ML1 files but not the list of new messages, which ends in
  // .IDX.
  std::vector<fs::path> In(const fs::path& folder) { return ListMatching(folder, "*.ML*"); }
  // A blank follows every name, the last one too, so a single file reads "D.ML0 " and an empty
  // folder "".
  std::string Names(const fs::path& folder) {
    std::string names;
    for (const auto& p : In(folder)) names += p.filename().string() + " ";
    return names;
  }
  // Gives the text only if the Inbox holds exactly one message. Otherwise the count comes back as
  // "<2>", which matches no expected text and shows in the failure output.
  std::string Assembled() {
    const auto files = In(inbox);
    return files.size() == 1 ? test::FileText(files[0]) : "<" + std::to_string(files.size()) + ">";
  }
};

TEST_F(Reassembly, ThreePartsJoinedIntoTheInbox) {
  // The outer header goes on after the partial line, and blank lines stand before, between and
  // after the header blocks. The joined text must have one header and one blank line after it.
  fx.dir.Write("Mail/Multi/A.ML0",
               CrLf({"", "From NNTP-Server@news.x " + date, "Subject: Partial Message (1/3)",
                     PartHeader("s@x", 1, 3), "From: a@b", "", "", "Content-Type: text/plain",
                     "X-Inner: 1", "", "", "line a", "", "line b", "", ""}));
  // The blank lines around "line c" lie at the borders between parts and disappear in the result,
  // while the one between "line a" and "line b" is inside a part and stays.
  Part("B.ML0", "s@x", 2, 3, CrLf({"", "line c", "", ""}));
  Part("C.ML0", "s@x", 3, 3, "line d");  // no line end at the very end
  // First of two parts with no second one: the set is incomplete and must be left alone.
  Part("D.ML0", "other@x", 1, 2, "waits");
  // The second entry is spelt in lower case although the file is B.ML0; its line has to go from
  // the list all the same.
  fx.dir.Write(
      "Mail/Multi/ZVL2NEW.IDX",
      CrLf({(multi / "A.ML0").string(), (multi / "b.ml0").string(), (multi / "D.ML0").string()}));
  AssemblePartialMessages();
  EXPECT_EQ(Assembled(),
            CrLf({"From NNTP-Server@news.x " + date, "Subject: ---Assembled [3 parts]---",
                  "From: a@b", "Content-Type: text/plain", "X-Inner: 1", "", "line a", "", "line b",
                  "line c", "line d"}));
  EXPECT_EQ(Names(multi), "D.ML0 ");
  EXPECT_EQ(Names(mail / "Trash/Multi"), "A.ML0 B.ML0 C.ML0 ");
  // The joined message is new; the parts that went to the trash are no longer.
  EXPECT_EQ(test::FileText(inbox / NewMessageListName), In(inbox).at(0).string() + "\r\n");
  EXPECT_EQ(test::FileText(multi / NewMessageListName), (multi / "D.ML0").string() + "\r\n");
  EXPECT_EQ(St().StatusText2, "Assembling");
  // No temporary file may stay behind in the work folder.
  EXPECT_EQ(ListMatching(fx.dir / "work", "*").size(), 0u);
}

// Each row sets up a parts folder, runs one assembly, and states which files stay and which body
// results.
TEST_F(Reassembly, SetsFromTheEdgeCases) {
  struct Row {
    const char* name;
    std::function<void(Reassembly&)> parts;
    const char* left;  // what stays in the parts folder
    const char* body;  // the assembled text holds it ("" = nothing assembled)
  } rows[] = {
      {"TwoBlanksAfterTheColonIsNoPart",
       [](Reassembly& t) {
         t.fx.dir.Write("Mail/Multi/A.ML0",
                        CrLf({"Content-Type:  message/partial; id=a; number=1; total=1", "", "x"}));
       },
       "A.ML0 ", ""},
      {"FoldedParameterIsRejected",
       [](Reassembly& t) {
         t.fx.dir.Write("Mail/Multi/A.ML0", CrLf({"Content-Type: message/partial; id=a; number=1;",
                                                  " total=1", "", "x"}));
       },
       "A.ML0 ", ""},
      {"NumberAboveTheFirstTotalIsRejected",
       [](Reassembly& t) {
         // The first part fixes the total at 2. Number 3 is then too high and its file stays,
         // while number 2 fits although its own header claims a total of 5.
         t.Part("A.ML0", "x", 1, 2, "one\r\n");
         t.Part("B.ML0", "x", 3, 3, "three\r\n");
         t.Part("C.ML0", "x", 2, 5, "two\r\n");  // fits the first total
       },
       "B.ML0 ", "one\r\ntwo\r\n"},
      {"IdsDifferingInCaseAreTwoSets",
       [](Reassembly& t) {
         t.Part("A.ML0", "Q", 1, 1, "upper\r\n");
         t.Part("B.ML0", "q", 1, 2, "lower\r\n");
       },
       "B.ML0 ", "upper\r\n"},
      {"LaterOfTwoDuplicatesInNameOrderIsUsed",
       [](Reassembly& t) {
         // The order ignores case, so a.ML0 comes before B.ML0 and B is used. By character code B
         // would come first and the other text would win.
         t.Part("a.ML0", "d", 1, 1, "first\r\n");
         t.Part("B.ML0", "d", 1, 1, "second\r\n");
       },
       "a.ML0 ", "second\r\n"},
      {"MoreThan21Parts",
       [](Reassembly& t) {
         // Written from 25 down to 1, so the right order of the body cannot come from the order in
         // which the files were made.
         for (int n = 25; n >= 1; --n) {
           const std::string num = (n < 10 ? "0" : "") + std::to_string(n);
           t.Part("P" + num + ".ML0", "big", n, 25, num + "\r\n");
         }
       },
       "",
       "01\r\n02\r\n03\r\n04\r\n05\r\n06\r\n07\r\n08\r\n09\r\n10\r\n11\r\n12\r\n13\r\n14\r\n"
       "15\r\n16\r\n17\r\n18\r\n19\r\n20\r\n21\r\n22\r\n23\r\n24\r\n25\r\n"},
      {"DecryptedTextStandsForItsStem",
       [](Reassembly& t) {
         // Both files are the same part, once encrypted and once decrypted. The .ML1 text is used,
         // and the two files leave the folder together.
         t.Part("S.ML0", "e", 1, 1, "-----BEGIN PGP MESSAGE-----\r\n");
         t.Part("S.ML1", "e", 1, 1, "decrypted\r\n");
       },
       "", "decrypted\r\n"},
  };
  for (const auto& r : rows) {
    // Clears Inbox, trash and lists of the row before. The check after the loop looks at the trash
    // of the last row, so the row with S.ML0 and S.ML1 must stay last.
    fs::remove_all(mail);
    fs::create_directories(multi);
    r.parts(*this);
    AssemblePartialMessages();
    EXPECT_EQ(Names(multi), r.left) << r.name;
    // Assembled would answer "<0>" for an empty Inbox, so that case is turned into the empty text
    // here.
    const std::string text = In(inbox).empty() ? "" : Assembled();
    if (*r.body == 0) {
      EXPECT_EQ(text, "") << r.name;
    } else {
      // The blank line in front ties the body to the end of the header: nothing may stand between
      // them.
      EXPECT_NE(text.find("\r\n\r\n" + std::string(r.body)), std::string::npos)
          << r.name << ": " << text;
    }
  }
  // The stem of the decrypted text moved whole.
  EXPECT_EQ(Names(mail / "Trash/Multi"), "S.ML0 S.ML1 ");
}

// DecryptNew switches the queue on or off as a whole. With it on, PgpMessagesOnly "1" lets in only
// messages holding armour, and "0" lets in every message.
TEST_F(Reassembly, DecryptQueueRule) {
  struct Row {
    const char *name, *decryptNew, *pgpOnly;
    bool armour, queued;
  } rows[] = {
      {"PgpOnlyWithoutArmourNotQueued", "1", "1", false, false},
      {"PgpOnlyWithArmourQueued", "1", "1", true, true},
      {"EveryMessageQueued", "1", "0", false, true},
      {"DecryptNewOffNeverQueued", "0", "0", true, false},
  };
  for (const auto& r : rows) {
    auto& st = St();
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::DecryptNew] = r.decryptNew;
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::PgpMessagesOnly] = r.pgpOnly;
    // Set back by hand, so each row counts from zero and its message lands in entry 0.
    st.DecryptQueueCount = 0;
    fs::remove_all(mail);
    fs::create_directories(multi);
    Part("A.ML0", "one", 1, 1,
         r.armour ? "-----BEGIN PGP MESSAGE-----\r\nx\r\n-----END PGP MESSAGE-----\r\n" : "x\r\n");
    AssemblePartialMessages();
    ASSERT_EQ(In(inbox).size(), 1u) << r.name;
    EXPECT_EQ(st.DecryptQueueCount, r.queued ? 1 : 0) << r.name;
    if (r.queued) {
      EXPECT_EQ(st.DecryptQueue[0], In(inbox)[0].string()) << r.name;
    }
  }
}

// A set is filed in a reply block's folder when a part from the decryption pass, an .ML1 file,
// starts with the line naming that block's tag. The tag TAG1.1 leads to the record "TAG1  #1" and
// so to its folder. The same line in a raw .ML0 part has no such effect.
TEST_F(Reassembly, ReplyBlockFolderOnlyFromTheDecryptionPassesOwnLine) {
  const fs::path nymFolder = fx.dir / "nym";
  St().Nyms[0] = {"nym@example.org",
                  CrLf({"---block", "\tTag:     TAG1  #1", "\tFolder:  " + nymFolder.string() + "/",
                        "pass", "---endblock"}),
                  "", ""};
  const std::string pseudo = "From TAG1.1&0@ZVL2.Decrypt " + date;
  // A fixed clock makes the date in the new first line predictable, so the whole line can be
  // compared.
  fx.clock.Set(std::chrono::system_clock::from_time_t(
      UnixFromDate(DateSerial(2024, 2, 3) + TimeSerial(4, 5, 6))));
  Part("A.ML1", "r", 1, 2, "one\r\n", pseudo);
  Part("B.ML0", "r", 2, 2, "two\r\n");
  AssemblePartialMessages();
  const auto filed = ListMatching(nymFolder, "*.ML0");
  ASSERT_EQ(filed.size(), 1u) << Names(inbox);
  const std::string text = test::FileText(filed[0]);
  EXPECT_EQ(text.substr(0, text.find("\r\n")),
            "From TAG1.1&0@ZVL2.Assembled " + FormatMailDate(1, SafeNow()));
  EXPECT_EQ(Names(inbox), "");
  EXPECT_FALSE(St().nym.NymRegistryLock);

  // A raw part carrying such a line: an ordinary header, and the message goes to the Inbox.
  Part("C.ML0", "raw", 1, 1, "three\r\n", pseudo);
  // Here the line stands second, after an ordinary "From " line and with ":1" added, so it reads
  // as a header field.
  fx.dir.Write("Mail/Multi/D.ML0", CrLf({"From x@y Mon Jan 01 10:00:00 2024", pseudo + ":1",
                                         PartHeader("raw2", 1, 1), "", "four"}));
  AssemblePartialMessages();
  ASSERT_EQ(In(inbox).size(), 2u);
  for (const auto& p : In(inbox)) {
    const std::string t = test::FileText(p);
    EXPECT_NE(t.find(pseudo), std::string::npos) << t;  // written unchanged
    EXPECT_EQ(t.find(AssembledSenderDomain), std::string::npos) << t;
  }
  // Still only the message from the first half of the test.
  EXPECT_EQ(ListMatching(nymFolder, "*.ML0").size(), 1u);
}

// The same folder given by name ("Decrypt To" Zorro) lies in the mail folder, not in the
// folder the program was started from.
TEST_F(Reassembly, AReplyBlockFolderGivenByNameIsInTheMailFolder) {
  const test::InWorkingFolder elsewhere(fx.dir / "started-here");
  St().Nyms[0] = {
      "nym@example.org",
      CrLf({"---block", "\tTag:     TAG1  #1", "\tFolder:  Zorro", "pass", "---endblock"}), "", ""};
  const std::string pseudo = "From TAG1.1&0@ZVL2.Decrypt " + date;
  Part("A.ML1", "r", 1, 2, "one\r\n", pseudo);
  Part("B.ML0", "r", 2, 2, "two\r\n");
  AssemblePartialMessages();
  EXPECT_EQ(ListMatching(mail / "Zorro", "*.ML0").size(), 1u) << Names(inbox);
  // A name taken relative to the working folder would have ended up here.
  EXPECT_FALSE(fs::exists(fx.dir / "started-here/Zorro"));
}

TEST_F(Reassembly, AnInboxThatCannotBeMadeIsLogged) {
  St().LangText[LangId::MailFoldersUnusable] = "FOLDERS-FAILED";
  // A plain file with the folder's name keeps the Inbox from being created. The set is complete,
  // so only this stops the assembly, and the part must stay in place.
  fx.dir.Write("Mail/Inbox", "a file where the Inbox should be");
  Part("A.ML0", "s@x", 1, 1, "one");
  AssemblePartialMessages();
  EXPECT_NE(St().ErrorLog.find("FOLDERS-FAILED"), std::string::npos) << St().ErrorLog;
  EXPECT_EQ(Names(multi), "A.ML0 ");
}

// Without parts not even the status text is set, yet the mail folders are still created.
TEST_F(Reassembly, EmptyPartsFolderEndsSilently) {
  AssemblePartialMessages();
  EXPECT_EQ(St().ErrorLog, "");
  EXPECT_EQ(St().StatusText2, "");
  EXPECT_TRUE(fs::is_directory(mail / "Trash/Spam"));
}

}  // namespace
}  // namespace zvl
