#pragma once

#include "core/json.h"
#include "offline/worker_lifetime.h"

#include <QCoro/QCoroTask>
#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace brovana {

class Clock;
class LocalDatabase;
class SecureRandom;

// Offline sign-in: after an online sign-in a salted PBKDF2-HMAC-SHA256 hash of the password or
// Quick PIN is kept with the session; offline, a typed secret is checked against it.
class CredentialCache {
public:
    static constexpr int defaultIterations = 60'000;
    static constexpr std::chrono::seconds defaultMaxAge{2'592'000}; // 30 days
    static constexpr std::size_t saltLength = 16;

    CredentialCache(LocalDatabase& database, int iterations, std::chrono::seconds maxAge,
                    SecureRandom& random, const Clock& clock);

    // The address trimmed of surrounding white space and lower-cased.
    static std::string normalize(std::string_view email);
    // One 32-byte block of PBKDF2 with HMAC-SHA256 keyed by secret.
    static std::array<std::uint8_t, 32> pbkdf2(std::string_view secret,
                                               std::span<const std::uint8_t> salt, int iterations);

    // Stores or replaces the verifier of (email, kind) with a new salt, keeping the session's
    // user, outlets and needsSetup members.
    QCoro::Task<void> remember(std::string email, std::string kind, std::string secret,
                               Json session);
    // True when any verifier exists for the address.
    QCoro::Task<bool> knows(std::string email);
    // The stored session when secret matches a verifier no older than the maximum age.
    QCoro::Task<std::optional<Json>> verify(std::string email, std::string kind,
                                            std::string secret);

private:
    LocalDatabase& m_database;
    int m_iterations;
    std::chrono::seconds m_maxAge;
    SecureRandom& m_random;
    const Clock& m_clock;
    worker::Lifetime m_lifetime;
};

} // namespace brovana
