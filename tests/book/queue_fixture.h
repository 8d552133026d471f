#pragma once
// A book window in slot 0 set up for a queueing run: a saved book path, a work folder, a
// remailer directory of two Cypherpunk remailers and language texts "L<n>".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "book/queue_run.h"
#include "book_fixture.h"
#include "core/startup.h"

namespace zvl::test {

class QueueFixture : public testing::Test, public BookFixture {
 public:
  QueueFixture() {
    for (int n = 140; n <= 600; ++n) St().LangText[n] = "L" + std::to_string(n);
    for (int n : {830, 831}) St().LangText[n] = "L" + std::to_string(n);
    St().LangText[LangId::FileNotFound] = "L66";
    SetPath(Path("book.BK"));
    St().PData[PD::WorkFolder] = (dir / "work").string();
    St().PData[PD::PgpBackEnd] = "1";
    St().Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (dir / "mail").string();
    St().RString[0] = R"($remailer{"alpha"} = "<alpha@ex.org> cpunk pgp";)";
    St().RString[1] = R"($remailer{"nymsrv"} = "<config@nym.example> cpunk newnym";)";
    St().BinaryChars = MakeBinaryChars();
    St().KeepDate[3] = 1e9;  // statistics fresh
    doc.cboTo[0] = "someone@example.org";
    doc.BKData[0] = "1";
  }

  void Chain(int type, std::vector<std::string> hops) {
    doc.chainType = type;
    hops.push_back("");
    doc.lstRemailers = hops;
  }

  StageOutcome Checks(QueueRun& run) { return RunQueueChecks(run, doc); }
  StageOutcome Checks() {
    QueueRun run;
    return Checks(run);
  }

  // The texts of the message boxes shown so far.
  std::vector<std::string> Boxes() const { return Shown(); }
};

}  // namespace zvl::test
