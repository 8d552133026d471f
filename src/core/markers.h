#pragma once
// Marker texts that stored files rely on: the addresses of the pseudo-sender "From " line that
// opens every message file of the mail store, and the names and first lines of the mail
// store's own files. Every writer and every reader takes them from here, so the two can never
// drift apart. Changing a value orphans the files already written with it.
//
// A pseudo-sender line is "From " + address + " " + local date ("ddd mmm dd hh:nn:ss yyyy");
// the address tells which part of the program wrote the file.

namespace zvl {

// Archive copy of a queued message (the queued book lies beside it as ".BK").
inline constexpr char ArchiveSenderAddress[] = "sent.message@Zorvel";
// A file imported into a mail folder by the viewer.
inline constexpr char ImportSenderAddress[] = "imported.file@zorvel.invalid";
// A queued message delivered by the UNIX send profile into a folder or mailbox file.
inline constexpr char QueueDeliveryAddress[] = "queue.delivery@zorvel.invalid";

// Retrieval writes "POP3-Server@" / "NNTP-Server@" + the profile's server text as entered.
inline constexpr char Pop3SenderPrefix[] = "POP3-Server@";
inline constexpr char NntpSenderPrefix[] = "NNTP-Server@";

// Decrypted and reassembled messages: tag + "." + conventional layers + "&" + public-key
// layers + the domain. Both domains begin with PseudoDomainStem, which no real address may
// contain, so a reader finds either by the stem.
inline constexpr char DecryptSenderDomain[] = "@ZVL2.Decrypt";
inline constexpr char AssembledSenderDomain[] = "@ZVL2.Assembled";
inline constexpr char PseudoDomainStem[] = "@ZVL2.";

// The tag of a message that carried "RBRcvEnum:" (an enumeration of reply blocks):
// EnumSenderPrefix + conventional layer count + ".RBE." + the enumeration value + ".Decrypt".
// Eight characters, shaped like a mail address.
inline constexpr char EnumSenderPrefix[] = "Enum@RBE";
inline constexpr char EnumValueMarker[] = ".RBE.";

// The folder index of a mail folder: written under this name, found without regard to case.
inline constexpr char FolderIndexName[] = "ZVL2Mail.IDX";
inline constexpr char FolderIndexMarker[] = "ZVL2_MAILINDEX";
// The new-message list of a mail folder: one full path a line, appended by the writers.
inline constexpr char NewMessageListName[] = "ZVL2NEW.IDX";

}  // namespace zvl
