#pragma once
// Names of the PData cells the program reads and writes. The program data file stores the
// table by number ("-=-PData", one cell a line), so a name never changes what is stored:
// `St().PData[PD::SecureMode]` is the cell that was always number 68.
#include <cstddef>

namespace zvl::PD {

enum Cell : std::size_t {
  LanguageCode = 0,  // short code of the language file ("en")

  // Main window placement (twips) and state (2 = maximised).
  MainLeft = 1,
  MainTop = 2,
  MainWidth = 3,
  MainHeight = 4,
  MainWindowState = 5,
  // The queue's sending options on the main window.
  RandomLatency = 6,  // chkRLatent
  RandomOrder = 7,    // chkROrder
  LatencyTo = 8,      // txtRLatent(1)
  SendQueue = 9,      // chkSend

  // Copies of configuration cells (CopyConfigCellsToPData).
  WorkFolder = 10,  // Cnf global work folder: temporary files go there
  WipeCommand = 11,
  PgpBackEnd = 12,  // 0: the PGP 2.6 command line, otherwise the PGP library
  DosWindowMode = 13,

  // The cached key listing of the PGP command line.
  KeyListCount = 14,
  KeyListDate = 15,
  KeyListRing = 16,  // the key ring it was made from, or the no-automatic-ring marker

  // Key chooser (frmKeys) and key choice window placement.
  KeyChooserLeft = 17,
  KeyChooserTop = 18,
  KeyChooserWidth = 19,
  KeyChooserHeight = 20,
  KeyChoiceLeft = 21,
  KeyChoiceTop = 22,

  // Preview window placement and state.
  PreviewLeft = 25,
  PreviewTop = 26,
  PreviewWidth = 27,
  PreviewHeight = 28,
  PreviewWindowState = 29,

  PopUpFirst = 30,             // 30 + log category: the pop-up switch of that category
  PopUpStatsRefresh = 31,      // category 1: the statistics refresh's error notices
  PopUpCapabilityUpdate = 35,  // category 5: the capability notices of a refresh
  LastTextFile = 40,           // last text file picked in a file dialog
  BrokenChains = 42,           // the statistics' broken-chain pairs, under their headings
  PassHideTyping = 41,         // passphrase window: hide what is typed
  SilencedKeyWarnings = 43,    // addresses (one a line) whose missing key is not asked about again
  QueueColumnWidthFirst = 44,  // 44 to 51: widths of the queue list's columns
  QueueSortKey = 52,

  // Dial-up options (mnuDialOpt 0 to 2).
  VerifyConnection = 53,
  DialWhenNeeded = 54,
  HangUpAutomatically = 55,

  // The passphrase window's keyboard.
  PassCustomKeys = 57,
  PassKeyboardStyleFirst = 58,  // 58 to 60: one "True" among the three styles
  PassStagger = 61,
  PassScramble = 62,
  PassAutoClick = 63,
  PassVirtualBoard = 64,
  PassClickDelay = 65,
  PassGenerateChaff = 66,
  PassFilterChaff = 67,

  SecureMode = 68,  // "True" while the configuration is kept encrypted

  // The main window's folder explorer.
  ExplorePatterns = 69,   // the pattern list, one a line
  PatternTextFirst = 70,  // 70 and 71: the pattern shown in each combo
  FolderRoot = 72,
  RecentFolders = 73,
  MoveTarget = 74,     // the last folder files were moved to ("Move Again")
  TargetHistory = 75,  // the folders chosen for moving and copying, one a line

  PassSound = 76,

  // The statistics browser (frmWeb).
  WebAutoLoadImages = 77,  // "False" turns it off
  WebAutoRedirect = 78,
  WebProxyViaA = 79,  // "True" / "False"
  WebProxyViaB = 80,
  WebProxyStats = 81,

  // Address list window (frmAdds) placement and state.
  AddsLeft = 82,
  AddsTop = 83,
  AddsWidth = 84,
  AddsHeight = 85,
  AddsWindowState = 86,
  WebLeft = 87,
  WebTop = 88,
  WebWidth = 89,
  WebHeight = 90,
  WebWindowState = 91,

  // Where each settings window was last shown (twips).
  ConfigBooksLeft = 92,
  ConfigBooksTop = 93,
  ConfigGlobalLeft = 94,
  ConfigGlobalTop = 95,
  ConfigNymLeft = 96,
  ConfigNymTop = 97,
  ConfigProfilesLeft = 98,
  ConfigProfilesTop = 99,
  ConfigRemailersLeft = 100,
  ConfigRemailersTop = 101,
  ConfigStatsLeft = 102,
  ConfigStatsTop = 103,

  CopyTarget = 104,        // the last folder files were copied to ("Copy Again")
  ExploreShowFirst = 105,  // 105 to 107: mnuExSHow
  ExploreDoubleList = 105,
  ExploreWideList = 106,
  ExploreFilesRight = 107,
  InputBoxLeft = 110,
  InputBoxTop = 111,
  // Where the message book windows were last shown (twips; all of them share these cells) and
  // how the last one was left (0 normal, 1 minimised, 2 maximised).
  BookLeft = 112,
  BookTop = 113,
  BookWidth = 114,
  BookHeight = 115,
  BookWindowState = 116,
  // Where the nym book windows were last shown (twips; all of them share these cells). Height
  // and state live in 173 and 174: 120 and 121 belong to the main window.
  NymBookLeft = 117,
  NymBookTop = 118,
  NymBookWidth = 119,
  LatencyFrom = 120,  // txtRLatent(0)
  PreviewDummies = 121,
  // Written by version 2.1.a only: the news duplicate-index switch, moved to the retrieval
  // settings on upgrade and emptied.
  OldNewsDuplicateSwitch = 122,
  NewsPositionFirst = 123,  // 123 to 137: the news position of each news profile tab

  // The mail viewer. Per tab ("&Original", "&Decrypted"): Headers and Raw switches ("1" on)
  // and the reply mode ("False" follow-up, else reply).
  ViewerOriginalHeaders = 138,
  ViewerOriginalRaw = 139,
  ViewerOriginalReplyMode = 141,
  ViewerDecryptedHeaders = 142,
  ViewerDecryptedRaw = 143,
  ViewerDecryptedReplyMode = 145,
  AttachmentFolder = 146,        // the folder an attachment was last saved into
  ViewerColumnWidthFirst = 147,  // 147 to 151
  ViewerSortColumn = 153,
  ViewerSortOrder = 154,
  ImportPath = 155,         // the file last imported into a mail folder
  SavedMessagesPath = 156,  // the file selected messages were last saved or appended to
  MailFolderHistory = 157,  // the folders picked in the viewer's Open Mail Folder
  TextLoadPath = 158,       // the text file last loaded into or inserted in the viewer's pane
  TextSavePath = 159,       // the file the viewer's pane text was last saved to
  ViewerShortList = 160,
  ViewerLeft = 161,
  ViewerTop = 162,
  ViewerWidth = 163,
  ViewerHeight = 164,
  ViewerWindowState = 165,
  ConfigRetrievalLeft = 166,
  ConfigRetrievalTop = 167,

  DecryptFileLast = 168,        // the file last chosen with the viewer's Decrypt File
  DecryptDiagnosticMode = 169,  // "True": the decryption pass previews every sweep
  SuspendAutoFunctions = 170,
  ErrorLogHeight = 171,  // size of the error log window
  ErrorLogWidth = 172,
  NymBookHeight = 173,
  NymBookWindowState = 174,
  // The fingerprints of server certificates the user trusted once, separated by blanks.
  TrustedCertificates = 175,
};

}  // namespace zvl::PD
