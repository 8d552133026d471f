#pragma once
// The Tools menu of the nym book window: the key ring, a new PGP key, and Export Subject,
// which copies the shown reply block's subject (or its encrypted-subject entry) and its
// newsgroups into a news profile, so that news retrieval keeps the replies arriving through
// that block.
#include <array>
#include <string>

namespace zvl {

class NymEditor;

inline constexpr int kExportMenuItems = 15;  // one per news profile

// One item of the Export Subject submenu.
struct ExportMenuItem {
  std::string caption;
  bool checked = false;
  bool visible = false;
  bool enabled = false;
};
using ExportMenu = std::array<ExportMenuItem, kExportMenuItems>;

// The submenu from the news profiles: one item per profile with a server; "None", disabled,
// when no profile has one.
ExportMenu BuildExportMenu();

// Export Subject is offered while the Reply-Blocks tab is on top and the shown block's final
// headers carry a subject.
bool CanExportSubject(const NymEditor& editor);

// Export Subject into news profile `item` (0 to 14); shows the outcome and saves the settings
// (unless the settings check runs) when something was exported.
void ExportSubject(const NymEditor& editor, int item);

// The text after the first `lowerName` (any case) up to the end of its line, trimmed; false
// when the headers hold no such name.
bool FinalHeaderValue(const std::string& headers, const std::string& lowerName, std::string& value);

// Tools menu items 0 and 1: the key ring viewer, and the key generation of the PGP program in
// a terminal window (the library back end only says how keys are made).
void ViewPgpKeyring();
void CreatePgpKey();

}  // namespace zvl
