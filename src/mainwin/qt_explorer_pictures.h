#pragma once
// ImageList1: the folder tree's three pictures (a drive, a closed and an open folder), drawn by
// the program itself, as its other pictures are. Asking the desktop's icon theme for them
// cost every start hundreds of file look-ups.
#include <QIcon>
#include <array>
#include <string>

namespace zvl {

struct ExplorerPictures {
  std::array<QIcon, 3> icons;  // drive, closed folder, open folder

  ExplorerPictures();
  // The picture a folder node names: "Drive", "FoldOpen", anything else the closed folder.
  const QIcon& For(const std::string& picture) const;
};

}  // namespace zvl
