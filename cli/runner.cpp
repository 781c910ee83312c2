/*
 * Takes a command line from its arguments to a printed document and an exit status. The arguments
 * are parsed against the command table, the matching entry is run and awaited, and its result is
 * serialised. Exceptions decide the other outcomes: usage errors write help text to the error
 * stream only, while other standard exceptions also put a JSON document on the output, so a script
 * can read the reason there.
 */
#include "cli/runner.h"

#include "cli/arguments.h"
#include "cli/command_table.h"
#include "core/api_exception.h"
#include "core/json.h"

#include <algorithm>

namespace brovana::cli {

namespace {

constexpr std::string_view program = "brovanactl";
constexpr std::string_view globalUsage = "[--data-dir DIR] [--server URL]";

// Written as it is serialised: a workspace's text is not built whole first.
void printDocument(std::ostream& out, const Json& document) {
    // This serializer lives in the library's internal detail namespace, so an upgrade of
    // nlohmann::json may change it. The replace handler substitutes invalid UTF-8 instead of
    // throwing halfway through the output.
    nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(out), ' ',
                                                  Json::error_handler_t::replace);
    serializer.dump(document, true, false, 2);
    out << '\n';
}

// Picks the narrowest help that fits: the usage line of an exact match, then those of all commands
// that begin with the given word, and otherwise the list of every command.
void printUsage(std::ostream& err, std::string_view message, std::string_view command) {
    err << program << ": " << message << '\n';
    const auto table = commands();
    const auto found = std::find_if(table.begin(), table.end(),
                                    [&](const Command& c) { return c.name == command; });
    if (found != table.end()) {
        err << "usage: " << program << ' ' << globalUsage << ' ' << found->usage << '\n';
        return;
    }
    // A command of two words ("printer add") named by its first.
    bool named = false;
    // The added space makes the match end at a whole word: "printer" finds "printer add" and
    // "printer remove" but not "printers".
    for (const auto& c : table)
        if (!command.empty() && c.name.starts_with(std::string(command) + " ")) {
            err << "usage: " << program << ' ' << globalUsage << ' ' << c.usage << '\n';
            named = true;
        }
    if (named)
        return;
    err << "usage: " << program << ' ' << globalUsage << " COMMAND [--name value ...]\n"
        << "commands:";
    for (const auto& c : table)
        err << ' ' << c.name;
    err << '\n';
}

int printFailure(std::ostream& out, std::ostream& err, const std::string& message,
                 std::optional<int> statusCode, bool connectivityFailure) {
    err << program << ": " << message << '\n';
    printDocument(out, {{"error", message},
                        {"statusCode", statusCode ? Json(*statusCode) : Json()},
                        {"connectivityFailure", connectivityFailure}});
    return exit_codes::failure;
}

} // namespace

QCoro::Task<int> runCli(std::vector<std::string> arguments, std::ostream& out, std::ostream& err) {
    Invocation invocation;
    try {
        // The arguments are passed on without being moved, because the handler below reads the
        // command word from them again.
        invocation = parseArguments(arguments, commands());
    } catch (const UsageError& error) {
        printUsage(err, error.what(), commandWord(arguments));
        co_return exit_codes::usage;
    }
    // The iterator points into this table, so the table has to stay alive in the frame while the
    // command is awaited. The search relies on parseArguments having accepted a name that is in
    // the table.
    const auto table = commands();
    const auto command = std::find_if(
        table.begin(), table.end(), [&](const Command& c) { return c.name == invocation.command; });
    // Printing is inside the try as well, so an exception while writing the result is reported
    // too. The handler for std::exception comes last, since it would otherwise catch more specific
    // types derived from it and lose their status.
    try {
        const Document result = co_await command->run(invocation);
        printDocument(out, *result);
        co_return exit_codes::success;
    } catch (const UsageError& error) {
        printUsage(err, error.what(), invocation.command);
        co_return exit_codes::usage;
    } catch (const ApiException& error) {
        co_return printFailure(out, err, error.message(), error.statusCode(),
                               error.connectivityFailure());
    } catch (const std::exception& error) {
        co_return printFailure(out, err, error.what(), std::nullopt, false);
    }
}

} // namespace brovana::cli
