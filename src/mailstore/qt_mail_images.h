#pragma once
// The pictures behind the image keys of the viewer's message list and folder tree, drawn by
// the program itself so nothing is loaded from disk.
#include <QIcon>
#include <string>

namespace zvl {

// "MailWhite", "MailRed", "MailBlue", "MailYellow", "News", "NewsRed", "Key", "Lock", "Leaf",
// "FoldOpen", "FoldOpenFlag", "FoldClosed", "FoldClosedFlag", and the trash button's
// "TrashFull" and "TrashEmpty". An unknown key gives an empty icon.
QIcon MailImage(const std::string& key);

}  // namespace zvl
