#pragma once
// The retrieval settings (section 4 of Cnf) as their dialog shows and stores them: the mail
// and reply-templates folders, the anti-spam filters and From aliases, the viewer's date
// display pattern and seven options.
#include <array>
#include <string>
#include <vector>

namespace zvl {

// The date patterns the dialog's list offers, in list order.
const std::vector<std::string>& DatePatternPresets();

// The preview of a date pattern: now (SafeNow) written with it, or "[ Invalid Format ]".
std::string DatePreview(const std::string& pattern);
inline constexpr char kInvalidFormat[] = "[ Invalid Format ]";

struct RetrievalSettings {
  // Mail folder, reply-templates folder, anti-spam filters, From aliases: Cnf(4,0..3).
  std::array<std::string, 4> txt;
  std::string datePattern;  // Cnf(4,8)
  // Decrypt new messages, PGP messages only, prompt for passphrases, decode binary inline,
  // update AckSend.TXT, trash nym duplicates, filter news duplicates: Cnf(4,12..18).
  std::array<bool, 7> chk{};
};

RetrievalSettings LoadRetrievalSettings();
// Writes the cells: texts and pattern trimmed of blanks (line breaks inside kept), the options
// as " 1" or " 0".
void StoreRetrievalSettings(const RetrievalSettings& settings);

// "PGP messages only" can be changed only while "Decrypt new messages" is on; its value is
// stored either way.
inline bool PgpOnlyEnabled(const RetrievalSettings& s) { return s.chk[0]; }

}  // namespace zvl
