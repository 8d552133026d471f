#pragma once
// "&Test Esub": asks for an encrypted subject (48 characters) and tests it against the
// encrypted-subject entries of every news profile through the encrypted-subject library.
#include <string>

namespace zvl {

class VeskorLibrary;

// `shortHeaders`: the short header text of the shown message, where the proposal is looked
// for first (then the clipboard). `library`: the library to call; null uses the one bound by
// name for the program.
void TestEsub(const std::string& shortHeaders, const VeskorLibrary* library = nullptr);

// The 48-character subject a text proposes: the text after its first "Subject:" up to the
// line end, trimmed; empty when that is not exactly 48 characters long.
std::string EsubProposal(const std::string& text);

}  // namespace zvl
