#pragma once
// Names of the language texts the program shows, by what each says. The language files keep
// their numbers ("---" + number), so `Lang(LangId::FileNotFound)` reads text 66 as before.
// Start-up, the main window, the first run and shut-down use these names; texts elsewhere
// still go by number until their code is next worked on (add the name here then).

namespace zvl::LangId {

enum Text : int {
  Error = 4,
  FileNotFound = 66,
  DoNotShowPopUpsAgain = 292,
  PopUpQueue = 293,
  QueueTab = 310,
  PopUpGeneral = 318,
  ConfigFileMissing = 325,
  PopUpStatsRefresh = 370,
  PopUpCapabilityUpdate = 375,
  AskWhichPgp = 419,
  AskMixFolder = 420,
  NotAMixFolder = 421,
  AskFetchStatsNow = 422,
  AskStatsInterval = 423,
  MixFolderTitle = 424,
  FetchStatsLater = 425,
  WorkInProgressTitle = 441,
  AskExitWhileBusy = 443,
  AskVerifyConnection = 446,
  PopUpRetrieval = 449,
  NewMessages = 456,
  PopUpNews = 461,
  ErrorsSinceCleared = 538,
  ErrorLogTitle = 539,
};

}  // namespace zvl::LangId
