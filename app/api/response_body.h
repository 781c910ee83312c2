#pragma once

#include "core/json.h"

#include <QByteArray>

namespace brovana {

// Decodes an answer's body as its Content-Type says (UTF-8 for application/json without a
// charset; UTF-8, ISO-8859-1 or US-ASCII when named; ISO-8859-1 otherwise) and parses it as
// JSON; an empty text is {}. Malformed bytes or JSON throw ApiException
// messages::invalidResponse.
Json decodeResponseBody(const QByteArray& contentType, const QByteArray& body);

} // namespace brovana
