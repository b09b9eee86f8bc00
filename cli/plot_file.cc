/*
 * Draws chart panels with cairo and streams the bytes into a caller's sink, or through ReplaceFile
 * into a file. PNG uses an image surface that is encoded at the end. SVG stacks the panels on one
 * tall surface, while PDF puts one panel on each page. DrawPanels paints each variant through
 * DisplayChart and PaintChart, and Finish flushes the surface, picks the error to report and frees
 * it. A refused write is recorded in StreamTarget, and exceptions are caught at each boundary so
 * every failure comes back as a FileError.
 */
#include "cli/plot_file.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "cli/cairo_chart.h"
#include "cli/file_replacement.h"

namespace dalvex {

namespace {

// What cairo's stream callbacks write through.
struct StreamTarget {
  const PlotByteSink* sink = nullptr;
  // Once set, stays set: every later chunk is refused without calling the sink.
  bool failed = false;
};

cairo_status_t WriteToSink(void* closure, const unsigned char* data, unsigned int length) {
  auto* target = static_cast<StreamTarget*>(closure);
  try {
    if (!target->failed && (*target->sink)(data, length)) return CAIRO_STATUS_SUCCESS;
  } catch (...) {
    // An exception must not cross cairo's C frames.
  }
  target->failed = true;
  return CAIRO_STATUS_WRITE_ERROR;
}

FileError CairoFailure(cairo_status_t status) {
  return Failure(FileErrorKind::kCannotWrite,
                 std::string("cairo: ") + cairo_status_to_string(status));
}

// The first error of `cr` or `surface`, if either has one.
FileError StatusOf(cairo_t* cr, cairo_surface_t* surface) {
  // The context's error is checked first, so a drawing error wins over the surface's.
  if (cr != nullptr && cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
    return CairoFailure(cairo_status(cr));
  }
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    return CairoFailure(cairo_surface_status(surface));
  }
  return {};
}

// Draws the panels top to bottom on `surface`, or one per page.
FileError DrawPanels(cairo_surface_t* surface, const std::vector<PlotPanel>& charts,
                     bool pagePerPanel) {
  cairo_t* cr = cairo_create(surface);
  double top = 0;
  for (const PlotPanel& chart : charts) {
    cairo_save(cr);
    // Stacked output moves each panel down by its top, while each PDF page starts at the origin.
    if (!pagePerPanel) cairo_translate(cr, 0, top);
    std::visit([cr](const auto& layout) { PaintChart(cr, DisplayChart(layout)); }, chart);
    cairo_restore(cr);
    if (pagePerPanel) cairo_show_page(cr);
    top += kChartHeight;
    // Stops at the first error; StatusOf then reports it.
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) break;
  }
  FileError failure = StatusOf(cr, surface);
  cairo_destroy(cr);
  return failure;
}

FileError Finish(cairo_surface_t* surface, FileError failure, const StreamTarget& target) {
  // Must come before the status check, because finishing writes the remaining bytes and can itself
  // fail.
  cairo_surface_finish(surface);  // writes the vector file's remaining bytes
  if (failure.ok()) failure = StatusOf(nullptr, surface);
  cairo_surface_destroy(surface);
  // A refused write takes precedence over any cairo message.
  if (target.failed) return Failure(FileErrorKind::kCannotWrite, "the file could not be written");
  return failure;
}

FileError RenderVector(PlotKind kind, const std::vector<PlotPanel>& charts, StreamTarget& target) {
  // SVG is one surface tall enough for every panel, for example 3 × kChartHeight for three panels.
  // A PDF page is one panel tall.
  const double height = kind == PlotKind::kPdf ? kChartHeight : kChartHeight * charts.size();
  cairo_surface_t* surface =
      kind == PlotKind::kPdf
          ? cairo_pdf_surface_create_for_stream(WriteToSink, &target, kChartWidth, kChartHeight)
          : cairo_svg_surface_create_for_stream(WriteToSink, &target, kChartWidth, height);
  if (kind == PlotKind::kSvg) {
    // One SVG pixel per chart unit, as the PNG.
    cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PX);
  }
  FileError failure = StatusOf(nullptr, surface);
  if (failure.ok()) failure = DrawPanels(surface, charts, kind == PlotKind::kPdf);
  return Finish(surface, failure, target);
}

FileError RenderPng(const std::vector<PlotPanel>& charts, StreamTarget& target) {
  // Checked before any surface is created, so an oversized request costs nothing.
  if (charts.size() > kMaxPngPanels) {
    return Failure(FileErrorKind::kBadTarget, "too many funds for one PNG");
  }
  // For example, 2 panels give 2 × kPngPanelHeight pixels of height.
  const int height = kPngPanelHeight * static_cast<int>(charts.size());
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kPngPanelWidth, height);
  FileError failure = StatusOf(nullptr, surface);
  if (failure.ok()) failure = DrawPanels(surface, charts, false);
  if (failure.ok()) {
    const cairo_status_t status = cairo_surface_write_to_png_stream(surface, WriteToSink, &target);
    if (status != CAIRO_STATUS_SUCCESS) failure = CairoFailure(status);
  }
  return Finish(surface, failure, target);
}

}  // namespace

FileError RenderCharts(PlotKind kind, const std::vector<PlotPanel>& charts,
                       const PlotByteSink& sink) {
  if (charts.empty()) return Failure(FileErrorKind::kBadContent, "no chart to draw");
  StreamTarget target;
  target.sink = &sink;
  // Catches anything thrown while rendering, for example by the sink's std::function or by
  // allocation, and returns it as kCannotWrite.
  try {
    return kind == PlotKind::kPng ? RenderPng(charts, target) : RenderVector(kind, charts, target);
  } catch (const std::exception& error) {
    return Failure(FileErrorKind::kCannotWrite, error.what());
  }
}

FileError RenderCharts(PlotKind kind, const std::vector<WeekdayChartLayout>& charts,
                       const PlotByteSink& sink) {
  // Wraps each layout in the PlotPanel variant.
  return RenderCharts(kind, std::vector<PlotPanel>(charts.begin(), charts.end()), sink);
}

FileError WritePlotFile(const std::string& path, const std::vector<WeekdayChartLayout>& charts) {
  return WritePlotFile(path, std::vector<PlotPanel>(charts.begin(), charts.end()));
}

FileError WritePlotFile(const std::string& path, const std::vector<PlotPanel>& charts) {
  const std::optional<PlotKind> kind = PlotKindOf(path);
  if (!kind) {
    return Failure(FileErrorKind::kBadTarget, "the file name must end in .svg, .png or .pdf");
  }
  // ReplaceFile supplies the descriptor of the temporary file.
  return ReplaceFile(path, [&](int fd) -> FileError {
    int writeError = 0;
    const PlotByteSink toFile = [fd, &writeError](const unsigned char* data, std::size_t size) {
      while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        // A write interrupted by a signal is retried.
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
          // A write that returns 0 made no progress and is reported as ENOSPC.
          writeError = written < 0 ? errno : ENOSPC;
          return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
      }
      return true;
    };
    FileError failure = RenderCharts(*kind, charts, toFile);
    // The errno text is preferred over the generic message RenderCharts returns for a refused
    // sink.
    if (writeError != 0) {
      return Failure(FileErrorKind::kCannotWrite,
                     "cannot write " + path + ": " + std::strerror(writeError));
    }
    return failure;
  });
}

}  // namespace dalvex
