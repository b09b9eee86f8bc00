#include "cli/progress_bar.h"

#include <fmt/format.h>

#include <algorithm>

namespace dalvex {

namespace {
constexpr int kBarWidth = 24;
// Back to the start of the line, then erase to its end (VT100, which every
// terminal emulator in use understands).
constexpr const char* kRewind = "\r\x1b[K";
}  // namespace

std::string ProgressBar::Line(const std::string& label, std::int64_t page, std::int64_t pageCount) {
  if (pageCount <= 0) return fmt::format("{} 第 {} 页", label, page);
  const std::int64_t done = std::clamp<std::int64_t>(page - 1, 0, pageCount);
  const auto filled = static_cast<int>(done * kBarWidth / pageCount);
  return fmt::format(
      "{} [{}{}] 第 {} / {} 页", label, std::string(static_cast<std::size_t>(filled), '#'),
      std::string(static_cast<std::size_t>(kBarWidth - filled), ' '), page, pageCount);
}

void ProgressBar::Show(std::int64_t page, std::int64_t pageCount) {
  out_ << kRewind << Line(label_, page, pageCount) << std::flush;
  drawn_ = true;
}

void ProgressBar::Clear() {
  if (!drawn_) return;
  out_ << kRewind << std::flush;
  drawn_ = false;
}

}  // namespace dalvex
