#pragma once
#include <QPointer>
#include <QWidget>
#include <array>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace zvl {

// The address book as the editor shows it: every entry of Addr up to AddrCount, each followed
// by CR LF. The whole book, however long.
std::string AddressBookText();

// Stores an edited text as the address book: one entry a line (CR LF or LF), blank lines
// between entries kept as empty entries, empty lines at the end dropped, at most 1001 entries.
void StoreAddressBook(const std::string& text);

// The plain-text editor of the address book. Update stores the text, runs the settings check
// for "Addresses" (which saves and tells the book windows) and hides the window; Cancel, Esc
// and the close box unload it and drop the edits. Placement lives in PData 82 to 86 (twips).
class frmAdds : public QWidget {
  Q_OBJECT
 public:
  explicit frmAdds(QWidget* parent = nullptr);

  // Brings the editor forward, loading it into `window` when it is not loaded: shown, and a
  // minimised one restored (a maximised one stays maximised).
  static frmAdds* BringForward(QPointer<frmAdds>& window, QWidget* parent = nullptr);

  void Update();
  void Cancel();

  QPlainTextEdit* txtAdds = nullptr;
  std::array<QPushButton*, 2> cmdAdds{};

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void PlaceFromSettings();
  void StorePlacement();
  int Px(long twips) const;
  long Twips(int px) const;
};

}  // namespace zvl
