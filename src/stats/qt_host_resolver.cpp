/*
 * Looks up a host and hands its addresses to one callback, with an empty list when the lookup
 * fails. Lookup, Cancel and Answer all raise generation_, and a pending answer whose number no
 * longer matches is dropped.
 */
#include "stats/qt_host_resolver.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTimer>

namespace zvl {

void QtHostResolver::Lookup(const std::string& host, Done done) {
  Cancel();
  done_ = std::move(done);
  // From 0, Cancel makes it 1 and this lookup gets 2; a second Lookup gets 4, so the answer for 2
  // is ignored.
  const int generation = ++generation_;
  QHostAddress literal;
  if (literal.setAddress(QString::fromStdString(host))) {
    // An address needs no lookup (Qt's would ask for its name instead).
    QTimer::singleShot(0, this, [this, generation, address = literal.toString().toStdString()] {
      if (generation == generation_) Answer({address});
    });
    return;
  }
  id_ = QHostInfo::lookupHost(QString::fromStdString(host), this,
                              [this, generation](const QHostInfo& info) {
                                if (generation != generation_) return;
                                id_ = -1;
                                std::vector<std::string> addresses;
                                if (info.error() == QHostInfo::NoError)
                                  for (const QHostAddress& a : info.addresses())
                                    addresses.push_back(a.toString().toStdString());
                                Answer(addresses);
                              });
}

void QtHostResolver::Answer(const std::vector<std::string>& addresses) {
  // Moved out before the call, since the callback may start a new Lookup that sets done_ again.
  Done done = std::move(done_);
  done_ = nullptr;
  ++generation_;
  if (done) done(addresses);
}

void QtHostResolver::Cancel() {
  if (id_ >= 0) QHostInfo::abortHostLookup(id_);
  id_ = -1;
  done_ = nullptr;
  // Needed even without an id, as a literal address waits on a timer that has none.
  ++generation_;
}

}  // namespace zvl
