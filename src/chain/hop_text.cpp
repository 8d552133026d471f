/*
 * Converts between the stored text of a hop and the short forms shown to the user. FormatHopLine
 * condenses directives into a list line and SetHeaderLine changes a single directive in place;
 * both split the text at kGarbageMarker, since what follows it is the padding amount and not a
 * header. NormalizeCaps sorts capability words through the slot tables, while CapabilityLetters
 * reads the raw line and relies on the blanks around its words. The latency parsers turn
 * "hours:minutes" into hours. Apart from constant tables the functions share no state.
 */
#include "chain/hop_text.h"

#include <array>
#include <cmath>
#include <vector>

#include "chain/text_helpers.h"
#include "core/util_text.h"

namespace zvl {

using namespace chaintext;

namespace {

// The pieces of `text` between CR LF (a final CR LF supplied), blank pieces skipped, at most
// `max` of them. The pieces stay as they stand.
std::vector<std::string> NonBlankLines(const std::string& text, std::size_t max) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Blank pieces do not count towards `max`. After the last piece `start` lies beyond the end of
  // the text, which stops the loop.
  while (start < text.size() && lines.size() < max) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string piece = text.substr(start, end - start);
    if (!Trim(piece).empty()) lines.push_back(piece);
    start = end + 2;
  }
  return lines;
}

std::string FirstWord(const std::string& line) { return LeftOf(TrimLeft(line), " "); }

// The capability slots in their one-line order.
enum Slot {
  // The values index both kSlotWords and the slot arrays, so a new slot needs its word at the same
  // position there, a place in kGroups to show in the grouped form, and kSlotCount kept last.
  kCpunk,
  kMix,
  kHybrid,
  kMiddle,
  kPgp,
  kPgpOnly,
  kLatent,
  kEk,
  kEkx,
  kEsub,
  kCut,
  kHash,
  kPost,
  kRepgp,
  kRemix,
  kReord,
  kExt,
  kMax,
  kTest,
  kInflt,
  kRhop,
  kKlen,
  kSlotCount
};

constexpr std::array<const char*, kSlotCount> kSlotWords = {
    "cpunk", "mix",  "hybrid", "middle", "pgp",  "pgponly", "latent", "ek",
    "ekx",   "esub", "cut",    "hash",   "post", "repgp",   "remix",  "reord",
    "ext",   "max",  "test",   "inflt",  "rhop", "klen"};

// The slots of each line of the grouped form.
const std::vector<std::vector<Slot>> kGroups = {{kCpunk, kMix, kHybrid},
                                                {kMiddle, kPost},
                                                {kRepgp, kRemix},
                                                {kExt, kMax, kTest},
                                                {kInflt, kRhop},
                                                {kKlen},
                                                {kReord},
                                                {kPgp, kPgpOnly},
                                                {kLatent, kCut},
                                                {kEk, kEkx, kEsub},
                                                {kHash}};

// Puts one word into its slot; false for a word the vocabulary does not know.
bool FillSlot(const std::string& word, std::array<std::string, kSlotCount>& slots) {
  // Words that carry a number are matched by their beginning and stored whole. "rhops" has to be
  // tested before "rhop", which it also begins with: "rhops5" is stored as "rhop5".
  if (word.compare(0, 5, "inflt") == 0) {
    slots[kInflt] = word;
  } else if (word.compare(0, 5, "rhops") == 0) {
    slots[kRhop] = "rhop" + word.substr(5);
  } else if (word.compare(0, 4, "rhop") == 0) {
    slots[kRhop] = word;
  } else if (word.compare(0, 4, "klen") == 0) {
    slots[kKlen] = word;
  } else if (word == "remix2" || word == "repgp2") {
    // The plain word of the pair wins: the "2" form only fills an empty slot.
    std::string& slot = slots[word == "remix2" ? kRemix : kRepgp];
    // A plain "remix" overwrites the slot through the loop below, so "remix2 remix" and "remix
    // remix2" both end as "remix".
    if (slot.empty()) slot = word;
  } else {
    // The other words must match exactly; a repeated word lands in the same slot and appears once.
    for (int i = 0; i < kSlotCount; ++i) {
      if (word == kSlotWords[static_cast<std::size_t>(i)]) {
        slots[static_cast<std::size_t>(i)] = word;
        return true;
      }
    }
    return false;
  }
  return true;
}

std::string TrimBlanks(const std::string& s) { return Trim(s); }

}  // namespace

