// The funnel report's counts from the events table of a store (tools/clickhouse/schema.sql),
// asked over its HTTP interface: the counting runs in the store, by SQL, and only one row a
// level comes back. The SQL is fixed text; nothing from outside goes into it. Copies of an event
// (the same id sent twice) count once.
#pragma once

#include <optional>
#include <string>

#include "app/reports/funnel_report.h"

namespace app {

// `url` is the store's HTTP address (https, or http to a loopback address), for example
// http://127.0.0.1:8123/. Nothing, with `error` set, when the store cannot be asked or answers
// with something else than the rows asked for.
std::optional<Funnel> StoreFunnel(const std::string& url, std::string& error);

}  // namespace app
