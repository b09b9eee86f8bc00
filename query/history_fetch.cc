/*
 * Gets a fund's history from its data script first, turning to the JSON history pages only when
 * the script is unusable.
 */
#include "query/history_fetch.h"

#include "query/json_history.h"

namespace dalvex {

HistoryFetch FetchHistory(const HistoryRequest& request, QueryProgress& progress,
                          QueryResult& result) {
  HistoryFetch fetched;
  fetched.script = CollectDataScriptHistory(request, progress, result);
  if (fetched.script == ScriptOutcome::kNotUsable) {
    // CollectJsonHistory fills `failure` itself; pagesFailed is set only when it reports no
    // success.
    fetched.pagesFailed = !CollectJsonHistory(request, progress, result, fetched.failure);
  }
  return fetched;
}

}  // namespace dalvex
