/*
 * Turns the raw bytes of an HTTP answer into UTF-8 text and then into JSON. The content type
 * selects the charset, decodeResponseText checks or converts the bytes accordingly, and
 * parseResponseText parses the result; decodeResponseBody chains the two. Bytes or text that do
 * not fit end in an ApiException, so callers need not handle the JSON library's own exceptions.
 * requireObject is a separate step for callers that need an object.
 */
#include "api/response_body.h"

#include "api/api_messages.h"
#include "core/api_exception.h"

#include <QByteArrayList>
#include <QString>
#include <algorithm>
#include <array>
#include <string_view>

namespace brovana {
namespace {

enum class Charset { Utf8, Latin1, Ascii };

constexpr QByteArrayView byteOrderMark("\xEF\xBB\xBF");

// Names are kept in lower case because charsetOf lowers the name it looks up.
constexpr std::array<std::pair<std::string_view, Charset>, 22> charsetNames{{
    {"utf-8", Charset::Utf8},
    {"utf8", Charset::Utf8},
    {"iso-8859-1", Charset::Latin1},
    {"iso_8859-1", Charset::Latin1},
    {"iso_8859-1:1987", Charset::Latin1},
    {"iso-ir-100", Charset::Latin1},
    {"latin1", Charset::Latin1},
    {"l1", Charset::Latin1},
    {"ibm819", Charset::Latin1},
    {"cp819", Charset::Latin1},
    {"csisolatin1", Charset::Latin1},
    {"us-ascii", Charset::Ascii},
    {"ascii", Charset::Ascii},
    {"us", Charset::Ascii},
    {"iso-ir-6", Charset::Ascii},
    {"ansi_x3.4-1968", Charset::Ascii},
    {"ansi_x3.4-1986", Charset::Ascii},
    {"iso_646.irv:1991", Charset::Ascii},
    {"iso646-us", Charset::Ascii},
    {"ibm367", Charset::Ascii},
    {"cp367", Charset::Ascii},
    {"csascii", Charset::Ascii},
}};

// The first charset parameter decides: Application/JSON; Charset="UTF-8" is split at the
// semicolon, lowered and stripped of its quotes to utf-8, giving Utf8.
Charset charsetOf(const QByteArray& contentType) {
    const QByteArrayList parts = contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const qsizetype equals = parts[i].indexOf('=');
        if (equals < 0 || parts[i].left(equals).trimmed().toLower() != "charset") {
            continue;
        }
        QByteArray name = parts[i].mid(equals + 1).trimmed().toLower();
        if (name.size() >= 2 && name.startsWith('"') && name.endsWith('"')) {
            name = name.mid(1, name.size() - 2);
        }
        const auto known = std::find_if(charsetNames.begin(), charsetNames.end(), [&](auto& entry) {
            return name == QByteArrayView(entry.first.data(), qsizetype(entry.first.size()));
        });
        // A charset that is named but not listed reads as Latin-1, even for application/json; the
        // media type counts only when no charset is given.
        return known == charsetNames.end() ? Charset::Latin1 : known->second;
    }
    return mediaType == "application/json" ? Charset::Utf8 : Charset::Latin1;
}

} // namespace

std::string decodeResponseText(const QByteArray& contentType, const QByteArray& body) {
    switch (charsetOf(contentType)) {
    case Charset::Utf8: {
        // Valid UTF-8 is already the text, less a leading byte order mark (as a decoder drops
        // it); a workspace runs to megabytes, so it is not converted there and back.
        if (!body.isValidUtf8()) {
            throw ApiException(messages::invalidResponse);
        }
        // Only a view is moved past the three mark bytes; the text is copied once, on return. A
        // body of just the mark becomes empty text.
        const QByteArrayView text = body.startsWith(byteOrderMark)
                                        ? QByteArrayView(body).sliced(byteOrderMark.size())
                                        : QByteArrayView(body);
        return std::string(text.data(), static_cast<std::size_t>(text.size()));
    }
    case Charset::Ascii:
        // Testing the top bit works whether char is signed or not; a byte from 0x80 up is not
        // ASCII.
        if (std::any_of(body.begin(), body.end(), [](char c) { return (c & 0x80) != 0; })) {
            throw ApiException(messages::invalidResponse);
        }
        return body.toStdString();
    case Charset::Latin1:
        break;
    }
    // Latin-1 gives each byte a character, so this branch refuses nothing: byte 0xE9 becomes
    // U+00E9 and leaves as the UTF-8 bytes C3 A9.
    return QString::fromLatin1(body).toStdString();
}

Json decodeResponseBody(const QByteArray& contentType, const QByteArray& body) {
    return parseResponseText(decodeResponseText(contentType, body));
}

Json parseResponseText(const std::string& text) {
    // An empty answer counts as {}, which requireObject accepts. Text of only spaces is not empty
    // and fails in the parser.
    if (text.empty()) {
        return Json::object();
    }
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        throw ApiException(messages::invalidResponse);
    }
}

Json requireObject(Json answer) {
    // Arrays, null and plain values are refused here although they are valid JSON.
    if (!answer.is_object()) {
        throw ApiException(messages::invalidRecord);
    }
    return answer;
}

} // namespace brovana
