/*
 * Answers the query's input requests with the command-line values fixed at construction. It keeps
 * only the last status text and forwards page progress to a progress bar when one is given.
 */
#include "cli/terminal_view.h"

#include <utility>

#include "cli/progress_bar.h"

namespace dalvex {

TerminalView::TerminalView(Text code, Text from, Text to, ProgressBar* progress)
    : code_(std::move(code)),
      from_(std::move(from)),
      to_(std::move(to)),
      sinceInception_(from_.empty() && to_.empty()),
      progress_(progress) {}

Text TerminalView::ReadInput(InputBox box) {
  switch (box) {
    case InputBox::编辑框_基金代码:
      return code_;
    case InputBox::编辑框1开始:
      return from_;
    case InputBox::编辑框1结束:
      return to_;
  }
  // Reached only for an InputBox value outside the three cases. It gives an empty text.
  return Text();
}

void TerminalView::ReportProgress(std::int64_t page, std::int64_t pageCount) {
  // Without a bar, progress is dropped.
  if (progress_ != nullptr) progress_->Show(page, pageCount);
}

}  // namespace dalvex
