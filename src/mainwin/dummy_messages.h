#pragma once
// Dummy messages: cover traffic. Empty messages travel through a random chain of AUTO hops to
// a placeholder address in a domain that does not exist, queued and sent like the user's own.
#include <string>

namespace zvl {

// Where every dummy goes (a Mixmaster dummy gets "Null: " before it), and the recipient the
// chain resolution is given: addresses of our own in a domain that cannot exist.
inline constexpr char kDummyDestination[] = "null@dummy.zorvel.invalid";
inline constexpr char kDummyResolveRecipient[] = "rcpt@dummy.zorvel.invalid";

// The hop directives of a Cypherpunk dummy's hop `hop` of `hopCount`, padding drawn afresh.
std::string DummyCpunkDirectives(int hop, int hopCount);

// Makes up to `maxCount` dummies per chain type (Cypherpunk, then Mixmaster) through the send
// profiles that have them switched on, and queues them with the origin "~Dummy~". While an
// earlier dummy still waits in the queue list nothing is made and the run is due again in
// about 15 minutes. Sets KeepDate(2).
void MakeDummyMessages(int maxCount);

}  // namespace zvl
