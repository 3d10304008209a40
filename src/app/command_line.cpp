/*
 * Turns the program's arguments into run options and builds the usage text.
 */
#include "app/command_line.h"

#include <fmt/format.h>

namespace reelvane::app {

Result<RunOptions> parseCommandLine(std::span<const std::string_view> args) {
    RunOptions options;
    // Repeating --demo changes nothing; the first unknown argument ends the loop, and options
    // already set are dropped with it.
    for (const auto arg : args) {
        if (arg == "--demo")
            options.demo = true;
        else
            return fail(fmt::format("未知的命令行参数: {}", arg));
    }
    return options;
}

std::string usage(std::string_view program) {
    return fmt::format("用法: {} [--demo]\n"
                       "  --demo  演示模式：使用内置的模拟网关，无需网关密钥，不改动 config.yaml\n",
                       program);
}

} // namespace reelvane::app
