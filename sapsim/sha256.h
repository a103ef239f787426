// SHA-256 of a byte string as 64 lower-case hex digits: the stand-in keeps only salted password
// hashes in its data file.
#pragma once

#include <string>

namespace sapsim {
std::string Sha256Hex(const std::string& bytes);
}
