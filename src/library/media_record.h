#pragma once

#include "model/task.h"
#include "support/error.h"

#include <boost/json/object.hpp>

#include <filesystem>

namespace reelvane::library {

// How a file was made, as its sidecar and its own metadata carry it: the request fields under the
// names the create request uses (so a page can fill its form from them), the task's ids and times,
// and the program that made it.
boost::json::object mediaRecord(const model::Task& task);

// "<file name>.json" beside the file.
std::filesystem::path sidecarPath(const std::filesystem::path& file);

// Writes the prompt and the record into the file's own metadata where its format has a place for
// them: MP4/QuickTime (description and comment items) and PNG (Description and Comment text
// chunks). Any other format fails with "不支持写入此格式的元数据"; the file is then unchanged.
Status embedMediaRecord(const std::filesystem::path& file, const model::Task& task);

// Writes the record as the file's sidecar, replacing an older one whole.
Status writeSidecar(const std::filesystem::path& file, const model::Task& task);

} // namespace reelvane::library
