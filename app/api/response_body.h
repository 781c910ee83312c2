#pragma once

#include "core/json.h"

#include <QByteArray>
#include <string>

namespace brovana {

// Decodes an answer's body as its Content-Type says (UTF-8 for application/json without a
// charset; UTF-8, ISO-8859-1 or US-ASCII when named; ISO-8859-1 otherwise) and parses it as
// JSON; an empty text is {}. Malformed bytes or JSON throw ApiException
// messages::invalidResponse.
Json decodeResponseBody(const QByteArray& contentType, const QByteArray& body);

// The two steps of decodeResponseBody: the body as UTF-8 text, and that text parsed.
std::string decodeResponseText(const QByteArray& contentType, const QByteArray& body);
Json parseResponseText(const std::string& text);

// The answer when it is a JSON object; anything else throws ApiException
// messages::invalidRecord.
Json requireObject(Json answer);

} // namespace brovana
