/*
 * Keeps the JSON data of one scope in memory, logs what is put, removed or replaced in it, and
 * passes those changes on to the store and to readers. A write updates the data, adds a log entry
 * and drops the kept text it made stale. flush sends the log to the store and moves it into the
 * journal under the revision current at that moment; changesSince builds a reader's difference
 * from there. The revision therefore has to be raised before flush, or a reader already at the old
 * one would not be sent the changes.
 */
#include "sandbox/outlet_data.h"

#include "core/records.h"
#include "sandbox/store.h"

#include <set>

namespace brovana::sandbox {

std::string idOf(const Json& record) {
    return record.is_object() && record.contains("id") ? label(record["id"]) : std::string();
}

std::string jsonText(const Json& value) {
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

namespace {

// The journal keeps this many changes; older readers are sent the whole outlet.
constexpr std::size_t journalLimit = 100000;

} // namespace

// Data that is not an object becomes an empty one, since the other methods address it by key.
// m_journalFrom can call revision() here because m_data is declared, and so initialised, before
// it. Data loaded at revision 40 answers readers from 40 on; older ones get null.
ScopeData::ScopeData(std::string scope, Json data)
    : m_scope(std::move(scope))
    , m_data(data.is_object() ? std::move(data) : Json::object())
    , m_journalFrom(revision()) {}

const Json& ScopeData::list(const std::string& collection) {
    Json& value = m_data[collection];
    if (!value.is_array()) {
        value = Json::array();
        forgetTexts(collection);
    }
    return value;
}

const Json* ScopeData::find(const std::string& collection, const std::string& id) const {
    const auto it = m_data.find(collection);
    if (it == m_data.end() || !it->is_array())
        return nullptr;
    for (const Json& item : *it)
        if (idOf(item) == id)
            return &item;
    return nullptr;
}

// The returned reference points into the collection's array, so a later append or removal there
// can invalidate it.
const Json& ScopeData::put(const std::string& collection, Json record) {
    const std::string id = idOf(record);
    Json& items = m_data[collection];
    if (!items.is_array())
        items = Json::array();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (idOf(items[i]) == id) {
            items[i] = std::move(record);
            m_changes.push_back({Kind::Put, collection, id, i});
            forgetText(collection, i);
            return items[i];
        }
    }
    append(collection, std::move(record));
    return m_data[collection].back();
}

void ScopeData::append(const std::string& collection, Json record) {
    Json& items = m_data[collection];
    if (!items.is_array())
        items = Json::array();
    // Logged before the push, while size() is still the index the record will get and the record
    // has not been moved from.
    m_changes.push_back({Kind::Put, collection, idOf(record), items.size()});
    // An index equal to the number of kept texts adds an empty slot, so the other texts stay lined
    // up with their records.
    forgetText(collection, items.size());
    items.push_back(std::move(record));
}

// The logged index saves a search per record when a bulk load is flushed. Removing an earlier
// record shifts the rest: one logged at 5 then sits at 4, the id at 5 no longer matches, and find
// looks it up instead. Null means the record is gone.
const Json* ScopeData::located(const Change& change) const {
    const auto it = m_data.find(change.collection);
    if (it != m_data.end() && it->is_array() && change.index < it->size() &&
        idOf((*it)[change.index]) == change.id)
        return &(*it)[change.index];
    return find(change.collection, change.id);
}

bool ScopeData::remove(const std::string& collection, const std::string& id) {
    Json& items = m_data[collection];
    if (!items.is_array())
        items = Json::array();
    for (auto it = items.begin(); it != items.end(); ++it) {
        if (idOf(*it) == id) {
            // Done before the item is erased, because the size test and the offset both refer to
            // the array as it still is.
            const auto texts = m_recordTexts.find(collection);
            if (texts != m_recordTexts.end() && texts->second.size() == items.size())
                texts->second.erase(texts->second.begin() + (it - items.begin()));
            items.erase(it);
            m_changes.push_back({Kind::Remove, collection, id});
            return true;
        }
    }
    return false;
}

void ScopeData::replace(const std::string& collection, Json records) {
    m_data[collection] = records.is_array() ? std::move(records) : Json::array();
    m_changes.push_back({Kind::Replace, collection, {}});
    forgetTexts(collection);
}

// The static null lets a missing key be answered by reference without adding it to the data.
const Json& ScopeData::scalar(const std::string& key) const {
    static const Json null;
    const auto it = m_data.find(key);
    return it == m_data.end() ? null : *it;
}

void ScopeData::setScalar(const std::string& key, Json value) {
    m_data[key] = std::move(value);
    m_changes.push_back({Kind::Scalar, key, {}});
    // The value may be an array, and appendText keeps texts for arrays under any key.
    forgetTexts(key);
}

std::int64_t ScopeData::revision() const {
    const Json& value = scalar("revision");
    return value.is_number_integer() ? value.get<std::int64_t>() : 0;
}

// Goes through setScalar so that the new revision is itself logged and stored.
void ScopeData::raiseRevision() {
    setScalar("revision", revision() + 1);
}

void ScopeData::appendText(std::string& text) const {
    // Every record's text first, so that the whole is sized once.
    std::size_t size = 2;
    for (const auto& [key, value] : m_data.items()) {
        if (!value.is_array())
            continue;
        std::vector<std::string>& texts = m_recordTexts[key];
        // Texts whose number differs cannot be matched to records, so all are written anew.
        // Otherwise only empty ones are; dump never yields an empty string, so empty can stand for
        // not written.
        if (texts.size() != value.size())
            texts.assign(value.size(), std::string());
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (texts[i].empty())
                texts[i] = jsonText(value[i]);
            size += texts[i].size() + 1;
        }
    }
    // The extra 4096 is room for keys, brackets and scalars, which the sum leaves out. If they
    // need more, the string just grows again.
    text.reserve(text.size() + size + 4096);
    text += '{';
    bool first = true;
    for (const auto& [key, value] : m_data.items()) {
        if (!first)
            text += ',';
        first = false;
        text += jsonText(Json(key));
        text += ':';
        if (!value.is_array()) {
            text += jsonText(value);
            continue;
        }
        text += '[';
        const std::vector<std::string>& texts = m_recordTexts[key];
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (i > 0)
                text += ',';
            text += texts[i];
        }
        text += ']';
    }
    text += '}';
}

