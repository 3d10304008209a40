/*
 * Turns the program's arguments into a CommandLine and produces the two texts that go with it, the
 * help and the settings to paste. The parser walks the arguments once, writing plain options
 * straight into the result and passing each --fail value on to be split into channel, switch and
 * value. Failures are gathered per channel, ready to be set on a gateway one channel at a time.
 * The first bad argument ends the parse with a message that names it, and nothing of the partial
 * result is returned.
 */
#include "mock-gateway/command_line.h"

#include <algorithm>
#include <charconv>
#include <fmt/format.h>

namespace reelvane::mockgateway {
namespace {

// Accepts the text only if all of it is a number that fits T and is not negative. For "5s"
// from_chars stops at the s, so end falls short of the end of the text and the value is refused;
// for an int, "99999999999" fails through ec. Empty text fails too, which is how a switch that
// needs a number but was given none is caught.
template <class T> Result<T> number(std::string_view flag, std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < T{})
        return fail(fmt::format("{}: not a number: \"{}\"", flag, text));
    return value;
}

Result<Steps> steps(std::string_view text) {
    if (text == "submit")
        return Steps::Submit;
    if (text == "query")
        return Steps::Query;
    // Empty text counts as both because STEP is optional: "m:invalid-json" arrives here with no
    // value.
    if (text == "both" || text.empty())
        return Steps::Both;
    return fail(fmt::format("--fail: expected submit, query or both, not \"{}\"", text));
}

// One "SWITCH[=VALUE]" applied to `f`.
Status applySwitch(Failures& f, std::string_view name, std::string_view value) {
    // Shared by the switches that take a whole number. The target is written only after the text
    // has parsed, so a refused value leaves the earlier one in place. The switch name goes into
    // the message, as in "--fail reject: not a number".
    const auto setInt = [&](int& target) -> Status {
        auto n = number<int>("--fail " + std::string(name), value);
        if (!n)
            return std::unexpected(n.error());
        target = *n;
        return {};
    };
    if (name == "reject")
        return setInt(f.rejectStatus);
    if (name == "server-errors")
        return setInt(f.serverErrors);
    if (name == "server-error-status")
        return setInt(f.serverErrorStatus);
    // Both switches take a STEP, so they share the parsing and differ only in the field that
    // receives it.
    if (name == "invalid-json" || name == "wrong-types") {
        auto s = steps(value);
        if (!s)
            return std::unexpected(s.error());
        (name == "invalid-json" ? f.invalidJson : f.wrongTypes) = *s;
        return {};
    }
    if (name == "job-fails") {
        f.jobFails = true;
        return {};
    }
    // Any text is taken as it is, including none; an empty reason stands for the default, "STOP".
    if (name == "finish-reason") {
        f.finishReason = std::string(value);
        return {};
    }
    // The byte counts are optional fields, so 0 is a real setting, different from leaving the
    // switch off.
    if (name == "stall-after-bytes") {
        auto n = number<std::uint64_t>("--fail stall-after-bytes", value);
        if (!n)
            return std::unexpected(n.error());
        f.stallAfterBytes = *n;
        return {};
    }
    if (name == "drop-once-after-bytes") {
        auto n = number<std::uint64_t>("--fail drop-once-after-bytes", value);
        if (!n)
            return std::unexpected(n.error());
        f.dropOnceAfterBytes = *n;
        return {};
    }
    if (name == "expire-once") {
        f.expireOnce = true;
        return {};
    }
    // The fields are durations, which setInt cannot write to, so the number goes through a local
    // int first. On an error neither delay is touched.
    if (name == "delay-ms" || name == "submit-delay-ms") {
        int ms = 0;
        if (auto s = setInt(ms); !s)
            return s;
        (name == "delay-ms" ? f.delay : f.submitDelay) = std::chrono::milliseconds(ms);
        return {};
    }
    return fail(fmt::format("--fail: unknown switch \"{}\"", name));
}

// "CHANNEL:SWITCH[=VALUE]" added to the failures of its channel.
Status addFailure(CommandLine& cl, std::string_view text) {
    // Only the first colon separates, and likewise only the first equals sign below, so a value
    // may contain either character. For "m:server-errors=3" the colon is at 1, the rest is
    // "server-errors=3", its equals sign is at 13, and the name and value come out as
    // "server-errors" and "3".
    const auto colon = text.find(':');
    const auto channel = channelFromName(text.substr(0, colon));
    if (colon == std::string_view::npos || !channel)
        return fail(fmt::format("--fail: expected CHANNEL:SWITCH[=VALUE], not \"{}\"", text));
    std::string_view rest = text.substr(colon + 1);
    const auto eq = rest.find('=');
    // Without an equals sign eq is npos, and substr then takes the whole rest as the name.
    const std::string_view name = rest.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : rest.substr(eq + 1);

    // A channel has at most one entry, so repeated --fail options for it add up: "m:reject=400"
    // and "m:delay-ms=50" end in the same Failures. This matters because setting a channel's
    // failures on the gateway replaces the whole set. The iterator is taken anew from insert,
    // since growing the vector may invalidate the old one.
    auto it = std::ranges::find(cl.failures, *channel, &std::pair<Channel, Failures>::first);
    if (it == cl.failures.end())
        it = cl.failures.insert(cl.failures.end(), {*channel, Failures{}});
    return applySwitch(it->second, name, value);
}

} // namespace

