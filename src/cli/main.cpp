// reelvane-cli: drives a running Reelvane from a terminal or a script.

#include "cli/api_client.h"
#include "cli/commands.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace reelvane::cli;

// Usage mistakes found here return kUsage before an ApiClient exists; after that the exit code is
// runCommand's own, from its value or from its error.
int main(int argc, char** argv) {
    Arguments args(std::vector<std::string>(argv + 1, argv + argc));
    if (args.flag("--help") || args.flag("-h")) {
        fmt::print("{}", usageText());
        return kDone;
    }
    const bool asJson = args.flag("--json");
    auto url = args.value("--url");
    auto key = args.value("--key");
    const auto command = args.next();
    // A failed url or key means the option itself was bad, while an option that was not given
    // passes as an empty optional. Only the first problem is reported, in the order url, key,
    // command.
    if (!url || !key || !command) {
        const auto& why = !url ? url.error().error.text
                          : !key ? key.error().error.text
                                 : std::string("缺少命令");
        fmt::print(stderr, "reelvane-cli: {}\n{}", why, usageText());
        return kUsage;
    }
    if (*url && !isProgramAddress(**url)) {
        fmt::print(stderr, "reelvane-cli: --url 需要 http:// 或 https:// 开头的地址: {}\n", **url);
        return kUsage;
    }
    Endpoint endpoint{*url ? **url : defaultUrl(), *key ? **key : ""};
    // --key wins over REELVANE_KEY, and an empty --key counts as not given. getenv returns null
    // for an unset variable, which must not be assigned to a string; the key then stays empty and
    // the command still runs.
    if (endpoint.key.empty()) {
        if (const char* env = std::getenv("REELVANE_KEY"))
            endpoint.key = env;
    }
    const ApiClient api(std::move(endpoint));
    Context context{api, args, asJson};
    auto result = runCommand(*command, context);
    if (!result) {
        fmt::print(stderr, "reelvane-cli: {}\n", result.error().error.text);
        if (result.error().code == kUsage)
            fmt::print(stderr, "reelvane-cli --help 查看用法\n");
        return result.error().code;
    }
    return *result;
}
