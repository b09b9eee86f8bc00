#pragma once
// CSV (RFC 4180: comma-separated, CRLF line ends, a field with a comma, a
// quote or a line break quoted, quotes doubled), UTF-8 without a byte order
// mark, a header row, then one row per counted fund and weekday. Numbers are
// plain numbers; a figure that does not exist (no days) is an empty field.

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/fund_report.h"

namespace dalvex {

void WriteCsv(const std::vector<FundReport>& reports, std::ostream& out);

// One field as RFC 4180 writes it.
std::string CsvField(std::string_view text);

}  // namespace dalvex
