#pragma once

#include "config/config.h"

#include <boost/json/object.hpp>

// The JSON form in which settings are sent to the pages: camel-case keys in field order. A
// catalogue entry leaves out every key but `enabled` when its value is empty, as in config.yaml.
namespace reelvane::config {

boost::json::object toJson(const ModelConfig& m);
boost::json::object toJson(const DurationRange& r);
boost::json::object toJson(const FeaturesConfig& f);
boost::json::object toJson(const ProviderConfig& p);
// Provider name to entry, names in sorted order.
boost::json::object toJson(const Catalogue& catalogue);
boost::json::object toJson(const HeaderConfig& h);
boost::json::object toJson(const DefaultsConfig& d);

} // namespace reelvane::config
