#pragma once

#include <string>
#include <string_view>

namespace brovana::sandbox {

// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>" with a fresh random salt.
std::string hashSecret(std::string_view secret);
// Constant-time comparison against a value made by hashSecret; false for anything malformed.
bool verifySecret(std::string_view secret, std::string_view stored);
// n bytes from OpenSSL's RAND_bytes as lower-case hex.
std::string randomHex(int bytes);
// SHA-256 of text as lower-case hex (used to store session and device tokens).
std::string sha256Hex(std::string_view text);

} // namespace brovana::sandbox
