#pragma once
// Names of the Cnf cells the program reads and writes: a section name for the row and a name
// per item, e.g. `St().Cnf[CnfSec::Global][CnfGlobal::WorkFolder]`. The configuration file
// stores the table by number ("-=-Cnf"), so the names never change what is stored.
#include <cstddef>

namespace zvl {

namespace CnfSec {
enum Section : std::size_t { Global = 0, Remailers = 1, Books = 2, Stats = 3, Retrieval = 4 };
}  // namespace CnfSec

namespace CnfGlobal {
enum Item : std::size_t {
  WorkFolder = 0,  // where temporary files go
  QueueFolder = 1,
  WipeCommand = 2,
  PgpBackEnd = 3,  // "0": the PGP 2.6 command line, "1": the PGP library
  DosWindowMode = 4,
  FontStep = 5,          // the windows' font size is this plus 8 points
  KeyPreference = 6,     // 0: a remailer's RSA key before its DSS key
  DialEntry = 10,        // the chosen dial-up entry
  DialCredentials = 11,  // stored scrambled
  DialInterval = 12,     // least minutes between two dial attempts
  ConnectPrograms = 13,  // opened after a dial, one a line
  ArmorVersion = 14,     // the "Version:" text of armoured output
};
}  // namespace CnfGlobal

namespace CnfRemailers {
enum Item : std::size_t {
  ExemptionEffect = 0,        // what the exemption list waives; 4: only listed remailers
  MixVersion = 1,             // the Mixmaster version the user has: 0 "2.0.3", 1 "2.0.4"
  HistoryCheck = 2,           // "1": a hop is also judged by its recent uptime/latency history
  AutoMaintainMixConfig = 3,  // "1": keep mixmaste.con up to date
  CpunkMinReliability = 10,
  CpunkMaxLatency = 11,
  CpunkMinDistance = 12,
  NeverChosen = 13,    // remailers never chosen for AUTO or RANDOM hops, one a line
  ExemptionList = 14,  // one name or address a line
  MixFolder = 15,      // the Mixmaster program folder; empty: Mixmaster is not used
  MixMaxLatency = 16,
  MixMinReliability = 17,
  MixDistance = 18,
  MixDataFolder = 19,  // empty: the program folder
  MixListFile = 20,
  MixKeyRingFile = 21,
  MixStatsFile = 22,
};
}  // namespace CnfRemailers

namespace CnfBooks {
enum Item : std::size_t {
  ConfirmBookOverwrite = 0,
  ConfirmTextOverwrite = 1,
  PromptToSave = 2,
  ConfirmClear = 3,
  ZeroWarnings = 4,        // "Zero remailer warnings"; empty counts as set
  CapabilityWarnings = 5,  // "1": pop-up capability warnings
  HideStamp = 6,           // "1": sign with the time-stamp shift
  StatsWarnings = 7,       // not "0": pop-up statistics warnings
  UptimeHistPreferred = 8,
  MiddlemanWarning = 9,
  DoubleClickOpensWindow = 10,
  QuoteAlways = 15,  // 15 to 17: one of the three is "True"
  QuoteNever = 16,
  QuotePrompt = 17,
  QuoteChars = 18,
  GlobalSignature = 19,
  HeaderChoices = 20,     // the header choice list, one a line
  DirectiveChoices = 21,  // the remailer editor's directive list, one a line
  TextFontName = 25,      // the book windows' text font
  TextFontSize = 26,      // whole points
  TextFontBold = 27,      // "True" or "False"
  MailReplyHeading = 28,
  NewsReplyHeading = 29,
};
}  // namespace CnfBooks

namespace CnfStats {
enum Item : std::size_t {
  AutoRefresh = 0,
  RefreshCapabilities = 1,  // "1": a refresh takes the capability lines of its pages into RString
  RefreshMachineInfo = 2,   // shown and stored only
  WebTextColour = 7,        // the browser's colours; empty: the system's text and window colours
  WebBackColour = 8,
  WebLinkColour = 9,
  OldCpunkStatsPage = 11,  // versions before 2.1: one page address, moved into the lists
  OldMixStatsPage = 12,
  CacheSize = 10,  // list position of the documents to cache: 1, 8, 16, 32, 64
  ProxyA = 13,     // "http://host:port" of the browser's proxies A and B
  ProxyB = 14,
  RefreshHours = 18,  // hours between automatic refreshes (at least 1)
  CacheFolder = 19,
  CpunkStatsPages = 20,  // page addresses, one a line
  CpunkChainPages = 21,
  CpunkKeyPages = 22,
  MixStatsPages = 23,
  MixKeyPages = 24,  // list address ";" key ring address, one pair a line
};
}  // namespace CnfStats

namespace CnfRetrieval {
enum Item : std::size_t {
  MailFolder = 0,
  BooksFolder = 1,
  HeaderFilters = 2,  // header-filter patterns, one a line
  FromAliases = 3,    // default addresses: a match text, a blank and the name shown
  MailDateFormat = 8,
  DecryptNew = 12,
  PgpMessagesOnly = 13,
  PromptUnknownPassphrase = 14,
  DecodeBinaryInline = 15,
  UpdateAckSend = 16,
  TrashNymDuplicates = 17,
  NewsDuplicateIndex = 18,
};
}  // namespace CnfRetrieval

}  // namespace zvl