// Builds the list line of a hop from its name and directives. For "abc" with "Latent-Time: +0:30"
// the name is padded to 12 characters, then a blank and "   ;Latent-Time: +0:30" follow.
std::string FormatHopLine(const std::string& line, const std::string& directives, bool nameOnly) {
  std::string name = FirstWord(line);
  if (nameOnly) return name;

  std::string latent, encryptKey, randHop, inflate, others;
  for (const std::string& l : NonBlankLines(LeftOf(directives, kGarbageMarker), 101)) {
    std::size_t colon = l.find(':');
    if (colon == std::string::npos) continue;
    std::string key = Lower(Trim(l.substr(0, colon)));
    std::string value = Trim(l.substr(colon + 1));
    // A directive without a value is left out of the summary, as is a line without a colon.
    if (value.empty()) continue;
    // For these four names a repeated directive keeps its last value; other directives are all
    // listed, in their order.
    if (key == "latent-time")
      latent = value;
    else if (key == "encrypt-key")
      encryptKey = value;
    else if (key == "rand-hop")
      randHop = value;
    else if (key == "inflate")
      inflate = value;
    else
      others += "   ;" + l;
  }
  // A hop that only forwards to the next one says nothing worth a summary.
  std::string lowerOthers = Lower(others);
  // The comparison covers the whole text, so one further directive keeps the forwarding lines
  // visible too.
  if (lowerOthers == "   ;anon-to: $next" || lowerOthers == "   ;anon-to: $final   ;anon-to: $next")
    others.clear();
  std::size_t marker = directives.find(kGarbageMarker);
  // Joined on after the comparison above, so that a padding amount is shown even when the
  // forwarding lines have been dropped.
  if (marker != std::string::npos) {
    std::string amount = Trim(directives.substr(marker + sizeof kGarbageMarker - 1));
    if (!amount.empty()) others += "   ;Garbage: " + amount;
  }

  std::string summary;
  if (!latent.empty()) summary += "   ;Latent-Time: " + latent;
  if (!encryptKey.empty()) summary += "   ;Encrypt-Key: " + encryptKey;
  if (!randHop.empty()) summary += "   ;Rand-Hop: " + randHop;
  if (!inflate.empty()) summary += "   ;Inflate: " + inflate;
  // Pads short names to a common column but leaves longer ones, such as addresses, uncut.
  if (name.size() < 12) name.resize(12, ' ');
  return name + " " + summary + others;
}

// Sets one header to a new value: with "A: 1", "B: 2", "A: 3" and the new line "A: 9", the result
// is "A: 9", "B: 2". An empty value is written as well and does not remove the line.
void SetHeaderLine(std::string& headers, const std::string& line) {
  std::size_t colon = line.find(':');
  if (colon == std::string::npos) return;
  std::size_t marker = headers.find(kGarbageMarker);
  std::string body = headers.substr(0, marker);
  // The part from the marker on is set aside and joined back unchanged, so a new header cannot end
  // up behind it.
  std::string tail = marker == std::string::npos ? std::string() : headers.substr(marker);
  std::string name = Trim(line.substr(0, colon));
  std::string value = Trim(line.substr(colon + 1));
  std::string wanted = name + ":";
  std::string written = name + ": " + value;

  // A line of that name: its text, after any leading blanks, begins with the name and ":".
  // Only whole lines count, so "Latent-Time" never edits "X-Latent-Time:" or a value.
  auto lineOfName = [&](std::size_t start) {
    std::size_t p = start;
    while (p < body.size() && body[p] == ' ') ++p;
    return StartsWithNoCase(body.substr(p, wanted.size()), wanted);
  };
  auto lineEnd = [&](std::size_t start) {
    std::size_t end = body.find("\r\n", start);
    return end == std::string::npos ? body.size() : end;
  };

  bool replaced = false;
  std::size_t start = 0;
  while (start < body.size()) {
    std::size_t end = lineEnd(start);
    if (!lineOfName(start)) {
      start = end + 2;
      continue;
    }
    if (!replaced) {
      body.replace(start, end - start, written);
      replaced = true;
      // The line end was not replaced, so the step passes the new text and its CR LF.
      start += written.size() + 2;
    } else {
      // `start` stays where it is because the following line has moved up to it.
      body.erase(start, std::min(end + 2, body.size()) - start);
    }
  }
  if (!replaced) {
    // A last line without CR LF is closed first, or the new header would continue it. The min
    // keeps the position from going below zero in a body of one character.
    if (!body.empty() &&
        body.compare(body.size() - std::min<std::size_t>(2, body.size()), 2, "\r\n") != 0)
      body += "\r\n";
    body += written + "\r\n";
  }
  headers = body + tail;
}

