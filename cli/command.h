#pragma once

#include "core/json.h"

#include <QCoro/QCoroTask>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace brovana::cli {

// Options every command accepts; commands that need no server or local data ignore them.
struct GlobalOptions {
    std::optional<std::string> dataDir;
    std::optional<std::string> server;
};

// One parsed command line: the command name, its "--name value" options and the global ones.
struct Invocation {
    std::string command;
    std::map<std::string, std::string, std::less<>> options;
    GlobalOptions global;

    std::optional<std::string> option(std::string_view name) const;
    // An option the command declares as required (the parser has checked it is there).
    const std::string& required(std::string_view name) const;
};

// A wrong command line: the runner prints the message and the command's usage line on standard
// error and exits with status 2. Commands throw it for option values they cannot accept.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one JSON document a command prints on standard output, shared with whoever else holds it:
// a stored workspace is printed where the database keeps it, not copied first.
class Document {
public:
    Document(Json value)
        : m_value(std::make_shared<const Json>(std::move(value))) {}
    Document(std::shared_ptr<const Json> shared)
        : m_value(std::move(shared)) {}
    const Json& operator*() const { return *m_value; }

private:
    std::shared_ptr<const Json> m_value;
};

// A command's result is its document; failures are thrown (ApiException carries a status code
// and the connectivity flag into the error document).
using CommandRun = QCoro::Task<Document> (*)(const Invocation&);

struct Command {
    std::string_view name;
    // The command's part of the usage line: "report --db FILE --id ID [--csv FILE]".
    std::string_view usage;
    std::vector<std::string_view> requiredOptions;
    std::vector<std::string_view> optionalOptions;
    CommandRun run;
    // Flags that take no value ("--password-stdin"); present ones read as "".
    std::vector<std::string_view> switches = {};
};

} // namespace brovana::cli
