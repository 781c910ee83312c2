#pragma once

#include <QUrl>
#include <string>
#include <string_view>

namespace brovana {

// True for any https address, and for plain http only to localhost, 127.0.0.1, [::1] and
// 10.0.2.2 (the emulator's host). The port plays no part.
bool isAllowedServerUri(const QUrl& address);

// Trims and checks an address typed or configured for the server and returns its origin:
// lower-case scheme and host, the port unless it is the scheme's default, no trailing "/".
// Throws ApiException (no status, not a connectivity failure) with messages::enterApiUrl or
// messages::useHttps.
std::string validateServerAddress(std::string_view text);

// The built-in server address: the environment variable BROVANA_SERVER when it is set and not
// blank, else the build setting BROVANA_DEFAULT_SERVER. Not validated here; connecting does.
std::string defaultServerAddress();

} // namespace brovana
