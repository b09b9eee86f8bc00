#pragma once
// The charts of --plot as a file: one panel per fund. SVG and PNG stack the
// panels top to bottom in one image (PNG: kPngPanelWidth x kPngPanelHeight
// pixels per panel); PDF puts each on a page of its own. Drawn with cairo;
// every cairo error comes back as a message, never as an exception.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include <variant>

#include "chart/effect_chart.h"
#include "chart/pvalue_histogram.h"
#include "chart/weekday_chart.h"
#include "cli/plot_target.h"

namespace dalvex {

// One panel: a fund's weekday chart, its purchase plan's weekday effects,
// or the market scan's p-value histogram.
using PlotPanel = std::variant<WeekdayChartLayout, EffectChartLayout, PValueHistogramLayout>;

// Takes the next bytes of the file; false when they could not be written.
using PlotByteSink = std::function<bool(const unsigned char* data, std::size_t size)>;

// Renders `charts` as a file of `kind` into `sink`. A failure says why in
// cairo's own words, or that the sink refused.
FileError RenderCharts(PlotKind kind, const std::vector<PlotPanel>& charts,
                       const PlotByteSink& sink);
FileError RenderCharts(PlotKind kind, const std::vector<WeekdayChartLayout>& charts,
                       const PlotByteSink& sink);

// Renders `charts` into `path` (its kind from its extension) through a
// temporary file beside it, renamed over `path` only when everything was
// written (cli/file_replacement.h).
FileError WritePlotFile(const std::string& path, const std::vector<PlotPanel>& charts);
FileError WritePlotFile(const std::string& path, const std::vector<WeekdayChartLayout>& charts);

}  // namespace dalvex
