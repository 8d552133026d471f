#pragma once
// Host names looked up by Qt's resolver, which works beside the event loop and hands the
// answer back through it.
#include <QObject>

#include "stats/host_resolver.h"

namespace zvl {

class QtHostResolver : public QObject, public HostResolver {
  Q_OBJECT
 public:
  explicit QtHostResolver(QObject* parent = nullptr) : QObject(parent) {}
  ~QtHostResolver() override { Cancel(); }

  void Lookup(const std::string& host, Done done) override;
  void Cancel() override;

 private:
  void Answer(const std::vector<std::string>& addresses);
  int id_ = -1;         // Qt's id of the running lookup
  int generation_ = 0;  // tells the running lookup from dropped ones
  Done done_;
};

}  // namespace zvl
