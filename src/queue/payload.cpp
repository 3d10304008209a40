/*
 * Both payload structs go through one shared encoder and one shared decoder, so a poll and a
 * download payload with the same id give identical text; only the job's type tells them apart.
 */
#include "queue/payload.h"

#include <boost/json.hpp>

namespace reelvane::queue {

namespace {

std::string encodeTaskId(std::string_view taskId) {
    boost::json::object object;
    object["taskId"] = taskId;
    return boost::json::serialize(object);
}

Result<std::string> decodeTaskId(std::string_view bytes) {
    // With an error_code, parse reports malformed text through `ec` instead of throwing, so it
    // leaves as a failed Result like the other errors.
    boost::system::error_code ec;
    const boost::json::value value = boost::json::parse(bytes, ec);
    if (ec)
        return fail(Error("解析任务载荷失败: " + ec.message()));
    const auto* object = value.if_object();
    if (object == nullptr)
        return fail(Error("解析任务载荷失败: 载荷不是 JSON 对象"));
    const auto* field = object->if_contains("taskId");
    // Null counts as missing: {"taskId":null} gives an empty id, while {"taskId":7} fails below.
    if (field == nullptr || field->is_null())
        return std::string();
    const auto* id = field->if_string();
    if (id == nullptr)
        return fail(Error("解析任务载荷失败: taskId 不是字符串"));
    return std::string(id->data(), id->size());
}

} // namespace

std::string encodePayload(const PollPayload& payload) {
    return encodeTaskId(payload.TaskID);
}
std::string encodePayload(const DownloadPayload& payload) {
    return encodeTaskId(payload.TaskID);
}

Result<PollPayload> decodePollPayload(std::string_view bytes) {
    return PollPayload{TRY(decodeTaskId(bytes))};
}

Result<DownloadPayload> decodeDownloadPayload(std::string_view bytes) {
    return DownloadPayload{TRY(decodeTaskId(bytes))};
}

} // namespace reelvane::queue
