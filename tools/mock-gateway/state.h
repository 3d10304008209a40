#pragma once

#include "mock-gateway/job_book.h"
#include "mock-gateway/options.h"

#include <array>
#include <map>
#include <string>

namespace reelvane::mockgateway {

// Everything the answers depend on. Guarded by the gateway's lock.
struct State {
    Options options;
    std::array<Failures, std::size(kChannels)> failures;
    JobBook mJobs;
    JobBook zJobs;
    std::map<std::string, std::string, std::less<>> uploads; // hosted name -> bytes
    std::string baseUrl;                                     // "http://127.0.0.1:<port>"
    // Video addresses carry it once it is above zero; older ones answer 403 (expired links).
    int mediaGeneration = 0;

    Failures& failuresOf(Channel channel) { return failures[std::size_t(channel)]; }
    Finish finish() const { return {options.finishAfterPolls, options.finishAfter}; }

    // Where a finished job's media are served.
    std::string videoUrl(const std::string& jobId) const {
        const char* route = options.largeVideoBytes > 0 ? "/media/large/" : "/media/video/";
        std::string url = baseUrl + route + jobId + ".mp4";
        if (mediaGeneration > 0)
            url += "?g=" + std::to_string(mediaGeneration);
        return url;
    }
    std::string thumbnailUrl(const std::string& jobId) const {
        return baseUrl + "/media/thumb/" + jobId + ".jpg";
    }
};

// A request target split for the channels: the path after the channel's prefix, and the query.
struct Target {
    std::string path;
    std::map<std::string, std::string, std::less<>> query;
};

testutil::HttpReply answerM(State& state, const testutil::HttpRequest& request,
                            const Target& target);
testutil::HttpReply answerZ(State& state, const testutil::HttpRequest& request,
                            const Target& target);
testutil::HttpReply answerImage(State& state, const testutil::HttpRequest& request,
                                const Target& target);
testutil::HttpReply answerMedia(State& state, const testutil::HttpRequest& request,
                                const Target& target);
testutil::HttpReply answerImageHost(State& state, const testutil::HttpRequest& request,
                                    const Target& target);

} // namespace reelvane::mockgateway
