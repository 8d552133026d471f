#pragma once
// The "Mix Keys" page of the remailer settings dialog without its window: the Mixmaster list
// as the page lists it (and tidies it), the key block of one remailer from the key ring, and
// the merge of pasted keys and the removal of a remailer through the Mixmaster key services.
// Every action works on the paths it is given (the dialog's boxes, resolved each time).
#include <filesystem>
#include <string>
#include <vector>

namespace zvl {

// Reads the list's lines (ended by CR LF, a lone CR or a lone LF) that are not blank, trimmed
// (as the file holds them from now on, so that a key ring entry written under the trimmed line
// is found), sorted without regard to case. When at least one was read, the list file is
// replaced by a complete copy of them with CR LF line ends (unless it already is exactly
// that); an empty or unreadable list is never rewritten. False when the file cannot be read or
// rewritten, with the system's description in `error`.
bool LoadMixListPage(const std::filesystem::path& listPath, std::vector<std::string>& entries,
                     std::string& error);

// The key block of the remailer of `listLine` in the key ring: the list line, an empty line,
// the begin marker, the key id line and the key's lines up to the end marker, every line ended
// by CR LF. Empty when the key ring holds no block for it. False when the key ring cannot be
// read.
bool MixKeyBlockOf(const std::string& listLine, const std::filesystem::path& keyRingPath,
                   std::string& block);

// "Add / Update": the "- " escapes of signed text taken off the marker lines, the list lines
// of the text paired with its key blocks and merged into both files (each merged key is shown
// to the user). The number of keys merged; 0 also when the text holds no list line. -1 when
// the temporary files cannot be made, with the reason in `error`.
int AddMixKeysFromText(const std::string& text, const std::filesystem::path& listPath,
                       const std::filesystem::path& keyRingPath, std::string& error);

}  // namespace zvl
