#pragma once
// Where --plot writes its chart, checked before anything is fetched: the
// kind of file from the name's extension, how many panels that kind can
// hold, and that a file can be created in the target's directory.

#include <cstddef>
#include <optional>
#include <string>

#include "base/file_error.h"

namespace dalvex {

enum class PlotKind { kSvg, kPng, kPdf };

// A PNG panel's size in pixels: one pixel per chart unit (chart/weekday_chart.h).
inline constexpr int kPngPanelWidth = 800;
inline constexpr int kPngPanelHeight = 500;
// Panels are stacked in one image, and cairo's images are at most 32767
// pixels high.
inline constexpr std::size_t kMaxPngPanels = 32767 / kPngPanelHeight;

// The kind named by `path`'s extension (".svg", ".png", ".pdf", in any
// case); none for another or no extension.
std::optional<PlotKind> PlotKindOf(const std::string& path);

// Whether a chart of `panels` funds can be written to `path`, and if not
// why, for the user: an unknown extension, too many panels for one PNG (both
// kBadTarget), a directory that does not exist or cannot be written, a path
// that is a directory. Creates and removes a temporary file beside `path`.
FileError CheckPlotTarget(const std::string& path, std::size_t panels);

}  // namespace dalvex