// Orders capability words and drops repeats of known ones. Mode 0 gives one line: "pgp cpunk
// rhops5 foo " becomes "cpunk pgp rhop5 foo", with unknown words after the known. Other modes give
// one line per group and one per unknown word.
std::string NormalizeCaps(const std::string& caps, int mode) {
  std::array<std::string, kSlotCount> slots;
  std::string others;
  const char* separator = mode == 0 ? " " : "\r\n";
  // Only words followed by a blank count: a last word without one is not read.
  std::size_t start = 0;
  for (std::size_t blank = caps.find(' '); blank != std::string::npos;
       start = blank + 1, blank = caps.find(' ', start)) {
    std::string word = Lower(TrimBlanks(caps.substr(start, blank - start)));
    if (word.empty() || word == "?") continue;
    if (!FillSlot(word, slots)) others += word + separator;
  }

  std::string out;
  if (mode == 0) {
    for (const auto& s : slots)
      if (!s.empty()) out += s + " ";
    return Trim(out + others);
  }
  for (const auto& group : kGroups) {
    for (Slot s : group)
      if (!slots[s].empty()) out += slots[s] + " ";
    // A group without words still adds its line end, so the groups after it keep their distance.
    out += "\r\n";
  }
  return Trim(out + others);
}

std::string CapabilityLetters(const std::string& caps) {
  // One fixed place per capability; a missing one stays blank, so the codes of different remailers
  // line up.
  std::string code(13, ' ');
  auto has = [&](const char* word) { return Contains(caps, word); };
  if (has(" middle ")) code[0] = 'D';
  if (has(" post ")) code[1] = 'P';
  // The three share one place, so the order decides: "remix" wins over "remix2", and "mix" shows
  // only when neither is there.
  if (has(" remix "))
    code[2] = 'R';
  else if (has(" remix2 "))
    code[2] = '2';
  else if (has(" mix "))
    code[2] = 'M';
  if (has(" hybrid ")) code[3] = 'H';
  if (has(" repgp "))
    code[4] = 'G';
  else if (has(" repgp2 "))
    code[4] = '2';
  if (has(" ext ")) code[5] = 'X';
  if (has(" max ")) code[6] = 'A';
  if (has(" test ")) code[7] = 'T';
  // " ek" matches both "ek" and "ekx"; the capital letter marks the second.
  if (has(" ek")) code[8] = has(" ekx ") ? 'E' : 'e';
  if (has(" esub")) code[9] = 'U';
  if (has(" inflt")) code[10] = 'I';
  if (has(" rhop")) code[11] = 'N';
  std::size_t k = caps.find(" klen");
  if (k != std::string::npos) {
    // Leading digits right after the word; anything past 900 is the digit 9 anyway.
    long n = 0;
    for (std::size_t i = k + 5;
         i < caps.size() && std::isdigit(static_cast<unsigned char>(caps[i])); ++i)
      n = std::min(n * 10 + (caps[i] - '0'), 100000L);
    // Hundreds as one digit: "klen250" gives 2, "klen50" gives 0 and "klen1500" is held at 9.
    code[12] = static_cast<char>('0' + std::min(n / 100, 9L));
  }
  return code;
}

// Reads "hours:minutes" as hours and trims the caller's text in place: "1:30" gives 1.5. Signs are
// dropped, hours are held at 99, and empty text gives 0.
float ParseLatency(std::string& text) {
  text = Trim(text);
  if (text.empty()) return 0;
  double hours = std::min(std::fabs(std::floor(SafeVal(text))), 99.0);
  double minutes = 0;
  std::size_t colon = text.find(':');
  if (colon != std::string::npos) {
    minutes = std::fabs(std::floor(SafeVal(text.substr(colon + 1)))) / 60;
    // Minutes may exceed 59 and are held at 99, so "0:75" is 1.25 hours and the largest minute
    // part is 1.65.
    if (60 * minutes > 99) minutes = 99.0 / 60;
  }
  return static_cast<float>(hours + minutes);
}

// Works on a copy, so settings and temporaries can be passed without being trimmed.
float ParseLatencyOf(std::string text) { return ParseLatency(text); }

}  // namespace zvl