void ScopeData::forgetText(const std::string& collection, std::size_t index) {
    const auto texts = m_recordTexts.find(collection);
    if (texts == m_recordTexts.end())
        return;
    if (index < texts->second.size())
        texts->second[index].clear();
    else if (index == texts->second.size())
        texts->second.emplace_back();
}

void ScopeData::forgetTexts(const std::string& collection) {
    m_recordTexts.erase(collection);
}

void ScopeData::flush(Store& store) {
    for (const Change& change : m_changes) {
        switch (change.kind) {
        case Kind::Put:
            // Writes the record as it is now, not as it was when logged. A record put and then
            // removed is not found, and the Remove entry that follows deals with the store.
            if (const Json* record = located(change))
                store.putRecord(m_scope, change.collection, change.id, *record);
            break;
        case Kind::Remove:
            store.removeRecord(m_scope, change.collection, change.id);
            break;
        case Kind::Replace:
            // Cleared first, because records dropped by the replacement have no Remove entry of
            // their own.
            store.removeCollection(m_scope, change.collection);
            for (const Json& record : m_data[change.collection])
                store.putRecord(m_scope, change.collection, idOf(record), record);
            break;
        case Kind::Scalar:
            store.putScalar(m_scope, change.collection, m_data[change.collection]);
            break;
        }
    }
    const std::int64_t current = revision();
    // Reached only once the store calls have returned; if one throws, the log is still whole.
    for (Change& change : m_changes)
        m_journal.push_back({current, std::move(change)});
    m_changes.clear();
    if (m_journal.size() > journalLimit) {
        // The older half goes, with every change of the revisions it reaches into: a revision is
        // journalled whole or not at all (a bulk load leaves an empty journal).
        m_journalFrom = m_journal[m_journal.size() / 2].revision;
        // With 100001 entries the middle one has index 50000. If it belongs to revision 7, entries
        // up to 7 go, a reader at 7 can still be served and one at 6 gets null.
        std::erase_if(m_journal,
                      [this](const Journalled& entry) { return entry.revision <= m_journalFrom; });
    }
}

Json ScopeData::changesSince(std::int64_t since) const {
    const std::int64_t current = revision();
    // A reader at the current revision passes and gets empty sections. One ahead of it holds a
    // revision this data has not reached, so no difference can be given.
    if (since < m_journalFrom || since > current)
        return nullptr;
    // The latest kind of change per record decides: a record put again after its removal is
    // sent, one removed after its change is named as removed.
    std::map<std::pair<std::string, std::string>, Kind> records;
    std::set<std::string> collections;
    std::set<std::string> scalars;
    for (const Journalled& entry : m_journal) {
        if (entry.revision <= since)
            continue;
        const Change& change = entry.change;
        if (change.kind == Kind::Replace)
            collections.insert(change.collection);
        else if (change.kind == Kind::Scalar)
            scalars.insert(change.collection);
        else
            records[{change.collection, change.id}] = change.kind;
    }
    Json changes = {{"since", since},
                    {"revision", current},
                    {"records", Json::object()},
                    {"removed", Json::object()},
                    {"collections", Json::object()},
                    {"scalars", Json::object()}};
    for (const std::string& collection : collections) {
        const auto records = m_data.find(collection);
        changes["collections"][collection] =
            records != m_data.end() && records->is_array() ? *records : Json::array();
    }
    for (const auto& [key, kind] : records) {
        const auto& [collection, id] = key;
        // The collection is already sent whole, so its single puts and removals add nothing.
        if (collections.contains(collection))
            continue;
        const Json* record = kind == Kind::Put ? find(collection, id) : nullptr;
        if (record)
            changes["records"][collection].push_back(*record);
        else
            changes["removed"][collection].push_back(id);
    }
    for (const std::string& key : scalars)
        changes["scalars"][key] = scalar(key);
    return changes;
}

} // namespace brovana::sandbox
