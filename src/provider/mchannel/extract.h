#pragma once

#include <boost/json/fwd.hpp>

#include <string>

// Reading the loosely typed members of the M-channel gateway's answers.
namespace reelvane::provider::mchannel {

// The job id in a submission's `data`: the `task_id` of an object, or of the first entry of a
// list when that entry is an object; empty otherwise.
std::string extractTaskID(const boost::json::value& data);

// A text as it is; the first entry of a non-empty list; empty otherwise.
std::string extractURL(const boost::json::value& value);

// A number as seconds since 1970 (fraction dropped) in local RFC 3339 form; a text as it is;
// empty otherwise (and for a number too far from today to be a time).
std::string extractExpiresAt(const boost::json::value& value);

} // namespace reelvane::provider::mchannel
