#include "cli/plot_target.h"

#include <cctype>

#include "cli/file_replacement.h"

namespace dalvex {

std::optional<PlotKind> PlotKindOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "svg") return PlotKind::kSvg;
  if (extension == "png") return PlotKind::kPng;
  if (extension == "pdf") return PlotKind::kPdf;
  return {};
}

std::string CheckPlotTarget(const std::string& path, std::size_t panels) {
  const std::optional<PlotKind> kind = PlotKindOf(path);
  if (!kind) return "--plot " + path + ": the file name must end in .svg, .png or .pdf";
  if (*kind == PlotKind::kPng && panels > kMaxPngPanels) {
    return "--plot " + path + ": a PNG holds at most " + std::to_string(kMaxPngPanels) +
           " funds; use .svg or .pdf for more";
  }
  const std::string failure = CheckWritableTarget(path);
  if (!failure.empty()) return "--plot " + path + ": " + failure;
  return "";
}

}  // namespace dalvex
