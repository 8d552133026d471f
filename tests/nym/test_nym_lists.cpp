/*
 * Checks how ReloadLists fills the window's choice lists from the settings, the registry rows, the
 * remailer lines, the address list and the mail folder. The argument names what has changed, and
 * the results are read from w.lists and the editor's controls.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "core/cnf_cells.h"
#include "nym/nym_window.h"
#include "nym_book_fixture.h"

namespace zvl::test {
namespace {

class NymLists : public ::testing::Test, public NymBookFixture {
 protected:
  NymLists() { St().LangText[LangId::RemailerListReloaded] = "L393"; }
  NymWindowModel w{&clock, 0};
};

TEST_F(NymLists, LatencyChoicesComeFromTheDirectiveListOnlyWhenItHasSome) {
  auto& choices = St().Cnf[CnfSec::Books][CnfBooks::DirectiveChoices];
  // No Latent-Time line here, so the latencies fall back to the defaults while the other list
  // still takes both lines.
  choices = "Cypherpunk directives\r\nInflate: 10r\r\n";
  w.ReloadLists("HeaderChoice");
  EXPECT_EQ(w.lists.latent, zvl::NymLists::DefaultLatencies());
  EXPECT_EQ(w.lists.headers2, (std::vector<std::string>{"Cypherpunk directives", "Inflate: 10r"}));
  // The name matches in any case and the blank after the colon is optional. The line without a
  // value is skipped, so three latency lines give two choices.
  choices = "LATENT-TIME: +3:00r\r\nInflate: 10r\r\nlatent-time:   \r\nLatent-Time:+0:45\r\n";
  w.ReloadLists("HeaderChoice");
  EXPECT_EQ(w.lists.latent, (std::vector<std::string>{"+3:00r", "+0:45"}));
}

TEST_F(NymLists, AccountsAddressesAndFoldersComeFromTheSettings) {
  auto& st = St();
  st.Nyms[0][0] = "me@nym.example.org";
  st.Nyms[1][0] = "other@nym.example.org";
  st.Nyms[3][0] = "after-a-gap@x.org";  // rows end at the first empty one
  st.RString[0] = "$remailer{\"nymsrv\"} = \"<config@nymserver.example.net> cpunk pgp newnym\";";
  st.RString[1] = "$remailer{\"plain\"} = \"<plain@x.org> cpunk pgp\";";
  st.Addr[0] = "a@b.org";
  st.Addr[1] = "c@d.org";
  st.Addr[2] = "not counted";
  // The count bounds the list, so the third address stays out although its cell is filled.
  st.AddrCount = 2;
  std::filesystem::create_directories(dir / "Mail" / "Inbox");
  std::filesystem::create_directories(dir / "Mail" / "archive");
  dir.Write("Mail/a-file", "x");
  st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (dir / "Mail").string();
  w.editor.cboNym = "typed@example.org";
  w.ReloadLists("");
  EXPECT_EQ(w.lists.nyms, (std::vector<std::string>{"me@nym.example.org", "other@nym.example.org",
                                                    "yournym@nymserver.example.net"}));
  EXPECT_EQ(w.lists.to, (std::vector<std::string>{"a@b.org", "c@d.org"}));
  // Folders sort without regard to case, since plain byte order would put "Inbox" before
  // "archive". The file beside them is not listed.
  EXPECT_EQ(w.lists.folders, (std::vector<std::string>{(dir / "Mail" / "archive").string(),
                                                       (dir / "Mail" / "Inbox").string()}));
  // Refilling the list must not wipe what the user has typed.
  EXPECT_EQ(w.editor.cboNym, "typed@example.org");
}

TEST_F(NymLists, OnlyTheRemailersLetterAloneReportsTheRefill) {
  w.ReloadLists("");
  EXPECT_EQ(w.editor.lblStat, "");
  w.ReloadLists("Remailers");
  EXPECT_EQ(w.editor.lblStat, "L393");
}

}  // namespace
}  // namespace zvl::test
