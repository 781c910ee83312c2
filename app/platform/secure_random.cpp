/*
 * Draws random bytes from OpenSSL; the hexadecimal form is built on the virtual bytes(), so a
 * substituted source changes both.
 */
#include "platform/secure_random.h"

#include "core/hex.h"

#include <openssl/rand.h>
#include <stdexcept>

namespace brovana {

std::string SecureRandom::hex(std::size_t count) {
    return toHex(bytes(count));
}

std::vector<std::uint8_t> OpenSslRandom::bytes(std::size_t count) {
    std::vector<std::uint8_t> out(count);
    // A count of 0 gives an empty vector without asking OpenSSL.
    if (count > 0 && RAND_bytes(out.data(), static_cast<int>(count)) != 1)
        throw std::runtime_error("The secure random source failed.");
    return out;
}

} // namespace brovana
