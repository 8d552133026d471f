/*
 * Edits retrieval, send or news profiles in one dialog, whose kind is fixed at the first
 * activation after an opening request. Numbered tabs share one page of controls per kind, so a
 * page shows just the tab on top, while editor_ keeps the working values of the others. On a tab
 * change the page is saved to editor_ for the tab being left, then refilled for the new one; OK
 * hands over the page on top the same way. editor_.TabLoading is raised while code changes tabs or
 * controls, and the signal handlers then leave values and captions alone.
 */
#include "config/frm_cf_prof.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>

#include "core/util_text.h"

namespace zvl {

namespace {

// One control of a page, named after its array and index ("txtPOP3").
template <class T>
T* Make(std::vector<T*>& array, const QString& prefix, T* w) {
  // The index is taken before the push, so the first check box of the POP page is "chkPOP0". The
  // order of creation thus fixes both the name and the position by which PageValues, FillPage and
  // ApplyEnableRule find a control.
  w->setObjectName(prefix + QString::number(static_cast<int>(array.size())));
  array.push_back(w);
  return w;
}

// Check, Label, Line, Lines and Options create controls and enter them in the page's arrays; Row
// places them in the grid. The two are separate so that a control can be created in array order
// and placed elsewhere.
struct Builder {
  QWidget* frame;
  QString suffix;  // "POP", "SMTP", "NNTP", "UNIX"
  frmCfProf::Page& page;
  QGridLayout* grid;
  int row = 0;

