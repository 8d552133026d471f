#pragma once
// The choice lists of the nym book window, refilled from the shared settings when the window
// opens and when its inbox says a settings section changed. The texts typed or chosen in the
// boxes live in the editor and stay as they are when a list is refilled.
#include <string>
#include <vector>

#include "nym/nym_tools.h"

namespace zvl {

class NymEditor;

// The placeholder local part of the sample account addresses offered for each nym server.
inline constexpr char kSampleNymName[] = "yournym";

struct NymLists {
  NymLists();

  // Fixed lists of the Reply-Blocks tab.
  std::vector<std::string> latent;  // replaced by the directive choice list when it has latencies
  std::vector<std::string> inflate, randHop, toHead, maxSize, maxCount;
  // Lists drawn from the settings.
  std::vector<std::string> headers2;  // the directive picker
  std::vector<std::string> folders;   // mail folders for Decrypt To, sorted
  std::vector<std::string> to;        // the address book
  std::vector<std::string> nyms;      // registered accounts, then one sample per nym server
  std::vector<std::string> userIds;   // secret keys
  ExportMenu exportMenu;              // the Tools menu's Export Subject items

  // One kind: "HeaderChoice", "Addresses", "Nyms", "Remailers", "Keys", "Profiles"; "" all of
  // them. "Remailers" refills the editor's remailer picker; "Fonts" is the window's.
  void Reload(const std::string& kind, NymEditor& editor);

  static const std::vector<std::string>& DefaultLatencies();

 private:
  void ReloadHeaderChoice();
  void ReloadNyms();
  // The key ring is read again only when the keys are asked for by name ("K": a key was
  // chosen or made); opening the window takes the list the program keeps.
  void ReloadKeys(NymEditor& editor, bool reread);
};

}  // namespace zvl
