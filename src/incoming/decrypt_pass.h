#pragma once
// The background decryption pass: empties the decrypt queue in cycles, files every message,
// records the message ids it saw, stamps the reply blocks it used and asks for the split
// messages to be joined; starts over while files were queued meanwhile.
#include <string>

#include "incoming/decrypt_state.h"
#include "platform/files.h"

namespace zvl {

// Runs the pass with `decrypter` for the PGP blocks (PgpBlockDecrypter when null) and `files`
// for the filing's copies and moves (the real file system when null).
void DecryptPendingMessages(BlockDecrypter* decrypter = nullptr, FileSystem* files = nullptr);

// "   Efficiency: N%" (empty while no block was decrypted).
std::string EfficiencyText(const DecryptPass& pass);
// Language text 474, a blank, the files still to do counting the current one, the efficiency.
std::string ProgressText(const DecryptPass& pass);
// Shows the progress text in the second status text (also after every decrypted block).
void ShowDecryptProgress(const DecryptPass& pass);

// Joins the complete split messages of the parts folder; may queue the joined messages
// (reassembly.cpp).
void AssemblePartialMessages();

}  // namespace zvl
