#pragma once

#include <QCoro/QCoroTask>
#include <ostream>
#include <string>
#include <vector>

namespace brovana::cli {

namespace exit_codes {
inline constexpr int success = 0;
inline constexpr int usage = 2;
inline constexpr int failure = 3;
} // namespace exit_codes

// Runs one brovanactl command line (without the program name). Success prints the command's
// JSON document on `out`. A usage error prints the message and a usage line on `err` (status 2).
// A failure prints its message on `err` and {"error", "statusCode", "connectivityFailure"} on
// `out` (status 3).
QCoro::Task<int> runCli(std::vector<std::string> arguments, std::ostream& out, std::ostream& err);

} // namespace brovana::cli
