#pragma once

namespace zvl {

// Run-time state owned by the mail store and viewer; part of the one State object (core/state.h).
struct MailStoreState {};

}  // namespace zvl
