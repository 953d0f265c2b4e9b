// SHA-256 (OpenSSL's libcrypto) and the hexadecimal form of bytes: a run's
// id is the SHA-256 of its replay, a player is known by the SHA-256 of the
// player key.
#pragma once

#include <string>

namespace digest {

// The 32 raw bytes of the SHA-256 of `bytes`.
std::string sha256(const std::string& bytes);

// Lowercase hexadecimal, two digits a byte.
std::string to_hex(const std::string& bytes);

// The bytes of `hex` (lowercase digits, an even count) into `bytes`; false
// for anything else.
bool from_hex(const std::string& hex, std::string* bytes);

}  // namespace digest
