#pragma once
// The viewer's message pane as plain state, and the operations that fill it: rendering a file
// of the folder shown, the caption, and saving an attachment. The window shows this state.
#include <string>
#include <vector>

#include "mailstore/message_body.h"

namespace zvl {

class MailViewer;

struct MessagePane {
  std::string text;  // rtbView: UTF-8, shown as plain text
  std::string tag;   // "" nothing, "loading", "Text", or the rendered file's name
  bool readOnly = true;
  bool caretAtEnd = false;
  bool textPageVisible = false;  // fraView(0)
  std::string caption;           // lblView
  bool openBookVisible = false;  // cmdOpenBook; the Reply Via controls show when it does not
  bool openBookEnabled = false;
  std::vector<AttachmentEntry> Attachments;  // AttachmentCount is its size
  std::string ShownFile;                     // the file the attachment positions refer to
  std::string FullHeaderText, ShortHeaderText;
  std::size_t BodyStart = 1;  // 1-based byte position of the body in `text`
  std::string ReplyTag, ConventionalLayerCount, PublicKeyLayerCount, ReplyBlockNumber;
  std::string documentOpened;  // the last file handed to OpenDocument by a rendering
  // While "Raw" shows a message file: the file as stored, and the character set an edit of the
  // pane is written back in ("ISO-8859-1", "UTF-8", or "" for the program's usual choice).
  std::string rawBytes, rawCharset;

  // Empties the pane: no text, no tag, no attachments, no shown file.
  void Clear();
};

// Renders `fileName` (a bare name in the folder shown) for the entry in `slot`, on tab 1
// ("&Original") or 2 ("&Decrypted"), whose Headers and Raw cells it follows. Failures are shown
// to the user; the caption, the book button and the read mark are brought up to date anyway.
void RenderMessage(MailViewer& viewer, MessagePane& pane, const std::string& fileName, int slot,
                   int tab);

// The caption of the Decrypted tab for a pseudo-sender tag "tag.conv&pk"; fills the reply-block
// fields of the pane from the tag and the nym registry.
std::string DecryptedCaption(MessagePane& pane, const std::string& pseudoSenderTag);

// Decodes the file inPath ("quoted-printable", "base64" or "x-uuencode") into outPath through
// the shared encoder. outPath on success; "" with the reason in errorText on failure, and no
// outPath left behind.
std::string DecodePartToFile(const std::string& inPath, const std::string& outPath,
                             const std::string& encoding, std::string& errorText);

// "Save As..." (open false) and "Save and Open As..." (open true) for the attachment at a
// 0-based index: asks for the target, writes the data exactly as the message holds it (decoded
// when encoded) and refreshes the list. The saved path, or "" when nothing was saved.
std::string SaveAttachment(MailViewer& viewer, MessagePane& pane, int index, bool open);

// The file filter the save dialog offers first for an attachment.
std::string AttachmentFilter(const AttachmentEntry& entry);

// The attachment list's cells: name, type up to ";", encoding, encoded size in kilobytes.
std::vector<std::string> AttachmentRow(const AttachmentEntry& entry);

}  // namespace zvl
