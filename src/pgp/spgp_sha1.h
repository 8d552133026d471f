#pragma once
// SHA-1 of a short text, for one purpose only: the name GnuPG gives a home's socket folder
// below /run/user (it hashes the home's path). Nothing secret goes through it and it checks
// nothing; it is here so that the pgp program, started once per chain hop, need not carry
// and set up the whole of libgcrypt for it.
#include <array>
#include <string>

namespace zvl::gpg {

std::array<unsigned char, 20> Sha1(const std::string& bytes);

}  // namespace zvl::gpg
