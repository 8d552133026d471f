#pragma once
// The account profiles as the profiles dialog edits them: a work copy of UserProf, one
// profile a tab, the tab and OK captions, the enable rules of each page, the nickname rules
// and the write-back on OK. Rows of UserProf by kind: 0-14 retrieval (POP3), 15-29 send
// (SMTP; row 15 column 7 holds the default send profile), 30 the UNIX profile, 31-45 news.
#include <array>
#include <string>

#include "core/state.h"

namespace zvl {

enum class ProfileKind { Retrieval = 0, Send = 1, News = 2 };

// The pages of the dialog (fraProf): one per kind, and the UNIX page.
enum ProfilePageIndex { kPagePop = 0, kPageSmtp = 1, kPageNntp = 2, kPageUnix = 3 };

inline constexpr int kProfileTabs = 15;  // profiles per kind
inline constexpr int kUnixTab = 15;      // 0-based: the 16th tab of the send profiles
inline constexpr int kUnixRow = 30;

// The values of one page's controls, indexed as the page's control arrays are:
// check boxes (values 0 to 2), the Folder and File options, the text boxes, the two lists.
struct ProfilePage {
  std::array<int, 4> chk{};
  std::array<bool, 2> opt{};
  std::array<std::string, 11> txt;
  std::array<int, 2> cbo{};
};

// Which controls of a page are enabled: `profile` all that follow the Enable box, then the
// exceptions (minutes box, size box, the two retrieval filter texts).
struct ProfileEnables {
  bool profile = false;
  bool minutes = false;     // txtPOP(4), txtNNTP(4)
  bool size = false;        // txtPOP(8)
  bool filterText = false;  // txtPOP(6)
  bool secondText = false;  // txtPOP(7)
};
ProfileEnables EnablesOf(int page, const ProfilePage& values);

// The value a check box shows for a stored cell: 0, 1 or 2; anything else shows unchecked.
int CheckValue(const std::string& cell);
// The entry a list shows for a stored index: the index when it is one of the `count`
// entries, else the first entry.
int ListIndex(const std::string& cell, int count);

// A tab's caption: the nickname trimmed (the tab number while the box is empty), then three
// blanks for a disabled profile or " *" for an enabled one.
std::string TabCaption(const std::string& nickname, int enabled, int tabNumber);
// The UNIX tab's caption at set-up ("UNI&X" and the mark) and after a click of its box.
std::string UnixSetUpCaption(int enabled);
std::string UnixClickCaption(bool checked);
// The OK button's caption in the send profiles: it names the tab on top.
std::string OkCaption(const std::string& tabCaption);

class ProfileEditor {
 public:
  // Takes the kind and a fresh work copy of UserProf (edits not applied are dropped).
  void SetUp(ProfileKind kind);
  ProfileKind Kind() const { return kind_; }
  int TabCount() const { return kind_ == ProfileKind::Send ? kProfileTabs + 1 : kProfileTabs; }
  std::string WindowCaption() const;
  std::string Section() const;
  // The set-up caption of tab `tab` (0-based) from the work copy.
  std::string SetUpCaption(int tab) const;
  // The tab a send set-up puts on top: the default send profile (tab 0 when the cell is empty
  // or outside 0 to 14).
  int DefaultSendTab() const;

  int PageOf(int tab) const;
  int RowOf(int tab) const;
  int NicknameColumn() const { return kind_ == ProfileKind::Send ? 1 : 5; }

  ProfilePage LoadTab(int tab) const;  // the controls of tab `tab` from the work copy
  void SaveTabToWork(int tab, const ProfilePage& page);  // and back; other columns kept

  // OK's own steps. The first refuses the UNIX tab as the default send profile. Apply saves the
  // tab on top, makes it the default send profile (send), applies the nickname rule, refuses
  // duplicates, and copies the rows of this kind into UserProf. Both tell the user on refusal.
  bool OkFirstStep(int tabOnTop) const;
  bool Apply(int tabOnTop, const ProfilePage& onTop);
  // The 0-based tab of the first nickname that is a duplicate, or -1 (after the nickname rule).
  int FirstDuplicate() const;

  // Reset Index of news tab `tab`: asks, empties the profile's news positions and saves the
  // program data file at once. True when reset.
  bool ResetNewsIndex(int tab) const;

  StringGrid<46, 17> WorkProfiles;
  bool TabLoading = false;

 private:
  void ApplyNicknameRule();
  int FirstRow() const;
  int LastRow() const;  // the send kind includes the UNIX row
  ProfileKind kind_ = ProfileKind::Retrieval;
};

}  // namespace zvl
