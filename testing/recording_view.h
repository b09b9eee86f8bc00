#pragma once
// A FundView for tests, presented as the form: inputs and the check box are
// scripted, every label write is recorded in order, and an action can be hooked onto a given label
// write or input read, e.g. to start a nested query at that moment.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "present/form_view.h"
#include "text/text_types.h"

namespace dalvex {

class RecordingView : public FormView {
 public:
  struct LabelWrite {
    ResultLabel label;
    Text text;
    bool operator==(const LabelWrite&) const = default;
  };

  // Starts like the window: every input empty, "成立以来" checked.
  RecordingView() = default;

  // FundView.
  Text ReadInput(InputBox box) override;
  bool IsSinceInceptionChecked() override;
  void ShowStatus(const Text& text) override;
  void ReportProgress(std::int64_t page, std::int64_t pageCount) override;
  void ShowPlanVerdict(const std::string& utf8) override { planVerdicts_.push_back(utf8); }
  // FormView: records the write (public, so a test can write a label as the
  // form would).
  void SetLabel(ResultLabel label, const Text& text) override;

  // What a date box's change does in the window.
  void UncheckSinceInception();

  // Scripting.
  void SetInput(InputBox box, Text text) { inputs_[box] = std::move(text); }
  void SetSinceInceptionChecked(bool checked) { checked_ = checked; }

  // Runs `action` once, right after the `occurrence`-th write (1-based) to
  // `label` has been recorded.
  void OnLabelWrite(ResultLabel label, int occurrence, std::function<void()> action);
  // Runs `action` once, at the `occurrence`-th read of `box`, before the read
  // returns: what the action puts into the box is what that read sees.
  void OnInputRead(InputBox box, int occurrence, std::function<void()> action);
  // Runs `action` with every status text, right after it is recorded.
  void OnStatus(std::function<void(const Text&)> action) { onStatus_ = std::move(action); }

  // Observations.
  const std::vector<LabelWrite>& writes() const { return writes_; }
  // The latest text written to `label`; empty when it was never written.
  Text LabelText(ResultLabel label) const;
  int LabelWriteCount(ResultLabel label) const;
  int InputReadCount(InputBox box) const;
  int CheckReadCount() const { return checkReads_; }
  int UncheckCount() const { return uncheckCount_; }
  // Every status line written, in order; the last is the query's verdict.
  const std::vector<Text>& statuses() const { return statuses_; }
  Text LastStatus() const { return statuses_.empty() ? Text() : statuses_.back(); }
  // Every plan verdict line shown (UTF-8), in order: "" when a query
  // begins, then the query's own.
  const std::vector<std::string>& planVerdicts() const { return planVerdicts_; }
  // Every progress report (page, pageCount), in order.
  const std::vector<std::pair<std::int64_t, std::int64_t>>& progress() const { return progress_; }

 private:
  struct Hook {
    int occurrence;
    std::function<void()> action;
  };
  // Takes the hook that is due at `count` out of `hooks` (so it fires once,
  // and the action may add hooks or write labels itself), then runs it.
  static void RunDueHook(std::vector<Hook>& hooks, int count);

  std::vector<std::string> planVerdicts_;
  std::map<InputBox, Text> inputs_;
  std::map<InputBox, int> inputReads_;
  std::map<InputBox, std::vector<Hook>> inputHooks_;
  bool checked_ = true;
  int checkReads_ = 0;
  int uncheckCount_ = 0;
  std::vector<LabelWrite> writes_;
  std::vector<Text> statuses_;
  std::function<void(const Text&)> onStatus_;
  std::vector<std::pair<std::int64_t, std::int64_t>> progress_;
  std::map<ResultLabel, int> labelWrites_;
  std::map<ResultLabel, std::vector<Hook>> labelHooks_;
};

}  // namespace dalvex
