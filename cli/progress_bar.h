#pragma once
// The progress of one fund's query on standard error while its history pages
// arrive: "110020 [#########           ] 第 3 / 7 页", redrawn in place. Drawn
// only when standard error is a terminal; the caller decides.

#include <cstdint>
#include <ostream>
#include <string>

namespace dalvex {

class ProgressBar {
 public:
  // `label` (UTF-8) leads the line, e.g. the fund code.
  ProgressBar(std::ostream& out, std::string label) : out_(out), label_(std::move(label)) {}
  ~ProgressBar() { Clear(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  // Page `page` of `pageCount` is being fetched (pageCount 0: not known yet).
  void Show(std::int64_t page, std::int64_t pageCount);
  // Erases the line, so what follows starts on a clean line.
  void Clear();

  // The line Show draws, without the carriage return and erase sequence.
  static std::string Line(const std::string& label, std::int64_t page, std::int64_t pageCount);

 private:
  std::ostream& out_;
  std::string label_;
  bool drawn_ = false;
};

}  // namespace dalvex
