/*
 * Checks a --plot path before any query is made. PlotKindOf reads the file's kind from the text
 * after the last dot, ignoring case. CheckPlotTarget refuses an unknown kind, or a PNG with more
 * panels than kMaxPngPanels. It then hands the path to CheckWritableTarget and puts "--plot" and
 * the path in front of that check's message, so every refusal names the option and the file.
 */
#include "cli/plot_target.h"

#include <cctype>

#include "cli/file_replacement.h"

namespace dalvex {

std::optional<PlotKind> PlotKindOf(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot that comes before the last slash belongs to a directory name, so "dir.svg/chart" has no
  // extension. A name with no dot at all has none either.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
  // "chart." leaves an empty extension, which matches no kind. ".png" keeps "png", so a name that
  // is only an extension still counts.
  std::string extension = path.substr(dot + 1);
  // Going through unsigned char keeps bytes above 0x7F from reaching tolower as negative values.
  // Lowercasing lets "CHART.SVG" and "a.b.Png" match.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == "svg") return PlotKind::kSvg;
  if (extension == "png") return PlotKind::kPng;
  if (extension == "pdf") return PlotKind::kPdf;
  return {};
}

FileError CheckPlotTarget(const std::string& path, std::size_t panels) {
  const std::optional<PlotKind> kind = PlotKindOf(path);
  if (!kind) {
    return Failure(FileErrorKind::kBadTarget,
                   "--plot " + path + ": the file name must end in .svg, .png or .pdf");
  }
  // kMaxPngPanels is 32767 / 500 = 65, so 65 panels pass and 66 are refused.
  if (*kind == PlotKind::kPng && panels > kMaxPngPanels) {
    return Failure(FileErrorKind::kBadTarget, "--plot " + path + ": a PNG holds at most " +
                                                  std::to_string(kMaxPngPanels) +
                                                  " funds; use .svg or .pdf for more");
  }
  FileError failure = CheckWritableTarget(path);
  if (!failure.ok()) failure.detail = "--plot " + path + ": " + failure.detail;
  return failure;
}

}  // namespace dalvex
