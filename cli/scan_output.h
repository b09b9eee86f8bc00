#pragma once
// The market scan's results as a table for people, CSV (one row per fund
// and weekday, then the pooled market's rows) or JSON (a summary and the
// funds), in UTF-8. Every number the table shows is in the CSV and JSON.

#include <ostream>
#include <vector>

#include "cli/scan_options.h"
#include "cli/scan_result.h"

namespace dalvex {

void WriteScanTable(const std::vector<ScanRow>& rows, const ScanSummary& summary,
                    const ScanOptions& options, std::ostream& out);
void WriteScanCsv(const std::vector<ScanRow>& rows, const ScanSummary& summary, std::ostream& out);
void WriteScanJson(const std::vector<ScanRow>& rows, const ScanSummary& summary,
                   const ScanOptions& options, int exitCode, std::ostream& out);

}  // namespace dalvex
