#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace brovana {

// Cryptographically secure random bytes; tests substitute a predictable source.
class SecureRandom {
public:
    virtual ~SecureRandom() = default;
    virtual std::vector<std::uint8_t> bytes(std::size_t count) = 0;

    // count random bytes as 2 * count lower-case hexadecimal digits.
    std::string hex(std::size_t count);
};

// OpenSSL's RAND_bytes.
class OpenSslRandom final : public SecureRandom {
public:
    std::vector<std::uint8_t> bytes(std::size_t count) override;
};

namespace id_sizes {
inline constexpr std::size_t idempotencyKey = 24;
inline constexpr std::size_t mutationId = 16;
inline constexpr std::size_t databaseKey = 32;
} // namespace id_sizes

} // namespace brovana
