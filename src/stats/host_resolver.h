#pragma once
// Looks host names up for the web client and the finger socket without holding up the
// program's one thread: the answer comes later, from the event loop. The real one is
// QtHostResolver (qt_host_resolver.h); tests give one that answers when they say.
#include <functional>
#include <string>
#include <vector>

namespace zvl {

class HostResolver {
 public:
  using Done = std::function<void(const std::vector<std::string>& addresses)>;
  virtual ~HostResolver() = default;
  // Starts looking `host` up; `done` gets its addresses in the order to try them, none when
  // the name is unknown. A lookup still running is dropped first: its `done` never comes.
  virtual void Lookup(const std::string& host, Done done) = 0;
  // Drops the running lookup, if any.
  virtual void Cancel() = 0;
};

}  // namespace zvl
