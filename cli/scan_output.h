#pragma once
// The market scan's results as a table for people, CSV (one row per fund
// and weekday, then the pooled market's rows) or JSON (a summary and the
// funds), in UTF-8. Every number the table shows is in the CSV and JSON.

#include <ostream>

#include "cli/scan_options.h"
#include "scan/scan_result.h"

namespace dalvex {

// Each writes the rows as `eachRow` hands them over, one at a time, so the
// rows need not be in memory together; false when a row could not be had
// (what was written up to it stays written).
bool WriteScanTable(const EachScanRow& eachRow, const ScanSummary& summary,
                    const ScanOptions& options, std::ostream& out);
bool WriteScanCsv(const EachScanRow& eachRow, const ScanSummary& summary, std::ostream& out);
bool WriteScanJson(const EachScanRow& eachRow, const ScanSummary& summary,
                   const ScanOptions& options, int exitCode, std::ostream& out);

}  // namespace dalvex
