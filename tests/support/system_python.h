#pragma once
// The system's Python (the Debian package scripts/setup installs), started isolated from the
// user's environment. Never the "python3" a PATH lookup finds: a version manager's shim there
// starts a few hundred processes before Python runs, which made the tests that read a mail
// with Python's email package take seconds each and fail on a loaded machine.
namespace zvl::test {

inline constexpr char kSystemPython[] = "/usr/bin/python3 -I";

}  // namespace zvl::test
