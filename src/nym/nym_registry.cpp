/*
 * Turns the active reply blocks of a book into text records and keeps them in the account's
 * registry row. BuildBlockRecords makes the text, both for the registry and for the editor's
 * passphrase copy. UpdateNymRegistry finds or creates the row under the registry lock, settles the
 * account key, and has UpdateBlocks move the current records to the prior ones before storing the
 * new set. The settings are saved and an open registry window is signalled only after the lock is
 * released.
 */
#include "nym/nym_registry.h"

#include "chain/text_helpers.h"
#include "core/config_file.h"
#include "core/language.h"
#include "core/message_box.h"
#include "core/program_clock.h"
#include "core/prompts.h"
#include "core/scrambler.h"
#include "core/state.h"
#include "core/util_date.h"
#include "core/util_text.h"
#include "core/window_commands.h"
#include "nym/reply_block_lookup.h"
#include "platform/timer.h"
#include "platform/ui.h"

namespace zvl {

namespace {

using chaintext::FindNoCase;

// "dd-mmm-yyyy hh:nn" with English month names whatever the locale: the decryption pass and
// the pruning read these dates back.
std::string RecordDate() {
  std::string out;
  FormatDatePattern(SafeNow(), "dd-mmm-yyyy hh:nn", EnglishDateNames(), out);
  return out;
}

// The passphrases of one hop put in front of `pass`, Encrypt-CAST first, so the last found
// stands first.
int AddHopPassphrases(const std::string& directives, std::string& pass) {
  int found = 0;
  for (const std::string name : {"Encrypt-CAST: ", "Encrypt-3DES: ", "Encrypt-Key: "}) {
    std::size_t at = FindNoCase(directives, name);
    while (at != std::string::npos) {
      // Points at the blank after the colon, so an empty value reads as nothing up to the line end
      // and is not counted.
      std::size_t start = at + name.size() - 1;
      std::size_t end = directives.find("\r\n", start);
      std::string value =
          Trim(directives.substr(start, end == std::string::npos ? end : end - start));
      if (!value.empty()) {
        // Inserting at the front reverses the order of finding: a first hop with key A and a
        // second with key B give B, then A.
        pass.insert(0, value + "\r\n");
        ++found;
      }
      at = FindNoCase(directives, name, start);
    }
  }
  return found;
}

std::string BlockRecord(const NymBook& book, int b, const std::string& chain,
                        const std::string& pass, const std::string& maxDate) {
  std::string r = "\tTag:     " + book.BlockTags[b] + "  #" + std::to_string(b) + "\r\n";
  r += "\tCreated: " + RecordDate() + "\r\n";
  r += "\tUsed:    N/A\r\n";
  if (!Trim(maxDate).empty()) r += "\tExpires: " + Trim(maxDate) + "\r\n";
  // A chain kept with the block wins over the one built from its hops.
  const std::string& shownChain = book.BlockChains[b].empty() ? chain : book.BlockChains[b];
  if (!shownChain.empty()) r += "\tChain:   " + shownChain + "\r\n";
  std::string folder = Trim(book.BlockData[b][1]);
  // The folder line appears only while the advanced option is stored as on; cell 8 decides whether
  // it is labelled a file or a folder.
  if (book.NKData[0] == "True" && !folder.empty())
    r += (book.BlockData[b][8] == "True" ? "\tFile:    " : "\tFolder:  ") + folder + "\r\n";
  return r + pass;
}

// Steps b and c of a new account: the key passphrase asked twice and kept scrambled.
void StoreKeyPassphrase(int k, const std::string& userId) {
  State& s = St();
  // Repeats until both entries agree or the user gives up. A blank first entry leaves the row
  // untouched.
  while (true) {
    std::string first = AskPassphrase(Lang(LangId::EnterAccountKeyPassphrase));
    if (Trim(first).empty()) return;
    std::string second = AskPassphrase(Lang(LangId::TypePassphraseAccountKeyAgain));
    bool same = first == second;
    if (same) {
      std::string why;
      std::string stored = ScrambleToStored(first, ConfigScrambleKey(&why));
      if (stored.empty()) {
        MsgBox(Lang(LangId::Error) + ": " + why, mb::OKOnly | mb::Critical, Lang(LangId::Error));
      } else {
        s.KeyPass[k][KeyPassCol::UserId] = userId;
        // The stored form begins with the scrambling prefix, which this table leaves out.
        s.KeyPass[k][KeyPassCol::Passphrase] = stored.substr(kScrambledPrefix.size());
      }
    }
    // Both plain entries are overwritten before the mismatch question, so they do not linger while
    // it is open.
    OverwriteSecret(first);
    OverwriteSecret(second);
    if (same) return;
    if (MsgBox(Lang(LangId::PassphrasesDoNotMatch), mb::RetryCancel | mb::Critical,
               Lang(LangId::PassphraseMismatch)) != mb::Retry)
      return;
  }
}

// The key's row: the one of the same user-ID part (the text before "   ", which a stored row
// and the key box both may carry), else the first empty one.
void AddKeyPassphrase(const std::string& userId) {
  const auto& keys = St().KeyPass;
  const std::string part = LeftOf(userId, "   ");
  int k = 0;
  // Stops at the key's own row or at the first empty one. "abc   1" and "abc   2" share a row,
  // since only the part before the three blanks counts.
  while (k < kRegistryRows && !keys[k][KeyPassCol::UserId].empty() &&
         LeftOf(keys[k][KeyPassCol::UserId], "   ") != part)
    ++k;
  // With the table full and the key not in it, nothing is asked or stored.
  if (k == kRegistryRows) return;
  StoreKeyPassphrase(k, userId);
  BroadcastBookCommand("M");
}

// Sets written before the markers existed get them.
std::string MarkedSet(std::string set) {
  // An empty set stays empty, so no bare pair of markers enters the records.
  if (set.empty()) return set;
  // "---endblock" does not contain "---block", so the two markers are tested independently.
  if (FindNoCase(set, "---block") == std::string::npos) set.insert(0, "---block\r\n");
  if (FindNoCase(set, "---endblock") == std::string::npos) set += "\r\n---endblock\r\n";
  return set;
}

void UpdateBlocks(int r, NymBook& book, const NymBookControls& k, std::string& status) {
  auto& row = St().Nyms[r];
  // Must be built before the row is overwritten below. The set that was current goes in front,
  // which keeps the prior records newest first.
  std::string prior = MarkedSet(row[NymsCol::CurrentSets]) + "\r\n" + row[NymsCol::PriorSets];
  BlockRecordCount count;
  std::string current = BuildBlockRecords(book, k.cboNym, k.cboMaxDate, &count);
  status = BlockRecordStatus(count);
  if (current.size() > kRegistryTextLimit) {
    MsgBox(Lang(LangId::ReplyBlockRecordsTooLong), mb::OKOnly | mb::Critical, Lang(LangId::Error));
    // A set over the limit is not stored and the current cell becomes empty; the set it held
    // before is already part of the prior text.
    current.clear();
  }
  if (prior.size() > kRegistryTextLimit) prior = PrunePriorRecords(prior);
  row[NymsCol::CurrentSets] = current;
  row[NymsCol::PriorSets] = prior;
}

// Frees the lock when the scope ends, including the early return for a full registry.
struct RegistryLockRelease {
  ~RegistryLockRelease() { St().nym.NymRegistryLock = false; }
};

}  // namespace

std::string BlockRecordStatus(const BlockRecordCount& count) {
  return std::to_string(count.passphrases) + " " + Lang(LangId::PassphrasesIn) + " " +
         std::to_string(count.activeBlocks) + " " + Lang(LangId::RegistryActiveReplyBlocks);
}

std::string BuildBlockRecords(NymBook& book, const std::string& account, const std::string& maxDate,
                              BlockRecordCount* count) {
  // After a change the stored tags and chains may no longer fit the blocks, so they are dropped
  // and the chains are built from the hops again.
  if (book.BookChanged) {
    book.BlockTags = {};
    book.BlockChains = {};
  }
  BlockRecordCount n;
  std::string set;
  for (int b = 1; b < kNymBlocks; ++b) {
    if (SafeVal(book.BlockData[b][0]) == 0) continue;
    ++n.activeBlocks;
    std::string pass, chain;
    for (int h = 0; h < kNymHops && !book.Remailer[b][h].empty(); ++h) {
      // Hop 0 is left out of the chain, and each other hop gives its name up to the first blank:
      // after the first hop, "a x" and "b y" become "a|b".
      if (h > 0 && book.BlockChains[b].empty())
        chain += (chain.empty() ? "" : "|") + LeftOf(book.Remailer[b][h], " ");
      n.passphrases += AddHopPassphrases(book.AllDirect[b][h], pass);
    }
    // An active block without passphrases is counted but gets no record.
    if (pass.empty()) continue;
    // Only the first marker of a set carries the account, and one end marker closes the whole set.
    set += "---block" + (set.empty() ? "  " + Trim(account) : std::string()) + "\r\n";
    set += BlockRecord(book, b, chain, pass, maxDate);
  }
  if (!set.empty()) set += "---endblock\r\n";
  if (count) *count = n;
  return set;
}

// Returns false only when the account is not registered and no row is free; nothing is saved then.
bool UpdateNymRegistry(NymBook& book, const NymBookControls& k, bool updateBlocks,
                       std::string& status) {
  State& s = St();
  {
    LockNymRegistry();
    RegistryLockRelease release;
    s.nym.NymTagCache.clear();
    int r = 0;
    while (r < kRegistryRows && !s.Nyms[r][NymsCol::Address].empty() &&
           s.Nyms[r][NymsCol::Address] != k.cboNym)
      ++r;
    if (r == kRegistryRows) return false;
    if (s.Nyms[r][NymsCol::Address].empty()) {
      // The new row takes the chosen key at once, so the question about a differing key below does
      // not arise for it.
      s.Nyms[r] = {k.cboNym, "", "", k.cboUserID};
      AddKeyPassphrase(k.cboUserID);
    }
    // Asks only when the key-change action is not ticked and the key parts differ regardless of
    // case. An answer other than Yes keeps the stored key.
    if (k.chkAccount[2] == 0 &&
        Lower(LeftOf(s.Nyms[r][NymsCol::AccountKey], "   ")) != Lower(LeftOf(k.cboUserID, "   ")) &&
        MsgBox(Lang(LangId::AccountKeyDiffersFromStored) + "\r\r" + s.Nyms[r][NymsCol::AccountKey],
               mb::YesNo | mb::Question, Lang(LangId::AccountKeyChanged)) == mb::Yes)
      s.Nyms[r][NymsCol::AccountKey] = k.cboUserID;
    if (updateBlocks) UpdateBlocks(r, book, k, status);
  }
  SaveSettings();
  if (s.nym.NymConfigOpen && s.nym.NymRegistryCommand) {
    // The letter is appended, not assigned, so commands already waiting in the tag are kept.
    s.nym.NymRegistryCommand->Tag += "P";
    s.nym.NymRegistryCommand->SetEnabled(true);
  }
  return true;
}

}  // namespace zvl