Result<CommandLine> parseCommandLine(std::span<const std::string_view> args) {
    CommandLine cl;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view flag = args[i];
        // Flags without a value must be dealt with before the check for a following argument, or
        // they would fail in last place. Parsing goes on after --help, so a later mistake is still
        // reported instead of the help.
        if (flag == "--help" || flag == "-h") {
            cl.help = true;
            continue;
        }
        if (flag == "--quiet") {
            cl.quiet = true;
            continue;
        }
        if (i + 1 >= args.size())
            return fail(fmt::format("{}: missing value (see --help)", flag));
        // Steps past the value so that the loop does not read it as a flag. Whatever comes next is
        // taken, even if it begins with dashes. A plain option given twice keeps its last value.
        const std::string_view value = args[++i];
        Status status;
        if (flag == "--m-key") {
            cl.options.mKey = std::string(value);
        } else if (flag == "--z-key") {
            cl.options.zKey = std::string(value);
        } else if (flag == "--failure-message") {
            cl.options.failureMessage = std::string(value);
        } else if (flag == "--finish-after-polls") {
            auto n = number<int>(flag, value);
            if (!n)
                return std::unexpected(n.error());
            cl.options.finishAfterPolls = *n;
        } else if (flag == "--finish-after-seconds") {
            auto n = number<double>(flag, value);
            if (!n)
                return std::unexpected(n.error());
            // Fractions of a second are allowed and anything below a millisecond is cut off: 1.5
            // becomes 1500 ms, 0.0004 becomes 0.
            cl.options.finishAfter = std::chrono::milliseconds(std::int64_t(*n * 1000));
        } else if (flag == "--large-video-bytes") {
            auto n = number<std::uint64_t>(flag, value);
            if (!n)
                return std::unexpected(n.error());
            cl.options.largeVideoBytes = *n;
        } else if (flag == "--fail") {
            status = addFailure(cl, value);
        } else {
            return fail(fmt::format("unknown option \"{}\" (see --help)", flag));
        }
        if (!status)
            return std::unexpected(status.error());
    }
    return cl;
}

// The defaults are written out here as text and not read from Options or Failures, and the switch
// names repeat those in applySwitch, so a change there has to be made here as well.
std::string usage() {
    return R"(Usage: mock-gateway [options]

Serves the M- and Z-channel gateways, the media host and the image host on 127.0.0.1 at a free
port, prints the settings that point the program at it, and runs until interrupted.

Options:
  --m-key KEY                 key expected by the M channel (default mock-m-key)
  --z-key KEY                 key expected by the Z channel (default mock-z-key)
  --finish-after-polls N      a video job completes on its Nth query (default 2)
  --finish-after-seconds S    ...and not before S seconds after submission (default 0)
  --large-video-bytes N       finished jobs point at a generated video of N bytes
  --failure-message TEXT      the error text of jobs that fail
  --fail CHANNEL:SWITCH[=V]   switch a failure on; repeatable
  --quiet                     no request log on standard error
  --help

Channels: m, z, image, media, imagehost. Switches:
  reject=STATUS               submissions (media: every request) answer STATUS, e.g. 400 or 403
  server-errors=N             the next N requests answer a server error, then all is well
  server-error-status=STATUS  the status of those (default 503)
  invalid-json[=STEP]         an HTML page with status 200; STEP is submit, query or both
  wrong-types[=STEP]          JSON members of the wrong type
  job-fails                   jobs end as failed (image: an error object; imagehost: no url)
  finish-reason=REASON        image: the candidate's finishReason
  stall-after-bytes=N         media: send N bytes of the body, then stay silent
  drop-once-after-bytes=N     media: the next video answer closes after N body bytes
  expire-once                 media: the next video request answers 403 and the addresses
                              handed out so far expire; the next job query gives a fresh one
  delay-ms=N                  every answer of the channel waits N milliseconds
  submit-delay-ms=N           answers to submissions (POST) wait N milliseconds
)";
}

// The paths are appended directly, so baseUrl must not end in a slash. They have to agree with the
// prefixes the gateway routes by: /m, /z and /imagehost.
std::string configSnippet(std::string_view baseUrl, const Options& options) {
    return fmt::format("m_key: {1}\n"
                       "z_key: {2}\n"
                       "m_base_url: {0}/m\n"
                       "z_base_url: {0}/z\n"
                       "image_hosting:\n"
                       "    enabled: true\n"
                       "    url: {0}/imagehost/upload\n",
                       baseUrl, options.mKey, options.zKey);
}

} // namespace reelvane::mockgateway
