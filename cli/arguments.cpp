/*
 * Turns the words of a command line into an Invocation and checks it against the command table.
 * One pass from left to right collects the command name and puts the options into a single map.
 * The global options are then moved out of that map, and what is left is compared with what the
 * command declares. The command is looked up only after the pass, so options may stand before or
 * after it.
 */
#include "cli/arguments.h"

#include <algorithm>

namespace brovana::cli {

namespace {

constexpr std::string_view flagPrefix = "--";
constexpr std::string_view dataDirOption = "data-dir";
constexpr std::string_view serverOption = "server";

bool isFlag(std::string_view token) {
    // A bare "--" is no flag, and neither is "-", so both can be given as the value of an option.
    return token.starts_with(flagPrefix) && token.size() > flagPrefix.size();
}

bool declares(const std::vector<std::string_view>& names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

std::optional<std::string> take(std::map<std::string, std::string, std::less<>>& options,
                                std::string_view name) {
    const auto found = options.find(name);
    if (found == options.end())
        return std::nullopt;
    // Moved out before the erase, which destroys the entry.
    std::string value = std::move(found->second);
    options.erase(found);
    return value;
}

// A flag that some command declares as taking no value.
bool isSwitch(std::span<const Command> commands, std::string_view name) {
    // The switches of all commands count, as the command may not be known yet when its flag is
    // met. A name that is a switch for one command therefore takes no value in any other.
    return std::any_of(commands.begin(), commands.end(),
                       [&](const Command& c) { return declares(c.switches, name); });
}

// Whether a command of two words ("printer add") is called so.
bool names(std::span<const Command> commands, const std::string& name) {
    return std::any_of(commands.begin(), commands.end(),
                       [&](const Command& c) { return c.name == name; });
}

} // namespace

std::optional<std::string> Invocation::option(std::string_view name) const {
    const auto found = options.find(name);
    return found == options.end() ? std::nullopt : std::optional<std::string>(found->second);
}

const std::string& Invocation::required(std::string_view name) const {
    const auto found = options.find(name);
    if (found == options.end())
        throw UsageError("Missing --" + std::string(name));
    return found->second;
}

Invocation parseArguments(const std::vector<std::string>& arguments,
                          std::span<const Command> commands) {
    Invocation invocation;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& token = arguments[i];
        if (!isFlag(token)) {
            // The first bare word is taken unchecked. A second is accepted only if both form a
            // known name, as "printer" and "add" do.
            if (invocation.command.empty())
                invocation.command = token;
            else if (names(commands, invocation.command + " " + token))
                invocation.command += " " + token;
            else
                throw UsageError("Unexpected argument: " + token);
            continue;
        }
        const std::string name = token.substr(flagPrefix.size());
        if (isSwitch(commands, name)) {
            if (!invocation.options.emplace(name, std::string()).second)
                throw UsageError("--" + name + " is given more than once");
            continue;
        }
        if (i + 1 >= arguments.size() || isFlag(arguments[i + 1]))
            throw UsageError("Missing value for --" + name);
        // Steps over the value too. emplace keeps an existing entry and reports false, which
        // reveals a repeated option.
        if (!invocation.options.emplace(name, arguments[++i]).second)
            throw UsageError("--" + name + " is given more than once");
    }
    // Must precede the check for undeclared options below, which would otherwise refuse these two.
    invocation.global.dataDir = take(invocation.options, dataDirOption);
    invocation.global.server = take(invocation.options, serverOption);

    if (invocation.command.empty())
        throw UsageError("Missing command");
    const auto command = std::find_if(commands.begin(), commands.end(), [&](const Command& c) {
        return c.name == invocation.command;
    });
    if (command == commands.end())
        throw UsageError("Unknown command: " + invocation.command);
    for (const auto& [name, value] : invocation.options)
        if (!declares(command->requiredOptions, name) &&
            !declares(command->optionalOptions, name) && !declares(command->switches, name))
            throw UsageError("Unknown option for " + invocation.command + ": --" + name);
    // Called only for its exception; an empty value counts as present.
    for (const auto name : command->requiredOptions)
        invocation.required(name);
    return invocation;
}

// Works without the table, so a bare word after a switch is taken for its value: "--password-stdin
// signin" gives "".
std::string commandWord(const std::vector<std::string>& arguments) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!isFlag(arguments[i]))
            return arguments[i];
        if (i + 1 < arguments.size() && !isFlag(arguments[i + 1]))
            ++i;
    }
    return {};
}

} // namespace brovana::cli
