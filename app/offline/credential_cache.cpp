/*
 * Keeps verifiers for signing in offline and checks typed secrets against them. remember derives a
 * hash from the secret and a new salt, then stores both with the iteration count, a reduced
 * session and the time. verify loads that record, repeats the derivation with the stored salt and
 * count, and compares the results. Both pass the address through normalize, so differently typed
 * forms of it reach the same record. Derivations run on the global thread pool while the coroutine
 * waits.
 */
#include "offline/credential_cache.h"

#include "offline/local_database.h"
#include "offline/worker_call.h"
#include "platform/clock.h"
#include "platform/secure_random.h"

#include <QByteArray>
#include <algorithm>
#include <cctype>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <stdexcept>
#include <vector>

namespace brovana {

namespace {

using Derived = std::array<std::uint8_t, 32>;

std::string base64(std::span<const std::uint8_t> bytes) {
    return QByteArray(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qsizetype>(bytes.size()))
        .toBase64()
        .toStdString();
}

// Gives nothing for malformed text. A lenient decoder would skip the bad characters and yield
// other bytes, and a damaged record would then look like a wrong secret.
std::optional<QByteArray> fromBase64(const std::string& text) {
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

// Derivation is slow by design; it runs off the calling thread.
QCoro::Task<Derived> deriveAsync(const worker::Lifetime& lifetime, std::string secret,
                                 std::vector<std::uint8_t> salt, int iterations) {
    // Named rather than a temporary inside co_await, which GCC 12 destroys twice.
    auto work = [secret = std::move(secret), salt = std::move(salt), iterations] {
        return CredentialCache::pbkdf2(secret, salt, iterations);
    };
    QCoro::Task<Derived> derivation =
        worker::runOn(QThreadPool::globalInstance(), lifetime, std::move(work));
    co_return co_await derivation;
}

// Copies the listed members that are present and drops the rest, so nothing else of the session
// reaches the database. A session that is not an object becomes {}, which still meets the object
// check in verify.
Json keptSession(const Json& session) {
    Json kept = Json::object();
    if (!session.is_object())
        return kept;
    for (const char* key : {"user", "outlets", "needsSetup"})
        if (const auto it = session.find(key); it != session.end())
            kept[key] = *it;
    return kept;
}

} // namespace

CredentialCache::CredentialCache(LocalDatabase& database, int iterations,
                                 std::chrono::seconds maxAge, SecureRandom& random,
                                 const Clock& clock)
    : m_database(database)
    , m_iterations(iterations)
    , m_maxAge(maxAge)
    , m_random(random)
    , m_clock(clock) {}

std::string CredentialCache::normalize(std::string_view email) {
    // std::isspace needs a value in the range of unsigned char; a plain char can be negative for a
    // non-ASCII byte, and passing that on would be undefined behaviour.
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!email.empty() && isSpace(email.front()))
        email.remove_prefix(1);
    while (!email.empty() && isSpace(email.back()))
        email.remove_suffix(1);
    std::string lower(email);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

Derived CredentialCache::pbkdf2(std::string_view secret, std::span<const std::uint8_t> salt,
                                int iterations) {
    Derived out{};
    // OpenSSL returns 1 on success. Any other result throws, so the zero-filled array is not
    // handed out as a hash.
    if (PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                          static_cast<int>(salt.size()), iterations, EVP_sha256(),
                          static_cast<int>(out.size()), out.data()) != 1)
        throw std::runtime_error("Key derivation failed.");
    return out;
}

QCoro::Task<void> CredentialCache::remember(std::string email, std::string kind, std::string secret,
                                            Json session) {
    std::vector<std::uint8_t> salt = m_random.bytes(saltLength);
    // The salt is copied because the record below still has to encode it; the secret is not needed
    // again and is moved.
    QCoro::Task<Derived> derivation =
        deriveAsync(m_lifetime, std::move(secret), salt, m_iterations);
    const Derived hash = co_await derivation;
    // The clock is read after the slow derivation, so the age of the record counts from when it is
    // assembled.
    StoredCredential credential{normalize(email),
                                std::move(kind),
                                base64(salt),
                                base64(hash),
                                m_iterations,
                                keptSession(session),
                                isoUtcMicros(m_clock.now())};
    QCoro::Task<void> storing = m_database.putCredential(std::move(credential));
    co_await storing;
}

QCoro::Task<bool> CredentialCache::knows(std::string email) {
    QCoro::Task<bool> lookup = m_database.knowsEmail(normalize(email));
    co_return co_await lookup;
}

QCoro::Task<std::optional<Json>> CredentialCache::verify(std::string email, std::string kind,
                                                         std::string secret) {
    QCoro::Task<std::optional<StoredCredential>> lookup =
        m_database.credential(normalize(email), std::move(kind));
    const std::optional<StoredCredential> stored = co_await lookup;
    if (!stored)
        co_return std::nullopt;
    const std::optional<Instant> updatedAt = parseIsoDateTime(stored->updatedAt);
    // An age of exactly the maximum still passes: with the default, 2,592,000 seconds is accepted
    // and anything longer is refused. Checking this first spares an expired record the slow
    // derivation.
    if (!updatedAt || m_clock.now() - *updatedAt > m_maxAge)
        co_return std::nullopt;
    const std::optional<QByteArray> salt = fromBase64(stored->salt);
    const std::optional<QByteArray> expected = fromBase64(stored->hash);
    // The upper bound keeps the cast to int below from changing the count.
    if (!salt || !expected || stored->iterations < 1 || stored->iterations > INT32_MAX)
        co_return std::nullopt;

    const std::vector<std::uint8_t> saltBytes(salt->begin(), salt->end());
    // Uses the count stored with the record, not m_iterations, so records made under another
    // setting can still be matched.
    QCoro::Task<Derived> derivation =
        deriveAsync(m_lifetime, std::move(secret), saltBytes, static_cast<int>(stored->iterations));
    const Derived typed = co_await derivation;
    // Constant time: every byte is compared whatever the first difference.
    if (static_cast<std::size_t>(expected->size()) != typed.size() ||
        CRYPTO_memcmp(expected->constData(), typed.data(), typed.size()) != 0)
        co_return std::nullopt;
    // Refused even though the secret matched, so a session returned from here is always an object.
    if (!stored->session.is_object())
        co_return std::nullopt;
    co_return stored->session;
}

} // namespace brovana
