/*
 * Picks the result and the workspace's revision out of a JSON text while the rest is parsed but
 * not built. The JSON library's event parser drives HeadReader: key() remembers the current member
 * names, open() and close() track the depth, and scalar() and open() store a value when keptAt()
 * finds a place for it. A handler that answers false ends the parse, both once everything needed
 * is known and on a syntax error, so readAcknowledgementHead checks afterwards which it was.
 */
#include "sync/acknowledgement_head.h"

#include "api/api_messages.h"
#include "core/api_exception.h"

#include <vector>

namespace brovana {

namespace {

// Follows the parser's events through the answer, building only the values it keeps. Every
// handler answers whether to read on.
class HeadReader {
public:
    explicit HeadReader(AcknowledgementHead& head)
        : m_head(head) {}

    bool isObject() const { return m_isObject; }
    bool malformed() const { return m_malformed; }

    bool null() { return scalar(nullptr); }
    bool boolean(bool value) { return scalar(value); }
    bool number_integer(Json::number_integer_t value) { return scalar(value); }
    bool number_unsigned(Json::number_unsigned_t value) { return scalar(value); }
    bool number_float(Json::number_float_t value, const std::string&) { return scalar(value); }
    bool string(std::string& value) { return scalar(std::move(value)); }
    bool binary(Json::binary_t& value) { return scalar(Json::binary(std::move(value))); }
    bool start_object(std::size_t) { return open(Json::object()); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    // While a kept value is being built, names belong to it, so m_member and m_workspaceMember
    // keep naming the member that led there.
    bool key(std::string& name) {
        if (!m_building.empty())
            m_key = std::move(name);
        else if (m_depth == 1)
            m_member = std::move(name);
        else if (m_depth == 2 && m_inWorkspace)
            m_workspaceMember = std::move(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const Json::exception&) {
        // The parse also ends with false on success, so this flag is what marks an error.
        m_malformed = true;
        return false;
    }

private:
    // The kept member that a value starting here is, if any.
    Json* keptAt() {
        // Depth 1 is also reached inside a top-level array, hence the m_isObject test.
        if (m_depth == 1 && m_isObject && m_member == "result")
            return &m_head.result;
        if (m_depth == 2 && m_inWorkspace && m_workspaceMember == "revision")
            return &m_head.revision;
        return nullptr;
    }

    bool atWorkspace() const { return m_depth == 1 && m_isObject && m_member == "db"; }

    // Adds a value to the kept value being built; returns where it went.
    Json* add(Json value) {
        // The pointers in m_building stay valid because just the innermost container grows; its
        // parents gain nothing until it is closed.
        Json& parent = *m_building.back();
        if (parent.is_object()) {
            Json& member = parent[m_key];
            member = std::move(value);
            return &member;
        }
        parent.push_back(std::move(value));
        return &parent.back();
    }

    bool scalar(Json value) {
        if (!m_building.empty()) {
            add(std::move(value));
            return true;
        }
        if (Json* kept = keptAt()) {
            *kept = std::move(value);
            return readOnAfter(kept);
        }
        // A `db` that is no container, such as null, holds no revision, so there is nothing more
        // to wait for.
        if (atWorkspace()) {
            m_workspaceRead = true;
            return !allKnown();
        }
        return true;
    }

    bool open(Json container) {
        if (!m_building.empty()) {
            m_building.push_back(add(std::move(container)));
        } else if (m_depth == 0) {
            m_isObject = container.is_object();
        } else if (Json* kept = keptAt()) {
            *kept = std::move(container);
            m_building.push_back(kept);
        } else if (atWorkspace() && container.is_object()) {
            m_head.hasWorkspace = true;
            m_inWorkspace = true;
        }
        ++m_depth;
        return true;
    }

    bool close() {
        // Lowered first, so that at the end of `db` the depth is 1 again and atWorkspace()
        // recognises it.
        --m_depth;
        if (!m_building.empty()) {
            Json* finished = m_building.back();
            m_building.pop_back();
            return m_building.empty() ? readOnAfter(finished) : true;
        }
        if (atWorkspace()) {
            m_inWorkspace = false;
            m_workspaceRead = true;
            return !allKnown();
        }
        return true;
    }

    bool readOnAfter(const Json* kept) {
        (kept == &m_head.result ? m_resultRead : m_revisionRead) = true;
        return !allKnown();
    }

    // With {"result": {}, "db": {"revision": 7, ...}} reading stops right after the 7; without a
    // `result` it goes on to the end of the text.
    bool allKnown() const { return m_resultRead && (m_revisionRead || m_workspaceRead); }

    AcknowledgementHead& m_head;
    int m_depth = 0;
    bool m_isObject = false;
    bool m_malformed = false;
    std::string m_member;
    std::string m_workspaceMember;
    bool m_inWorkspace = false;
    bool m_resultRead = false;
    bool m_revisionRead = false;
    bool m_workspaceRead = false;
    // The kept value being built, innermost container last.
    std::vector<Json*> m_building;
    std::string m_key;
};

} // namespace

AcknowledgementHead readAcknowledgementHead(std::string_view text) {
    AcknowledgementHead head;
    if (text.empty())
        return head;
    HeadReader reader(head);
    Json::sax_parse(text.begin(), text.end(), &reader);
    if (reader.malformed())
        throw ApiException(messages::invalidResponse);
    // Also reached for a lone number or text, which never sets m_isObject.
    if (!reader.isObject())
        throw ApiException(messages::invalidRecord);
    return head;
}

} // namespace brovana
