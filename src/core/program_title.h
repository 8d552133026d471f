#pragma once
// The program's name in the title bar of its message boxes, so the user always sees the same
// name.
#include <string>

namespace zvl {

inline constexpr char kProgramTitle[] = "Zorvel";

// The title a box shows: its own, or the program's when it was asked without one (the window
// system would otherwise show the process's file name).
inline std::string BoxTitle(const std::string& title) {
  return title.empty() ? kProgramTitle : title;
}

}  // namespace zvl
