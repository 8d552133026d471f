#pragma once
// What an earlier run, ended by a crash or a kill, left under a temporary name of its own in
// the folders the program owns, and its removal at start-up (beside RecoverQueueFolder, which
// does the same for the queue folder):
// - the work folder: the temporary files of queueing, decryption, news and the helpers, which
//   an orderly exit removes too (the article copies of a news run among them);
// - the mail store's folders and the data folder: the copies a file is written as before it
//   replaces the old one.
// Writes into folders the user names (a reply block's folder, the UNIX delivery folder) are
// noted and taken back by FinishInterruptedWrites instead, which runs first; no listing of such
// a folder is ever made, so a user's own file that merely ends in ".tmj" stays. A file waiting
// in the decrypt queue (queued again by FinishInterruptedWrites) stays too.
namespace zvl {

void RemoveLeftoverTemporaries();

}  // namespace zvl
