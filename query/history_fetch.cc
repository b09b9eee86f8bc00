#include "query/history_fetch.h"

#include "query/json_history.h"

namespace dalvex {

HistoryFetch FetchHistory(const HistoryRequest& request, FundView& view, QueryResult& result) {
  HistoryFetch fetched;
  fetched.script = CollectDataScriptHistory(request, view, result);
  if (fetched.script == ScriptOutcome::kNotUsable) {
    fetched.pagesFailed = !CollectJsonHistory(request, view, result, fetched.failure);
  }
  return fetched;
}

}  // namespace dalvex
