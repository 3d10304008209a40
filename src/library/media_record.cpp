/*
 * Turns a task into one JSON record and stores it either inside the media file or in a sidecar
 * next to it. embedMediaRecord picks the writer from the file's first bytes, not from its
 * extension, while writeSidecar works for any format because it never opens the media file.
 */
#include "library/media_record.h"

#include "library/mp4_tags.h"
#include "library/png_text.h"
#include "support/atomic_file.h"
#include "support/time_text.h"
#include "version/version.h"

#include <boost/json.hpp>

#include <fstream>

namespace reelvane::library {

namespace json = boost::json;

namespace {

enum class Format { Mp4, Png, Other };

// A file that cannot be opened or has fewer than eight bytes counts as Other, so embedding into it
// fails before a writer is called.
Format sniff(const std::filesystem::path& file) {
    char head[8] = {};
    std::ifstream in(file, std::ios::binary);
    if (!in.read(head, sizeof head))
        return Format::Other;
    const std::string_view h(head, sizeof head);
    if (h == "\x89PNG\r\n\x1a\n")
        return Format::Png;
    // An MP4 box starts with four size bytes, so the type is at offset 4. Older QuickTime files
    // may begin with something other than ftyp, hence the further types.
    const std::string_view type = h.substr(4, 4);
    if (type == "ftyp" || type == "moov" || type == "mdat" || type == "free" || type == "wide")
        return Format::Mp4;
    return Format::Other;
}

} // namespace

// Provider and model fall back to an empty string and imageUrls to an empty array, so those keys
// are always present; style, imageSize, externalTaskId and completedAt are left out when they have
// no value.
boost::json::object mediaRecord(const model::Task& t) {
    json::object o;
    o.emplace("prompt", t.Prompt);
    o.emplace("provider", t.Provider ? t.Provider->Name : std::string());
    o.emplace("model", t.Model ? t.Model->Name : std::string());
    o.emplace("duration", t.Duration);
    o.emplace("aspectRatio", t.AspectRatio);
    if (t.Style && !t.Style->empty())
        o.emplace("style", *t.Style);
    json::array images;
    for (const auto& url : t.ImageURLs.value_or(std::vector<std::string>{}))
        images.emplace_back(url);
    o.emplace("imageUrls", std::move(images));
    if (t.ImageSize && !t.ImageSize->empty())
        o.emplace("imageSize", *t.ImageSize);
    o.emplace("taskId", t.ID);
    if (t.ExternalTaskID && !t.ExternalTaskID->empty())
        o.emplace("externalTaskId", *t.ExternalTaskID);
    o.emplace("createdAt", toRfc3339(t.CreatedAt));
    if (t.CompletedAt)
        o.emplace("completedAt", toRfc3339(*t.CompletedAt));
    o.emplace("program", "Reelvane");
    o.emplace("version", version::Version);
    return o;
}

std::filesystem::path sidecarPath(const std::filesystem::path& file) {
    // Appending keeps the extension: clip.mp4 gives clip.mp4.json. Replacing it would make
    // clip.mp4 and clip.png share one sidecar.
    std::filesystem::path out = file;
    out += ".json";
    return out;
}

Status embedMediaRecord(const std::filesystem::path& file, const model::Task& task) {
    const std::string record = json::serialize(mediaRecord(task));
    switch (sniff(file)) {
    case Format::Mp4:
        return writeMp4Tags(file, task.Prompt, record);
    case Format::Png:
        return writePngText(file, {{"Description", task.Prompt}, {"Comment", record}});
    case Format::Other:
        break;
    }
    return fail("不支持写入此格式的元数据");
}

Status writeSidecar(const std::filesystem::path& file, const model::Task& task) {
    return replaceFile(sidecarPath(file).string(), json::serialize(mediaRecord(task)) + "\n",
                       0644);
}

} // namespace reelvane::library
