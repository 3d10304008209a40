/*
 * Carries out the commands of the tool against the local API. runCommand finds the handler in the
 * table of commands(); a handler takes its options and words from Arguments, calls finish() so
 * that a leftover word stops it before a request goes out, and then talks to the API and prints.
 * New tasks from submit and batch, and the ids given to wait, end up in waitForTasks when they are
 * to be followed. Results go to standard output, while progress and the errors of single tasks go
 * to standard error, so the output can be piped.
 */
#include "cli/commands.h"

#include "cli/batch_csv.h"
#include "cli/json_text.h"
#include "cli/live_updates.h"
#include "cli/table.h"
#include "cli/task_wait.h"
#include "config/file_ops.h"
#include "model/status.h"

#include <boost/json.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <span>
#include <unistd.h>

namespace reelvane::cli {

namespace {

namespace json = boost::json;
using model::TaskStatus;

// How long a wait listens to the live socket alone before it reads its tasks again, in case an
// update was lost on the way.
constexpr auto kQuietFor = std::chrono::seconds(30);

// The name of a task's provider or model as --provider and --model take it; its id when the
// record does not carry it.
std::string nameOf(const json::object& task, std::string_view key) {
    // An object without a usable name falls through to the id too: for "provider" that is the
    // field "providerId".
    if (const auto* v = task.if_contains(key); v && v->is_object()) {
        if (auto name = textOf(v->as_object(), "name"); !name.empty())
            return name;
    }
    return textOf(task, fmt::format("{}Id", key));
}

// Escapes everything but letters, digits and "-._~", so a value stays within its path segment or
// query parameter: "a/b&c" becomes "a%2Fb%26c".
std::string encoded(std::string_view text) {
    return boost::urls::encode(text, boost::urls::unreserved_chars);
}

void printJson(const json::value& v) {
    fmt::print("{}\n", json::serialize(v));
}

Outcome<int> integerOption(Arguments& args, std::string_view name, int fallback) {
    const auto v = TRY(args.value(name));
    if (!v)
        return fallback;
    // std::stoi stops at the first character that is no digit, so the whole word must have been
    // used: "12" gives 12, "12s" is refused. Text without a number and numbers too large for an
    // int throw and end in the same usage failure.
    try {
        std::size_t used = 0;
        const int n = std::stoi(*v, &used);
        if (used == v->size())
            return n;
    } catch (const std::exception&) {
    }
    return failWith(kUsage, fmt::format("{} 需要一个整数: {}", name, *v));
}

// The request fields a submission or a batch takes from the command line. `withPrompt`: the
// prompt is one of them (a batch file brings its own).
Outcome<json::object> requestFields(Arguments& args, bool withPrompt) {
    json::object request;
    const std::pair<std::string_view, std::string_view> texts[] = {
        {"--provider", "provider"},
        {"--model", "model"},
        {"--prompt", "prompt"},
        {"--aspect-ratio", "aspectRatio"},
        {"--style", "style"},
        {"--image-size", "imageSize"},
        {"--actor-video-url", "actorVideoUrl"},
        {"--actor-video-timestamp", "actorVideoTimestamp"},
    };
    for (const auto& [option, field] : texts) {
        // Left unclaimed for a batch, --prompt is then reported by finish() as an unknown
        // argument.
        if (!withPrompt && field == "prompt")
            continue;
        if (const auto v = TRY(args.value(option)))
            request[field] = *v;
    }
    // 0 stands for no duration, so "--duration 0" leaves the field out just as omitting the option
    // does.
    if (const int duration = TRY(integerOption(args, "--duration", 0)); duration != 0)
        request["duration"] = duration;
    const auto images = TRY(args.values("--image-url"));
    if (!images.empty()) {
        json::array urls;
        for (auto& url : images)
            urls.emplace_back(url);
        request["imageUrls"] = std::move(urls);
    }
    for (std::string_view flag : {"watermark", "thumbnail", "private", "storyboard"}) {
        if (args.flag(fmt::format("--{}", flag)))
            request[flag] = true;
    }
    if (!request.contains("provider") || !request.contains("model"))
        return failWith(kUsage, "需要 --provider 和 --model");
    if (withPrompt && textOf(request, "prompt").empty())
        return failWith(kUsage, "需要 --prompt");
    return request;
}

// One line per submission of an answer ({"results":[{"success","taskId"|"error"|"errors"}]});
// the ids of the accepted ones.
std::vector<std::string> acceptedIds(const json::value& answer, bool print) {
    std::vector<std::string> ids;
    const auto* results = answer.is_object() ? answer.as_object().if_contains("results") : nullptr;
    if (!results || !results->is_array())
        return ids;
    // Counts each entry from 1, including accepted ones and those that are no object, so the
    // number in an error message is the place in the answer's list.
    std::size_t row = 0;
    for (const auto& r : results->as_array()) {
        ++row;
        if (!r.is_object())
            continue;
        const auto& o = r.as_object();
        const auto* ok = o.if_contains("success");
        if (ok && ok->is_bool() && ok->as_bool()) {
            ids.push_back(textOf(o, "taskId"));
            if (print)
                fmt::print("{}\n", ids.back());
        } else {
            // A single "error" wins; only without it are the "errors" joined, so ["a", "b"] reads
            // "a; b".
            std::string error = textOf(o, "error");
            if (const auto* errors = o.if_contains("errors");
                error.empty() && errors && errors->is_array()) {
                for (const auto& e : errors->as_array())
                    error += (error.empty() ? "" : "; ") +
                             std::string(e.is_string() ? e.as_string() : "");
            }
            fmt::print(stderr, "第 {} 个任务未提交: {}\n", row, error);
        }
    }
    return ids;
}

// The status line of a task being waited for.
std::string progressLine(const json::object& task) {
    // Also serves to spot a change: task t1 with status S reads "t1  S" at progress 0 and "t1  S
    // 40%" at 40, and a field that does not show up here never causes a new line of output.
    std::string line = fmt::format("{}  {}", textOf(task, "id"), textOf(task, "status"));
    if (const auto progress = textOf(task, "progress"); !progress.empty() && progress != "0")
        line += fmt::format("  {}%", progress);
    if (const auto download = textOf(task, "downloadStatus");
        textOf(task, "status") == TaskStatus::Completed && !download.empty())
        line += fmt::format("  下载 {}", download);
    return line;
}

// Follows `ids` until each has ended (and, with `download`, its file has been fetched by the
// program), with one progress line per change on standard error. kDone when all completed.
Outcome<ExitCode> waitForTasks(const ApiClient& api, const std::vector<std::string>& ids,
                               const std::string& downloadDir, bool asJson) {
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    // Opened before the tasks are first read, so that no update falls between the two.
    LiveUpdates live(api.endpoint(), kQuietFor);
    // The result is not needed: without a connection live.next() tries again itself and pauses, so
    // the wait goes on by reading the tasks.
    live.connect();
    const TaskFeed feed{
        .read = [&](const std::string& id) -> Outcome<json::object> {
            return TRY(api.get("/api/tasks/" + encoded(id))).as_object();
        },
        .next = [&] { return live.next(); },
    };
    std::map<std::string, std::string> shown;
    auto ended =
        TRY(followTasks(ids, !downloadDir.empty(), feed, [&](const json::object& task, bool last) {
            const auto id = textOf(task, "id");
            const std::string line = progressLine(task);
            // A new id starts out as an empty string, which no progress line equals, so its first
            // state is shown.
            if (shown[id] != line) {
                // A terminal sees one line rewritten in place; a log file one line per change.
                if (terminal)
                    fmt::print(stderr, "\r\033[K{}", line);
                else
                    fmt::print(stderr, "{}\n", line);
                shown[id] = line;
            }
            if (last && terminal)
                fmt::print(stderr, "\n");
        }));

    // One task that did not complete or could not be copied turns the code to kFailed for all;
    // later successes do not turn it back.
    ExitCode code = kDone;
    json::array all;
    for (const auto& id : ids) {
        const auto& task = ended[id];
        const auto status = textOf(task, "status");
        if (status != TaskStatus::Completed) {
            code = kFailed;
            fmt::print(stderr, "{}: {} {}\n", id, status, textOf(task, "errorMessage"));
        } else if (!downloadDir.empty()) {
            // The copy needs the program's own download, not just a completed task, because it is
            // read from the program's /videos/ and not from the provider.
            const auto local = textOf(task, "localVideoPath");
            if (local.empty() || textOf(task, "downloadStatus") != "completed") {
                fmt::print(stderr, "{}: 程序没有下载到文件，无法复制\n", id);
                code = kFailed;
            } else {
                // Only the file name of the program's path is used: "/data/x/a.mp4" is fetched as
                // /videos/a.mp4 and stored as a.mp4 in downloadDir.
                const auto name = std::filesystem::path(local).filename().string();
                const auto target = std::filesystem::path(downloadDir) / name;
                // A failed copy ends the command here: the tasks after it are not looked at and no
                // JSON is printed.
                TRY(api.download("/videos/" + encoded(name), target));
                if (!asJson)
                    fmt::print("{}\n", target.string());
            }
        }
        all.emplace_back(task);
    }
    // One id prints the task itself, several print an array in the order of `ids`.
    if (asJson)
        printJson(ids.size() == 1 ? all.front() : json::value(all));
    return code;
}

// Gives an empty string when there is nothing to download, which the callers test for. The folder
// is made here, before a request is sent, so a path that cannot be created fails early as a usage
// error.
Outcome<std::string> downloadFolder(Arguments& args) {
    const auto dir = TRY(args.value("--download"));
    if (!dir)
        return std::string();
    if (auto made = config::mkdirAll(*dir, 0755); !made)
        return failWith(kUsage, fmt::format("--download: {}", made.error().text));
    return *dir;
}

// How new tasks are sent and followed: --queue, --wait, --download (which waits too).
struct SendOptions {
    bool queue = false;
    bool wait = false;
    std::string downloadDir;
};

Outcome<SendOptions> sendOptions(Arguments& args) {
    SendOptions options{.queue = args.flag("--queue"), .wait = args.flag("--wait")};
    options.downloadDir = TRY(downloadFolder(args));
    // A folder alone is enough to wait: the files can only be copied once the tasks have ended.
    options.wait = options.wait || !options.downloadDir.empty();
    return options;
}

// The query of the options in `params` (option, parameter), each present one URL-encoded.
Outcome<std::string>
queryOf(Arguments& args, std::span<const std::pair<std::string_view, std::string_view>> params) {
    std::string query;
    for (const auto& [option, param] : params) {
        // With list's filters, status S and search text "a b" give "?status=S&q=a%20b"; the order
        // is that of `params`, not of the command line.
        if (const auto v = TRY(args.value(option)))
            query += fmt::format("{}{}={}", query.empty() ? "?" : "&", param, encoded(*v));
    }
    return query;
}

// Sends the requests as a batch or to the queue, then waits when asked. `requests` is a list.
Outcome<ExitCode> sendRequests(Context& c, json::array requests, const SendOptions& send) {
    const std::size_t count = requests.size();
    const json::value answer = TRY(c.api.post(send.queue ? "/api/queue" : "/api/tasks/batch",
                                              json::value(std::move(requests))));
    // The ids are printed only if they are the command's result: with --wait the tasks are
    // reported at the end, and with --json alone the answer is printed whole.
    const auto ids = acceptedIds(answer, !c.json && !send.wait);
    if (c.json && !send.wait)
        printJson(answer);
    if (ids.empty())
        return kFailed;
    // Partial acceptance counts as a failure: with 2 of 3 requests accepted, the result is kFailed
    // even if both tasks complete.
    const ExitCode sent = ids.size() == count ? kDone : kFailed;
    if (!send.wait)
        return sent;
    return TRY(waitForTasks(c.api, ids, send.downloadDir, c.json)) == kDone ? sent : kFailed;
}

Outcome<ExitCode> submit(Context& c) {
    const SendOptions send = TRY(sendOptions(c.args));
    auto request = TRY(requestFields(c.args, true));
    TRY(c.args.finish());
    if (send.queue)
        return sendRequests(c, json::array{request}, send);

    const json::value answer = TRY(c.api.post("/api/tasks/submit", request));
    const auto& o = answer.as_object();
    const auto* ok = o.if_contains("success");
    // A missing "success" or one that is no boolean is treated as a refusal.
    if (!ok || !ok->is_bool() || !ok->as_bool()) {
        if (c.json)
            printJson(answer);
        return failWith(kFailed, fmt::format("提交失败: {}", textOf(o, "error")));
    }
    const auto id = textOf(o, "taskId");
    if (!send.wait) {
        if (c.json)
            printJson(answer);
        else
            fmt::print("{}\n", id);
        return kDone;
    }
    return waitForTasks(c.api, {id}, send.downloadDir, c.json);
}

Outcome<ExitCode> batch(Context& c) {
    auto send = TRY(sendOptions(c.args));
    auto defaults = TRY(requestFields(c.args, false));
    const auto file = c.args.next();
    if (!file)
        return failWith(kUsage, "batch 需要一个 CSV 文件");
    TRY(c.args.finish());
    auto text = config::readWholeFile(*file);
    if (!text)
        return failWith(kUsage, text.error().error.text);
    auto records = readBatchCsv(*text);
    if (!records)
        return failWith(kUsage, fmt::format("{}: {}", *file, records.error().text));

    json::array requests;
    for (auto& record : *records) {
        // The command line gives the defaults, and a filled cell of the row replaces them.
        json::object request = defaults;
        request["prompt"] = record["prompt"];
        if (const auto& d = record["duration"]; !d.empty()) {
            try {
                // Read more loosely than --duration: "8s" gives 8, while "abc" and "0" keep the
                // default.
                if (const int n = std::stoi(d); n != 0)
                    request["duration"] = n;
            } catch (const std::exception&) {
            }
        }
        if (const auto& a = record["aspectRatio"]; !a.empty())
            request["aspectRatio"] = a;
        // Replaces all the --image-url values for this row and does not add to them.
        if (const auto& u = record["imageUrl"]; !u.empty())
            request["imageUrls"] = json::array{json::value(u)};
        if (const auto& s = record["style"]; !s.empty())
            request["style"] = s;
        requests.emplace_back(std::move(request));
    }
    return sendRequests(c, std::move(requests), send);
}

Outcome<ExitCode> list(Context& c) {
    const std::pair<std::string_view, std::string_view> filters[] = {{"--status", "status"},
                                                                     {"--provider", "provider"},
                                                                     {"--search", "q"},
                                                                     {"--limit", "limit"},
                                                                     {"--offset", "offset"}};
    const auto query = TRY(queryOf(c.args, filters));
    TRY(c.args.finish());
    const json::value answer = TRY(c.api.get("/api/tasks" + query));
    if (c.json) {
        printJson(answer);
        return kDone;
    }
    Table table({"ID", "状态", "进度", "渠道", "模型", "创建时间", "提示词"});
    const auto* items = answer.as_object().if_contains("items");
    if (items && items->is_array()) {
        for (const auto& item : items->as_array()) {
            const auto& t = item.as_object();
            table.add({textOf(t, "id"), textOf(t, "status"), textOf(t, "progress") + "%",
                       nameOf(t, "provider"), nameOf(t, "model"), textOf(t, "createdAt"),
                       textOf(t, "prompt")});
        }
    }
    fmt::print("{}", table.render());
    // The total comes from the answer and may differ from the number of rows above.
    fmt::print("共 {} 个任务\n", textOf(answer.as_object(), "total"));
    return kDone;
}

Outcome<ExitCode> show(Context& c) {
    const auto id = c.args.next();
    if (!id)
        return failWith(kUsage, "show 需要一个任务 ID");
    TRY(c.args.finish());
    const json::value task = TRY(c.api.get("/api/tasks/" + encoded(*id)));
    if (c.json) {
        printJson(task);
        return kDone;
    }
    Table table({"字段", "值"});
    for (const auto& [key, value] : task.as_object()) {
        // Kept out of the table only, as --json prints the task whole. For the two ids, nameOf
        // shows them when there is no name.
        if (key == "logs" || key == "apiKey" || key == "providerId" || key == "modelId")
            continue;
        if (key == "provider" || key == "model") {
            table.add({std::string(key), nameOf(task.as_object(), key)});
            continue;
        }
        table.add({std::string(key),
                   value.is_string() ? std::string(value.as_string()) : json::serialize(value)});
    }
    fmt::print("{}", table.render(100));
    return kDone;
}

Outcome<ExitCode> wait(Context& c) {
    auto dir = TRY(downloadFolder(c.args));
    const auto ids = c.args.rest();
    if (ids.empty())
        return failWith(kUsage, "wait 需要至少一个任务 ID");
    TRY(c.args.finish());
    return waitForTasks(c.api, ids, dir, c.json);
}

// cancel and retry: a POST to /api/tasks/<id>/<action> for each id.
Outcome<ExitCode> taskAction(Context& c, std::string_view action) {
    const auto ids = c.args.rest();
    if (ids.empty())
        return failWith(kUsage, fmt::format("{} 需要至少一个任务 ID", action));
    TRY(c.args.finish());
    ExitCode code = kDone;
    for (const auto& id : ids) {
        // Each id is a request of its own, so those done before a failure stay done. A refused id
        // is reported and the rest go on; an unreachable program ends the command at once.
        auto answer =
            c.api.post(fmt::format("/api/tasks/{}/{}", encoded(id), action), json::object{});
        if (!answer) {
            if (answer.error().code == kUnreachable)
                return std::unexpected(answer.error());
            fmt::print(stderr, "{}: {}\n", id, answer.error().error.text);
            code = kFailed;
            continue;
        }
        // One JSON document per id, each on its own line, and not an array.
        if (c.json)
            printJson(*answer);
        else
            fmt::print("{}  {}\n", id, action == "cancel" ? "已取消" : "已重试");
    }
    return code;
}

Outcome<ExitCode> queue(Context& c) {
    // The action is taken before --provider, so it must also stand before it: in "queue --provider
    // P pause" the first word without dashes is P.
    const auto action = c.args.next();
    if (!action || (*action != "pause" && *action != "resume" && *action != "status"))
        return failWith(kUsage, "queue 需要 pause、resume 或 status");
    const auto provider = TRY(c.args.value("--provider"));
    TRY(c.args.finish());
    // pause and resume go on to read the queue as well, so the state printed is read after the
    // change was accepted. Without --provider the body is an empty object.
    if (*action != "status") {
        json::object body;
        if (provider)
            body["provider"] = *provider;
        TRY(c.api.post("/api/queue/" + *action, body));
    }
    const json::value state = TRY(c.api.get("/api/queue"));
    if (c.json) {
        printJson(state);
        return kDone;
    }
    const auto& o = state.as_object();
    Table table({"暂停", "暂停的渠道", "排队中", "发送中", "预计剩余（秒）"});
    table.add({textOf(o, "paused"), textOf(o, "pausedProviders"), textOf(o, "queued"),
               textOf(o, "sending"), textOf(o, "etaSeconds")});
    fmt::print("{}", table.render());
    return kDone;
}

Outcome<ExitCode> exportReport(Context& c) {
    const std::pair<std::string_view, std::string_view> filters[] = {
        {"--status", "status"}, {"--search", "q"}, {"--ids", "ids"}};
    const auto query = TRY(queryOf(c.args, filters));
    const auto output = TRY(c.args.value("--output"));
    TRY(c.args.finish());
    // Fetched before the output file is opened, so a failed request leaves an existing file as it
    // was.
    auto csv = TRY(c.api.getText("/api/tasks/export.csv" + query));
    if (!output) {
        // Written by length with no newline added, so a redirected report has the same bytes as
        // one saved with --output.
        std::fwrite(csv.data(), 1, csv.size(), stdout);
        return kDone;
    }
    std::ofstream file(*output, std::ios::binary | std::ios::trunc);
    // Flushed here because buffered data may only fail to be written at this point, before success
    // is reported.
    if (!(file << csv) || !file.flush())
        return failWith(kFailed, fmt::format("无法写入 {}", *output));
    fmt::print("{}\n", *output);
    return kDone;
}

// Built on the first call and kept until the program ends, so the reference stays valid. A new
// command needs an entry here and a line in usageText().
const std::map<std::string, std::function<Outcome<ExitCode>(Context&)>, std::less<>>& commands() {
    static const std::map<std::string, std::function<Outcome<ExitCode>(Context&)>, std::less<>> all{
        {"submit", submit},
        {"batch", batch},
        {"list", list},
        {"show", show},
        {"wait", wait},
        {"cancel", [](Context& c) { return taskAction(c, "cancel"); }},
        {"retry", [](Context& c) { return taskAction(c, "retry"); }},
        {"queue", queue},
        {"export", exportReport},
    };
    return all;
}

} // namespace

Outcome<ExitCode> runCommand(const std::string& name, Context& context) {
    const auto found = commands().find(name);
    if (found == commands().end())
        return failWith(kUsage, fmt::format("未知的命令: {}", name));
    return found->second(context);
}

std::string usageText() {
    // A raw string, kept as it stands, line breaks and indents included. Its option names and exit
    // codes are repeated by hand, so they have to be changed together with the handlers and
    // ExitCode.
    return R"(用法: reelvane-cli [--url 地址] [--key 密钥] [--json] <命令> [参数]

命令:
  submit --provider P --model M --prompt 文本 [--duration N] [--aspect-ratio R]
         [--image-url URL]... [--style S] [--image-size S] [--watermark] [--thumbnail]
         [--private] [--storyboard] [--queue] [--wait] [--download 目录]
  batch 文件.csv --provider P --model M [同 submit 的默认字段] [--queue] [--wait] [--download 目录]
  list [--status S] [--provider P] [--search 文本] [--limit N] [--offset N]
  show ID
  wait ID... [--download 目录]
  cancel ID...
  retry ID...
  queue pause|resume [--provider P]
  queue status
  export [--status S] [--search 文本] [--ids a,b] [--output 文件]

--url 默认取程序目录中 config.yaml 的 server_port（http://localhost:8080）；
访问密钥取自 --key 或环境变量 REELVANE_KEY。
退出码: 0 完成，1 任务失败或请求被拒绝，2 用法错误，3 无法连接程序。
)";
}

} // namespace reelvane::cli
