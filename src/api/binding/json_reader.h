#pragma once

#include "support/error.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace reelvane::api::binding {

// "object", "array", "string", "number", "bool" or "null".
std::string_view jsonKind(const boost::json::value& v);

// "wrong JSON type for <where>: expected <expected>, got <kind>".
Error wrongType(std::string_view where, std::string_view expected, const boost::json::value& got);

// Typed reads of single values; `where` names the value in the error ("CreateTaskRequest.prompt").
Result<std::string> readText(const boost::json::value& v, std::string_view where);
Result<int> readInt(const boost::json::value& v, std::string_view where);
Result<bool> readBool(const boost::json::value& v, std::string_view where);
Result<std::vector<std::string>> readTextList(const boost::json::value& v, std::string_view where);
Result<std::vector<int>> readIntList(const boost::json::value& v, std::string_view where);

// Copies the fields of one JSON object into a record. A key that is absent or null leaves its
// target alone; keys nobody asks for are ignored. The first wrong value stops every later read
// and is kept as the error.
class ObjectReader {
public:
    ObjectReader(const boost::json::object& object, std::string where)
        : object_(object), where_(std::move(where)) {}

    void text(std::string_view key, std::string& out);
    void integer(std::string_view key, int& out);
    void flag(std::string_view key, bool& out);
    void textList(std::string_view key, std::vector<std::string>& out);
    void intList(std::string_view key, std::vector<int>& out);

    void text(std::string_view key, std::optional<std::string>& out);
    void integer(std::string_view key, std::optional<int>& out);

    const boost::json::object& object() const { return object_; }
    // The value under `key` unless it is absent or null, or reading has already failed.
    const boost::json::value* find(std::string_view key) const;
    // "<where>.<key>"
    std::string where(std::string_view key) const;
    void setError(Error e);
    bool ok() const { return !error_; }
    Status status() const;

private:
    template <class T, class Read> void read(std::string_view key, T& out, Read readValue);

    const boost::json::object& object_;
    std::string where_;
    std::optional<Error> error_;
};

} // namespace reelvane::api::binding
