#pragma once
// A news run's surroundings: a fresh state with the language numbers as "L<n>", the main
// window's log, work and mail folders, one news profile in row 31, and seams that record what
// the download was handed.
#include <QCoreApplication>
#include <QEventLoop>
#include <map>
#include <string>
#include <vector>

#include "core/main_window.h"
#include "core/state.h"
#include "news/news_run.h"
#include "support/core_app.h"
#include "support/state_fixture.h"

namespace zvl::test {

class RecordingSeams : public NewsSeams {
 public:
  // group -> the marked article numbers, one text per download call ("1 2 5").
  std::vector<std::pair<std::string, std::string>> downloads;
  bool DownloadGroupArticles(GetNews&, NewsProfile&, ArticleTable& table,
                             const std::string& group) override {
    std::string marked;
    for (const auto& [k, a] : table.Rows())
      if (a.marks[MarkSelected] == 1)
        marked += (marked.empty() ? "" : " ") + std::to_string(table.First() + k);
    downloads.emplace_back(group, marked);
    return true;
  }
};

struct NewsFixture {
  StateFixture fx;
  RecordingSeams seams;
  static constexpr int row = UserProfRow::NewsFirst;

  NewsFixture() {
    auto& st = St();
    st.AppDir = ZVL_BIN_DIR;  // the encrypted-subject library
    for (int n :
         {58, 287, 289, 290, 300, 450, 452, 456, 457, 459, 460, 462, 463, 465, 870, 956, 957})
      st.LangText[n] = "L" + std::to_string(n);
    for (int c = 0; c < 6; ++c) st.PData[PD::PopUpFirst + c] = "False";
    st.PData[PD::WorkFolder] = (fx.dir / "work").string();
    st.Cnf[CnfSec::Global][CnfGlobal::WorkFolder] = st.PData[PD::WorkFolder];  // saving copies it
    st.Cnf[CnfSec::Retrieval][CnfRetrieval::MailFolder] = (fx.dir / "mail").string();
    std::filesystem::create_directories(fx.dir / "work");
    LoadMainWindowModel();
    auto& p = st.UserProf[row];
    p[NewsCol::Enabled] = "1";
    p[NewsCol::Automatic] = "1";
    p[NewsCol::Interval] = "30";
    p[NewsCol::FolderMode] = "True";
    p[NewsCol::Name] = "news1";
    p[NewsCol::Target] = (fx.dir / "news").string();
    p[NewsCol::SaveList] = "*";
  }
  std::string& Col(std::size_t c) { return St().UserProf[row][c]; }
  const std::string& Log() const { return St().main->txtLog; }
  bool Logged(const std::string& line) const {
    return Log().find(line) != std::string::npos || St().ErrorLog.find(line) != std::string::npos;
  }
};

}  // namespace zvl::test
