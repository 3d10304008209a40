#pragma once

#include "support/error.h"

#include <boost/json/fwd.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Strict reading of gateway answers: a member must have the type the protocol gives it.
namespace reelvane::provider::json {

// Parses `text` as one JSON document (nothing but white space after it); the error is the
// parser's text.
Result<boost::json::value> parse(std::string_view text);

// A value's default text form: a string as it is, null as nothing, anything else as compact JSON.
std::string textForm(const boost::json::value& v);

// The members of one JSON object. A member that is absent or null reads as empty; one of another
// type than asked reads as empty too and records a decoding error naming its path (the first such
// error is kept). Reading never throws.
class Fields {
public:
    // `value` must be an object; null reads as an object without members.
    Fields(const boost::json::value& value, std::string* error, std::string path = {});

    // Present and not null.
    bool has(std::string_view key) const;
    // The member, or null when absent or null.
    const boost::json::value* any(std::string_view key) const;
    std::string text(std::string_view key);
    int64_t integer(std::string_view key);
    Fields object(std::string_view key);
    // A list of objects; a null entry reads as an object without members.
    std::vector<Fields> objects(std::string_view key);

private:
    Fields(const boost::json::object* object, std::string* error, std::string path);
    void mismatch(std::string_view key, std::string_view expected, const boost::json::value& got);
    std::string pathOf(std::string_view key) const;

    const boost::json::object* object_ = nullptr;
    std::string* error_;
    std::string path_;
};

} // namespace reelvane::provider::json
