#pragma once

#include <QString>
#include <optional>
#include <string>

namespace brovana {

struct SetAsideDatabase;

// What start-up found damaged or out of reach and did about it, in words for the people at the
// terminal.
namespace startup_notice {

// The secure storage could not give a database key; the database stays unencrypted for now.
std::string secureStorage(const std::string& failure);
// The local database was set aside: damaged, or encrypted with a key that could not be had (the
// reason given in keyFailure).
std::string database(const SetAsideDatabase& aside, const std::optional<std::string>& keyFailure);
// The file of changes whose outcome was not known yet was set aside.
std::string pendingChanges(const QString& asidePath);
// A notice when kitchen tickets cannot be written into folder (made when missing).
std::optional<std::string> printFolder(const QString& folder);

} // namespace startup_notice
} // namespace brovana
