#pragma once

namespace zvl {

// Run-time state owned by the PGP layer, keys and remailer directory; part of the one State object (core/state.h).
struct PgpState {};

}  // namespace zvl
