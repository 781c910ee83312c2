/*
 * Turns secrets into salted PBKDF2 text for storage, checks secrets against such text, and gives
 * random bytes and SHA-256 digests as hex. hashSecret writes the iteration count and salt into its
 * result, and verifySecret reads them back to derive the same bytes again. OpenSSL failures are
 * thrown, while a wrong prefix or bad hex in a stored value gives false.
 */
#include "sandbox/password.h"

#include <charconv>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <stdexcept>
#include <vector>

namespace brovana::sandbox {

namespace {

// Stored with each hash, so a new count applies to new hashes and existing ones still verify.
constexpr int kIterations = 100000;
// verifySecret demands exactly this length, so changing it makes hashes stored before fail.
constexpr int kHashBytes = 32;
constexpr int kSaltBytes = 16;

std::string hex(const unsigned char* data, std::size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
    return out;
}

bool unhex(std::string_view text, std::vector<unsigned char>& out) {
    if (text.size() % 2 != 0)
        return false;
    out.resize(text.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        unsigned value = 0;
        auto [end, ec] = std::from_chars(text.data() + i * 2, text.data() + i * 2 + 2, value, 16);
        // Both characters must be used up: "4g" parses as 4 but stops one short, and is refused.
        if (ec != std::errc() || end != text.data() + i * 2 + 2)
            return false;
        out[i] = static_cast<unsigned char>(value);
    }
    return true;
}

std::vector<unsigned char> derive(std::string_view secret, const std::vector<unsigned char>& salt,
                                  int iterations) {
    std::vector<unsigned char> out(kHashBytes);
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

} // namespace

std::string randomHex(int bytes) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(bytes));
    if (RAND_bytes(buffer.data(), bytes) != 1)
        throw std::runtime_error("The secure random source failed");
    return hex(buffer.data(), buffer.size());
}

std::string hashSecret(std::string_view secret) {
    std::vector<unsigned char> salt;
    // Decoded back to raw bytes, which is what derive takes as salt.
    unhex(randomHex(kSaltBytes), salt);
    const auto derived = derive(secret, salt, kIterations);
    return "pbkdf2-sha256$" + std::to_string(kIterations) + "$" + hex(salt.data(), salt.size()) +
           "$" + hex(derived.data(), derived.size());
}

bool verifySecret(std::string_view secret, std::string_view stored) {
    constexpr std::string_view prefix = "pbkdf2-sha256$";
    if (!stored.starts_with(prefix))
        return false;
    stored.remove_prefix(prefix.size());
    const auto first = stored.find('$');
    // A search from npos finds nothing, so a missing first separator leaves second at npos too.
    const auto second = stored.find('$', first == std::string_view::npos ? first : first + 1);
    if (first == std::string_view::npos || second == std::string_view::npos)
        return false;
    int iterations = 0;
    const auto iterationText = stored.substr(0, first);
    auto [end, ec] = std::from_chars(iterationText.data(),
                                     iterationText.data() + iterationText.size(), iterations);
    // The count comes from the stored text and sets how long derive runs, hence the upper bound.
    if (ec != std::errc() || iterations < 1 || iterations > 10'000'000)
        return false;
    std::vector<unsigned char> salt;
    std::vector<unsigned char> expected;
    // In "100000$aabb$..." first is 6 and second is 11, so the salt is the 4 characters from 7.
    // The length check matters to the comparison below, which reads kHashBytes from both sides.
    if (!unhex(stored.substr(first + 1, second - first - 1), salt) ||
        !unhex(stored.substr(second + 1), expected) || expected.size() != kHashBytes)
        return false;
    const auto actual = derive(secret, salt, iterations);
    return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

std::string sha256Hex(std::string_view text) {
    // Sized for the largest digest OpenSSL has; size then reports the 32 bytes used, which give 64
    // characters.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 failed");
    return hex(digest, size);
}

} // namespace brovana::sandbox
