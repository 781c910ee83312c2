#pragma once

#include "core/json.h"

#include <map>
#include <string>
#include <vector>

namespace brovana::sandbox {

class Store;

// The data of one scope (an outlet's `db`, or the platform state) with a log of the records and
// scalars changed since the last flush, so that only those are written to the store.
class ScopeData {
public:
    ScopeData() = default;
    ScopeData(std::string scope, Json data);

    const std::string& scope() const { return m_scope; }
    const Json& data() const { return m_data; }

    // The collection's array (created empty when missing).
    const Json& list(const std::string& collection);
    // The record with this id (compared as text), or nullptr.
    const Json* find(const std::string& collection, const std::string& id) const;
    // Replaces the record with the same id, or appends it; returns the stored record.
    const Json& put(const std::string& collection, Json record);
    // Appends a record whose id is known to be new (bulk loads).
    void append(const std::string& collection, Json record);
    bool remove(const std::string& collection, const std::string& id);
    // Replaces a whole collection.
    void replace(const std::string& collection, Json records);
    const Json& scalar(const std::string& key) const;
    void setScalar(const std::string& key, Json value);

    std::int64_t revision() const;
    void raiseRevision();

    // Appends the data as JSON text, the same as jsonText(data()) gives, put together from the
    // text of each record, written when first asked for and kept until that record changes: a
    // large outlet is sent with every command's answer.
    void appendText(std::string& text) const;

    bool hasChanges() const { return !m_changes.empty(); }
    // Writes the logged changes to the store (in the caller's transaction), notes them in the
    // journal under the current revision and clears the log.
    void flush(Store& store);

    // What changed after the revision `since`: {"since", "revision", "records": {collection:
    // [record put]}, "removed": {collection: [id]}, "collections": {collection: [every record]}
    // for collections replaced whole, "scalars": {key: value}}; null when the journal does not
    // reach back that far (a read from before this process started, or long ago).
    Json changesSince(std::int64_t since) const;
    // Drops the log and restores nothing: used after a failed command, with data reloaded.
    void discardChanges() { m_changes.clear(); }

private:
    enum class Kind { Put, Remove, Replace, Scalar };
    struct Change {
        Kind kind;
        std::string collection;
        std::string id;
        std::size_t index = 0; // where the record was stored; checked before use
    };

    // A flushed change, kept so that a reader at an older revision can be sent only what changed.
    struct Journalled {
        std::int64_t revision;
        Change change;
    };

    const Json* located(const Change& change) const;
    // Drops kept record texts: of one record, or of the whole collection.
    void forgetText(const std::string& collection, std::size_t index);
    void forgetTexts(const std::string& collection);

    std::string m_scope;
    Json m_data = Json::object();
    std::vector<Change> m_changes;
    std::vector<Journalled> m_journal;
    // The journal holds every change made after this revision.
    std::int64_t m_journalFrom = 0;
    // Per collection, the text of each record; an empty text is not written yet.
    mutable std::map<std::string, std::vector<std::string>> m_recordTexts;
};

// The text form of a record id ("" when absent).
std::string idOf(const Json& record);

// JSON text as the sandbox sends it: compact, with invalid UTF-8 replaced.
std::string jsonText(const Json& value);

} // namespace brovana::sandbox
