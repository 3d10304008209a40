#pragma once

#include "cli/exit_codes.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::cli {

// The words of a command line, taken apart as a command asks for them: options ("--name value",
// "--name=value" or a bare "--flag") first, then what is left is positional. Whatever no one took
// is a usage error.
class Arguments {
public:
    explicit Arguments(std::vector<std::string> words);

    // A bare flag; true when it was given.
    bool flag(std::string_view name);
    // An option's value; none when the option is absent, a usage failure when it lacks a value.
    Outcome<std::optional<std::string>> value(std::string_view name);
    // Every value of an option that may repeat.
    Outcome<std::vector<std::string>> values(std::string_view name);
    // The first positional word, taken; none when there is none left.
    std::optional<std::string> next();
    // The positional words left, taken.
    std::vector<std::string> rest();
    // A usage failure naming the first word nobody took; success when all were taken.
    Outcome<void> finish() const;

private:
    std::vector<std::optional<std::string>> words_;
};

} // namespace reelvane::cli