  QCheckBox* Check(const char* caption) {
    return Make(page.chk, "chk" + suffix, new QCheckBox(caption, frame));
  }
  QLabel* Label(const char* caption) {
    auto* l = Make(page.lbl, "lbl" + suffix, new QLabel(caption, frame));
    l->setWordWrap(true);
    return l;
  }
  QLineEdit* Line(int maxLength, bool masked = false) {
    auto* t = new QLineEdit(frame);
    t->setMaxLength(maxLength);
    if (maxLength <= 8) t->setFixedWidth(72);  // minutes, size and line counts
    if (masked) t->setEchoMode(QLineEdit::Password);
    // The txt array mixes single-line and multi-line boxes, so both are entered as QWidget; the
    // cast also lets the template settle on one type.
    Make(page.txt, "txt" + suffix, static_cast<QWidget*>(t));
    return t;
  }
  QPlainTextEdit* Lines(bool noWrap = false) {
    auto* t = new QPlainTextEdit(frame);
    if (noWrap) t->setLineWrapMode(QPlainTextEdit::NoWrap);
    t->setFixedHeight(72);  // the pages lie on top of each other: the tallest sets the size
    Make(page.txt, "txt" + suffix, static_cast<QWidget*>(t));
    return t;
  }
  // Folder / File.
  void Options(QButtonGroup* group) {
    // Index 0 of opt is Folder and index 1 is File on each page that has them.
    for (const char* caption : {"Folder", "File"}) {
      auto* o = Make(page.opt, "opt" + suffix, new QRadioButton(caption, frame));
      group->addButton(o);
    }
  }
  // Spare height goes below the last row.
  void End() { grid->setRowStretch(row, 1); }
  // C++ does not fix which argument is evaluated first. Calls that create both controls inline
  // therefore use two different arrays; two controls for the same array, such as the pair of dummy
  // boxes, are created in separate statements before the call.
  void Row(QWidget* left, QWidget* right = nullptr) {
    if (right) {
      grid->addWidget(left, row, 0);
      grid->addWidget(right, row, 1);
    } else {
      grid->addWidget(left, row, 0, 1, 2);
    }
    ++row;
  }
};

// The layout has no owner until Holder sets it on a widget. The closing stretch keeps the controls
// to the left.
QHBoxLayout* InRow(std::initializer_list<QWidget*> widgets) {
  auto* l = new QHBoxLayout;
  l->setContentsMargins(0, 0, 0, 0);
  for (QWidget* w : widgets) l->addWidget(w);
  l->addStretch(1);
  return l;
}

QWidget* Holder(QWidget* parent, QLayout* layout) {
  auto* w = new QWidget(parent);
  w->setLayout(layout);
  return w;
}

// A txt control comes from either Line or Lines, so one that is not a QLineEdit must be a
// QPlainTextEdit and the static_cast holds. SetTextOf relies on the same rule.
std::string TextOf(const QWidget* w) {
  if (auto* line = qobject_cast<const QLineEdit*>(w)) return U(line->text());
  return CellText(static_cast<const QPlainTextEdit*>(w)->toPlainText());
}

void SetTextOf(QWidget* w, const std::string& text) {
  if (auto* line = qobject_cast<QLineEdit*>(w))
    line->setText(Q(text));
  else
    static_cast<QPlainTextEdit*>(w)->setPlainText(BoxText(text));
}

}  // namespace

// Adding tabs can report a tab change before any profile is loaded, hence the raised flag. The
// pages stay unfilled until Activate.
frmCfProf::frmCfProf(QWidget* parent) : ConfigDialog(*FindConfigDialogSpec("frmCfProf"), parent) {
  BuildPop(AddFrame());
  BuildSmtp(AddFrame());
  BuildNntp(AddFrame());
  BuildUnix(AddFrame());
  editor_.TabLoading = true;
  for (int n = 1; n <= kProfileTabs; ++n) AddTab(std::to_string(n));
  editor_.TabLoading = false;
  FinishLayout();
}

// Order of txt: 0 nickname, 1 server, 2 user, 3 password, 4 minutes, 5 path, 6 and 7 the filter
// texts, 8 size. The enable rule and the focus moves use these numbers, so a new box in between
// would shift them.
void frmCfProf::BuildPop(QWidget* frame) {
  Builder b{frame, "POP", pages[kPagePop], new QGridLayout(frame)};
  auto& p = b.page;
  b.Row(b.Check("Enable"));
  b.Row(b.Label("Profile Nickname:"), b.Line(12));
  b.Row(b.Label("POP3 Server:"), b.Line(256));
  b.Row(b.Label("POP3 User:"), b.Line(256));
  b.Row(b.Label("POP3 Password:"), b.Line(256, true));
  b.Check("Check mail every (minutes):");
  b.Row(p.chk[1], b.Line(4));
  b.Row(b.Check("Delete saved mail from server"));
  auto* group = new QButtonGroup(frame);
  b.Label("Save Mail To:");
  b.Label("Save as:");
  b.Options(group);
  b.Row(p.lbl[4], Holder(frame, InRow({p.lbl[5], p.opt[0], p.opt[1]})));
  b.Row(b.Line(512));
  b.Check("Ignore mail larger than (k):");
  auto* size = new QWidget(frame);  // txtPOP(8) is made last, to keep the array's order
  // The empty widget reserves the place beside the check box; the size box moves into it once the
  // two filter texts have taken 6 and 7.
  b.Row(p.chk[3], size);
  for (int i = 0; i < 2; ++i) {
    auto* list = Make(p.cbo, "cboPOP", new QComboBox(frame));
    b.Row(list);
    b.Row(b.Lines());
    connect(list, &QComboBox::activated, this, [this] {
      if (!editor_.TabLoading) ApplyEnableRule(kPagePop);
    });
  }
  p.cbo[0]->addItems({"Retrieve all messages", "Retrieve only PGP messages",
                      "Retrieve only messages containing the following:"});
  p.cbo[1]->addItems({"The following text has no effect",
                      "Don't retrieve messages containing the following:",
                      "DELETE messages containing the following:"});
  b.End();
  auto* sizeBox = b.Line(4);
  auto* sizeLayout = new QHBoxLayout(size);
  sizeLayout->setContentsMargins(0, 0, 0, 0);
  sizeLayout->addWidget(sizeBox);
  sizeLayout->addStretch(1);
  for (int i = 0; i < 4; ++i)
    connect(p.chk[i], &QCheckBox::clicked, this, [this, i] { CheckClicked(kPagePop, i); });
  // textChanged also fires when FillPage sets the text, unlike clicked, so NicknameChanged has to
  // test TabLoading. The cast is valid because txt[0] was made by Line.
  connect(static_cast<QLineEdit*>(p.txt[0]), &QLineEdit::textChanged, this,
          [this] { NicknameChanged(kPagePop); });
}

// Order of txt: 0 nickname, 1 server, 2 From, 3 Reply-To, 4 SMTP From address, 5 additional
// headers. The closing note is label 6, which the enable rule leaves out, so it stays readable
// when the profile is off.
void frmCfProf::BuildSmtp(QWidget* frame) {
  Builder b{frame, "SMTP", pages[kPageSmtp], new QGridLayout(frame)};
  auto& p = b.page;
  b.Row(b.Check("Enable"));
  b.Row(b.Label("Profile Nickname:"), b.Line(12));
  b.Row(b.Label("SMTP Server:"), b.Line(256));
  b.Row(b.Label("From Header:"), b.Line(1024));
  b.Row(b.Label("Reply-To Header: (Optional)"), b.Line(1024));
  b.Row(b.Label("SMTP From Address: (Optional - Press F1 for usage)"), b.Line(256));
  b.Row(b.Label("Additional Headers: (Optional)"));
  b.Row(b.Lines(true));
  b.Check("Generate CPunk Dummies");
  b.Check("Generate Mix Dummies");
  b.Row(p.chk[1], p.chk[2]);
  b.Row(b.Label("* IMPORTANT: Before pressing OK, be sure your Default Send tab is on top."));
  b.End();
  connect(p.chk[0], &QCheckBox::clicked, this, [this] { CheckClicked(kPageSmtp, 0); });
  connect(static_cast<QLineEdit*>(p.txt[0]), &QLineEdit::textChanged, this,
          [this] { NicknameChanged(kPageSmtp); });
}

// Order of txt: 0 nickname, 1 server, 2 user, 3 password, 4 minutes, 5 path, 6 newsgroups, 7 and 8
// the article filters, 9 and 10 the line range.
void frmCfProf::BuildNntp(QWidget* frame) {
  Builder b{frame, "NNTP", pages[kPageNntp], new QGridLayout(frame)};
  auto& p = b.page;
  b.Row(b.Check("Enable"));
  b.Row(b.Label("Profile Nickname:"), b.Line(12));
  b.Row(b.Label("NNTP Server:"), b.Line(256));
  b.Row(b.Label("NNTP User: (If required)"), b.Line(256));
  b.Row(b.Label("NNTP Password: (If required)"), b.Line(256, true));
  b.Check("Get news every (minutes):");
  b.Row(p.chk[1], b.Line(4));
  auto* group = new QButtonGroup(frame);
  b.Label("Save News To:");
  b.Options(group);
  b.Row(p.lbl[4], Holder(frame, InRow({p.opt[0], p.opt[1]})));
  b.Row(b.Line(512));
  b.Row(b.Label("Newsgroups:"));
  b.Row(b.Lines(true));
  b.Row(b.Label("Save the following articles:"));
  b.Row(b.Lines(true));
  b.Row(b.Label("Don't save the following articles:"));
  b.Row(b.Lines(true));
  b.Row(b.Check("Fully retrieve all articles in lines range  (for greater anonymity)"));
  b.Label("Lines Min:");
  b.Line(8);
  b.Label("to Max:");
  b.Line(8);
  cmdResetNews = new QPushButton("Reset Index", frame);
  cmdResetNews->setObjectName("cmdResetNews");
  cmdResetNews->setAutoDefault(false);
  b.Row(Holder(frame, InRow({p.lbl[8], p.txt[9], p.lbl[9], p.txt[10], cmdResetNews})));
  b.End();
  for (int i = 0; i < 3; ++i)
    connect(p.chk[i], &QCheckBox::clicked, this, [this, i] { CheckClicked(kPageNntp, i); });
  connect(static_cast<QLineEdit*>(p.txt[0]), &QLineEdit::textChanged, this,
          [this] { NicknameChanged(kPageNntp); });
  connect(cmdResetNews, &QPushButton::clicked, this,
          [this] { editor_.ResetNewsIndex(TabOnTop()); });
}

// This page has no nickname: txt[0] is the multi-line address list, followed by 1 path, 2 From and
// 3 additional headers. It therefore has no NicknameChanged connection, and its tab caption
// follows the check box alone.
void frmCfProf::BuildUnix(QWidget* frame) {
  Builder b{frame, "UNIX", pages[kPageUnix], new QGridLayout(frame)};
  auto& p = b.page;
  b.Row(
      b.Label("The Send To UNIX profile is used to write mail to a file or folder instead of "
              "sending via SMTP.  If you have a Reliable remailer installed, enter its address "
              "here."));
  b.Row(b.Check("Enable UNIX"));
  b.Row(b.Label("When sending to the following addresses:"));
  b.Row(b.Lines(true));
  auto* group = new QButtonGroup(frame);
  b.Label("override the default profile and write the message directly to:");
  b.Options(group);
  b.Row(p.lbl[2]);
  b.Row(Holder(frame, InRow({p.opt[0], p.opt[1]})));
  b.Row(b.Line(512));
  b.Row(b.Label("From Header:"), b.Line(1024));
  b.Row(b.Label("Additional Headers: (Optional)"));
  b.Row(b.Lines(true));
  b.End();
  connect(p.chk[0], &QCheckBox::clicked, this, [this] { CheckClicked(kPageUnix, 0); });
}

// Reads as many controls as the page has; the remaining slots of ProfilePage keep their defaults.
ProfilePage frmCfProf::PageValues(int page) const {
  const Page& p = pages[static_cast<std::size_t>(page)];
  ProfilePage v;
  for (std::size_t i = 0; i < p.chk.size(); ++i) v.chk[i] = CheckValueOf(p.chk[i]);
  for (std::size_t i = 0; i < p.opt.size(); ++i) v.opt[i] = p.opt[i]->isChecked();
  for (std::size_t i = 0; i < p.txt.size(); ++i) v.txt[i] = TextOf(p.txt[i]);
  for (std::size_t i = 0; i < p.cbo.size(); ++i) v.cbo[i] = p.cbo[i]->currentIndex();
  return v;
}

int frmCfProf::PageOnTop() const { return editor_.PageOf(TabOnTop()); }

// Callers raise TabLoading first. An exclusive group does not let its checked button be switched
// off directly, so just the chosen one is switched on and Qt clears the other; if neither is set
// in v, the earlier choice stays.
void frmCfProf::FillPage(int page, const ProfilePage& v) {
  Page& p = pages[static_cast<std::size_t>(page)];
  for (std::size_t i = 0; i < p.chk.size(); ++i) SetCheckValue(p.chk[i], v.chk[i]);
  for (std::size_t i = 0; i < p.opt.size(); ++i)
    if (v.opt[i]) p.opt[i]->setChecked(true);
  for (std::size_t i = 0; i < p.txt.size(); ++i) SetTextOf(p.txt[i], v.txt[i]);
  for (std::size_t i = 0; i < p.cbo.size(); ++i) p.cbo[i]->setCurrentIndex(v.cbo[i]);
}

void frmCfProf::Activate() {
  if (tag_.empty()) return;  // only the first activation after an opening request
  // 1 opens the send profiles and 2 the news profiles; any other number means retrieval.
  const int kind = static_cast<int>(SafeVal(tag_));
  tag_.clear();
  // SetUp comes first because the section, window caption, tab count and tab captions are all read
  // from editor_ afterwards. The tab on top is loaded last, once SetUpTabs has chosen it.
  editor_.SetUp(kind == 1   ? ProfileKind::Send
                : kind == 2 ? ProfileKind::News
                            : ProfileKind::Retrieval);
  Frame().SetSection(editor_.Section());
  setWindowTitle(Q(editor_.WindowCaption()));
  SetUpTabs();
  LoadTab(TabOnTop());
}

// Brings the tab strip to the number of tabs this kind has, adding or removing at the end.
// Removing or selecting tabs here can signal a change, but with the flag raised TabChanged ignores
// it, so no values are saved for a tab that was not loaded.
void frmCfProf::SetUpTabs() {
  editor_.TabLoading = true;
  BringFrameToFront(editor_.PageOf(0));
  // The UNIX tab belongs to the send profiles alone.
  while (tabStrip->count() > editor_.TabCount()) tabStrip->removeTab(tabStrip->count() - 1);
  while (tabStrip->count() < editor_.TabCount()) tabStrip->addTab(QString());
  for (int t = 0; t < editor_.TabCount(); ++t) SetTabCaption(t, editor_.SetUpCaption(t));
  if (editor_.Kind() == ProfileKind::Send) SelectTab(editor_.DefaultSendTab());
  cmd[0]->setText("&OK");
  editor_.TabLoading = false;
}

void frmCfProf::SetTabCaption(int tab, const std::string& caption) {
  const QString text = Q(caption);
  // An unchanged caption is not set again, which spares the tab bar a new layout on keystrokes
  // that do not alter it.
  if (tabStrip->tabText(tab) != text) tabStrip->setTabText(tab, text);
}

// Saving must come before loading because both tabs may use the same controls: going from tab 0 to
// tab 1 of the retrieval profiles, LoadTab(1) would overwrite what was typed for tab 0. The range
// test skips a tab left that does not exist.
void frmCfProf::TabChanged(int from, int to) {
  if (editor_.TabLoading) return;
  if (from >= 0 && from < editor_.TabCount())
    editor_.SaveTabToWork(from, PageValues(editor_.PageOf(from)));
  LoadTab(to);
}

void frmCfProf::LoadTab(int tab) {
  if (tab < 0 || tab >= editor_.TabCount()) return;
  const int page = editor_.PageOf(tab);
  editor_.TabLoading = true;
  BringFrameToFront(page);
  FillPage(page, editor_.LoadTab(tab));
  editor_.TabLoading = false;
  // The handlers were silent during filling, so the enabled states are brought up to date here.
  ApplyEnableRule(page);
  QWidget* first = pages[static_cast<std::size_t>(page)].txt[0];
  // The frame is tested as well, since pages are disabled while OK is being applied.
  if (first->isEnabled() && frames[static_cast<std::size_t>(page)]->isEnabled()) first->setFocus();
  if (editor_.Kind() == ProfileKind::Send) UpdateOkCaption();
}

// Switches whole index ranges by e.profile, then sets the boxes with a condition of their own.
// That order is needed where they overlap: on the POP page txt 0 to 5 includes the minutes box 4,
// so with e.profile true and e.minutes false it is first enabled and then disabled again. The
// Enable box, chk[0], is in none of the ranges, or a profile switched off could not be switched on
// again.
void frmCfProf::ApplyEnableRule(int page) {
  Page& p = pages[static_cast<std::size_t>(page)];
  const ProfileEnables e = EnablesOf(page, PageValues(page));
  auto set = [&](auto& array, std::size_t from, std::size_t to) {
    for (std::size_t i = from; i <= to && i < array.size(); ++i) array[i]->setEnabled(e.profile);
  };
  switch (page) {
    case kPagePop:
      set(p.chk, 1, 3), set(p.opt, 0, 1), set(p.cbo, 0, 1), set(p.txt, 0, 5), set(p.lbl, 0, 5);
      p.txt[4]->setEnabled(e.minutes);
      p.txt[8]->setEnabled(e.size);
      p.txt[6]->setEnabled(e.filterText);
      p.txt[7]->setEnabled(e.secondText);
      break;
    case kPageSmtp: set(p.chk, 1, 2), set(p.txt, 0, 5), set(p.lbl, 0, 5); break;
    // Label 0, the explanation of the page, is left out and stays enabled.
    case kPageUnix: set(p.txt, 0, 3), set(p.opt, 0, 1), set(p.lbl, 1, 4); break;
    default:
      set(p.txt, 0, 10), set(p.lbl, 0, 9), set(p.opt, 0, 1), set(p.chk, 1, 2);
      cmdResetNews->setEnabled(e.profile);
      p.txt[4]->setEnabled(e.minutes);
      break;
  }
}

void frmCfProf::CheckClicked(int page, int index) {
  if (page == kPageUnix) {
    tabStrip->setFocus();  // also while loading, as the original did
    if (editor_.TabLoading) return;
    ApplyEnableRule(page);
    SetTabCaption(kUnixTab, UnixClickCaption(pages[kPageUnix].chk[0]->isChecked()));
    return;
  }
  if (editor_.TabLoading || index == 2) return;  // the delete and full-retrieval boxes: nothing
  Page& p = pages[static_cast<std::size_t>(page)];
  ApplyEnableRule(page);
  // ApplyEnableRule has just run, so isEnabled tells whether the box can now be filled in. Ticking
  // the option takes the user straight to its number; if the box is disabled, the focus stays put.
  if (page == kPagePop && index == 1 && p.txt[4]->isEnabled()) p.txt[4]->setFocus();
  if (page == kPagePop && index == 3 && p.txt[8]->isEnabled()) p.txt[8]->setFocus();
  if (index != 0) return;
  // The tab caption has to be renewed first, because UpdateOkCaption builds the button text from
  // it.
  RefreshCaption();
  if (page == kPageSmtp) UpdateOkCaption();
}

void frmCfProf::NicknameChanged(int page) {
  if (editor_.TabLoading) return;
  RefreshCaption();
  if (page == kPageSmtp) UpdateOkCaption();
}

// Builds the caption from the controls, not from editor_, which does not have the current edits
// yet. Tabs are counted from 0 but captioned from 1, so tab 0 passes 1. The UNIX page is left out
// because its txt[0] holds addresses.
void frmCfProf::RefreshCaption() {
  const int tab = TabOnTop();
  const Page& p = pages[static_cast<std::size_t>(editor_.PageOf(tab))];
  if (editor_.PageOf(tab) == kPageUnix) return;
  SetTabCaption(tab, TabCaption(TextOf(p.txt[0]), CheckValueOf(p.chk[0]), tab + 1));
}

// The OK button depends on the tab on top for send profiles alone; the other kinds keep the "&OK"
// from SetUpTabs.
void frmCfProf::UpdateOkCaption() {
  if (editor_.Kind() != ProfileKind::Send) return;
  cmd[0]->setText(Q(OkCaption(U(tabStrip->tabText(TabOnTop())))));
}

bool frmCfProf::OkFirstStep() { return editor_.OkFirstStep(TabOnTop()); }

// The other tabs were saved when they were left; the one on top has its latest edits in the
// controls alone, so its page is read and passed along. A false from editor_ refuses OK.
bool frmCfProf::ApplyControls() { return editor_.Apply(TabOnTop(), PageValues(PageOnTop())); }

// Replaces the table's anchors, because one dialog serves three kinds; among the send profiles the
// UNIX tab has a topic of its own.
std::string frmCfProf::HelpAnchor(int tab) const {
  switch (editor_.Kind()) {
    case ProfileKind::Send: return tab == kUnixTab ? "#CfgUNIXProf" : "#CfgSMTPProf";
    case ProfileKind::News: return "#CfgNewsProf";
    default: return "#CfgRetProf";
  }
}

}  // namespace zvl
