/*
 * Routes each request to the answer function of its channel and keeps the shared State behind one
 * mutex. A request passes through target parsing, the channel's answer, the added delays and
 * finally the onAnswer callback. The setters take the same lock, so a change falls between two
 * answers and never into the middle of one.
 */
#include "mock-gateway/gateway.h"

#include "mock-gateway/answers.h"
#include "mock-gateway/state.h"

#include <boost/url/parse.hpp>

namespace reelvane::mockgateway {

using testutil::HttpReply;
using testutil::HttpRequest;

namespace {

std::string_view prefixOf(Channel channel) {
    switch (channel) {
    case Channel::M:
        return "/m";
    case Channel::Z:
    // Image shares the prefix of Z, so its paths still begin with /v1beta after the cut.
    case Channel::Image:
        return "/z";
    case Channel::Media:
        return "/media";
    case Channel::ImageHost:
        return "/imagehost";
    }
    return {};
}

HttpReply answer(State& state, Channel channel, const HttpRequest& request, const Target& target) {
    switch (channel) {
    case Channel::M:
        return answerM(state, request, target);
    case Channel::Z:
        return answerZ(state, request, target);
    case Channel::Image:
        return answerImage(state, request, target);
    case Channel::Media:
        return answerMedia(state, request, target);
    case Channel::ImageHost:
        return answerImageHost(state, request, target);
    }
    return notFound();
}

} // namespace

Gateway::Gateway(Options options) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
}

// Defined here because deleting State needs its full type, which the header only declares.
Gateway::~Gateway() = default;

void Gateway::setBaseUrl(std::string baseUrl) {
    std::lock_guard lock(mutex_);
    state_->baseUrl = std::move(baseUrl);
}

HttpReply Gateway::handle(const HttpRequest& request) {
    const auto url = boost::urls::parse_origin_form(request.target);
    const auto channel = url ? channelOf(request.target) : std::nullopt;
    Target target;
    if (channel) {
        // "/media/video/a.mp4?g=2" becomes the path "/video/a.mp4" and the query g = 2. Of a
        // repeated parameter the last value stays.
        target.path = std::string(url->path()).substr(prefixOf(*channel).size());
        for (const auto& param : url->params())
            target.query.insert_or_assign(param.key, param.value);
    }

    HttpReply reply = notFound();
    decltype(Options::onAnswer) onAnswer;
    {
        std::lock_guard lock(mutex_);
        if (channel) {
            reply = answer(*state_, *channel, request, target);
            const auto& failures = state_->failuresOf(*channel);
            // Nothing sleeps under the lock; the delay is only noted in the reply. The longest one
            // counts, not the sum: with delay 200 and submitDelay 500, a POST gets at least 500
            // and a GET at least 200.
            reply.delay = std::max(reply.delay, failures.delay);
            if (request.method == "POST")
                reply.delay = std::max(reply.delay, failures.submitDelay);
        }
        onAnswer = state_->options.onAnswer;
    }
    // Called on a copy after the lock is released, so the callback may itself call the gateway
    // without deadlocking. Requests that match no channel are passed to it too.
    if (onAnswer)
        onAnswer(request, reply);
    return reply;
}

void Gateway::setFailures(Channel channel, Failures failures) {
    std::lock_guard lock(mutex_);
    state_->failuresOf(channel) = std::move(failures);
}

// Returns a copy, since a reference would be read outside the lock.
Failures Gateway::failures(Channel channel) const {
    std::lock_guard lock(mutex_);
    return state_->failuresOf(channel);
}

void Gateway::clearFailures() {
    std::lock_guard lock(mutex_);
    state_->failures = {};
}

void Gateway::setFinish(int afterPolls, std::chrono::milliseconds afterTime) {
    std::lock_guard lock(mutex_);
    state_->options.finishAfterPolls = afterPolls;
    state_->options.finishAfter = afterTime;
}

} // namespace reelvane::mockgateway
