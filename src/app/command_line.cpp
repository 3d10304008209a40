/*
 * Turns the arguments into RunOptions in one pass, stopping at the first one it cannot accept, and
 * supplies the usage text. Nothing is applied here; the caller acts on the result.
 */
#include "app/command_line.h"

#include <fmt/format.h>

namespace reelvane::app {

Result<RunOptions> parseCommandLine(std::span<const std::string_view> args) {
    constexpr std::string_view kFolder = "--folder";
    RunOptions options;
    for (auto it = args.begin(); it != args.end(); ++it) {
        const std::string_view arg = *it;
        if (arg == "--demo") {
            options.demo = true;
        } else if (arg == kFolder) {
            // Steps onto the value, which the loop's own increment then passes over. If --folder
            // is repeated, the last one wins.
            if (++it == args.end() || it->empty())
                return fail("--folder 需要一个目录");
            options.folder = std::string(*it);
        } else if (arg.starts_with(kFolder) && arg.size() > kFolder.size() &&
                   arg[kFolder.size()] == '=') {
            // "--folder=/data" leaves "/data". The size test above keeps the index in range, and a
            // name like "--folderx" falls through to the unknown-argument error.
            options.folder = std::string(arg.substr(kFolder.size() + 1));
            if (options.folder.empty())
                return fail("--folder 需要一个目录");
        } else {
            return fail(fmt::format("未知的命令行参数: {}", arg));
        }
    }
    return options;
}

std::string usage(std::string_view program) {
    return fmt::format(
        "用法: {} [--demo] [--folder 目录]\n"
        "  --demo          演示模式：使用内置的模拟网关，无需网关密钥，不改动 config.yaml\n"
        "  --folder 目录   程序目录（配置、数据库、日志和数据文件夹）；默认为可执行文件所在目录，\n"
        "                  不可写时为 $XDG_DATA_HOME/reelvane（默认 ~/.local/share/reelvane）\n",
        program);
}

} // namespace reelvane::app
