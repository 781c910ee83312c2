#pragma once

#include "api/request_options.h"
#include "core/json.h"
#include "sync/queued_mutation.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace brovana {

class OfflineFirstApi;
class OfflineMutationQueue;
class SecureRandom;
class TovikApi;

// The sender through which screens make changes. One change at a time; one idempotency key per
// logical change for as long as it is unfinished; and, for restaurant commands of a signed-in
// owner, a durable record of the change before it is sent, so that it can be replayed with the
// same key or reviewed after a crash, a lost answer or a refusal. While such a record is
// unfinished, further changes to that outlet are refused.
class NativeCommands final : public QObject {
    Q_OBJECT
public:
    NativeCommands(TovikApi& api, OfflineMutationQueue& queue, SecureRandom& random,
                   std::optional<std::string> ownerId = std::nullopt, QObject* parent = nullptr);
    // The sender of the application's facade, with its pending-change file and random source.
    explicit NativeCommands(OfflineFirstApi& api, std::optional<std::string> ownerId = std::nullopt,
                            QObject* parent = nullptr);

    QCoro::Task<Json> send(std::string path, Json body,
                           std::optional<std::string> outletId = std::nullopt,
                           std::optional<std::string> tableToken = std::nullopt);
    // Unfinished and rejected changes of this owner for the outlet (all outlets when none),
    // oldest first.
    std::vector<QueuedMutation>
    recoveryEntries(const std::optional<std::string>& outletId = std::nullopt);
    // Sends the unfinished changes of the allowed outlets again with their stored keys; the
    // number that succeeded.
    QCoro::Task<int> replayPending(std::set<std::string> allowedOutlets);
    void acknowledgeRejection(const std::string& signature);

    // The identity of a change: ["v2", server, owner, path, outlet, table token, body] as JSON.
    std::string signature(const std::string& path, const Json& body,
                          const std::optional<std::string>& outletId,
                          const std::optional<std::string>& tableToken) const;
    std::string owner() const;
    bool busy() const { return m_busy; }

private:
    void checkIdentity() const;
    bool owns(const QueuedMutation& row, const std::string& server, const std::string& owner) const;
    QCoro::Task<Json> sendNow(std::string path, Json body, std::optional<std::string> outletId,
                              std::optional<std::string> tableToken);
    QCoro::Task<int> replayNow(std::set<std::string> allowedOutlets, std::string server,
                               std::string owner);
    // Validates the acknowledgement of a change. The facade sends the local number of an order
    // already sent as the server's id, which then confirms it too.
    QCoro::Task<void> confirm(const std::string& path, const Json& body,
                              const Json& acknowledgement);
    // The request's outcome: the acknowledgement, or the failure to record, never an exception
    // other than ApiException.
    QCoro::Task<Json> sendOnce(std::string path, Json body, RequestOptions options);

    TovikApi& m_api;
    // The same client when it is the offline-first facade.
    OfflineFirstApi* m_facade;
    OfflineMutationQueue& m_queue;
    SecureRandom& m_random;
    std::optional<std::string> m_ownerId;
    std::map<std::string, std::string> m_memoryKeys;
    bool m_busy = false;
};

} // namespace brovana
