// The checks --plot makes before any request: the file's kind from its
// extension, the PNG's panel limit, and a place a file can be created in.

#include "cli/plot_target.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "testing/plot_file_checks.h"
#include "testing/status_checks.h"

namespace dalvex {
namespace {

using testing_support::ScratchDirectory;

// The cases cover a dot that is only in a directory ("dir.svg/chart"), a bare word equal to an
// extension ("svg"), a trailing dot ("chart."), and a name that is only an extension (".png"),
// which counts as PNG. They also cover a longer extension that merely begins with a known one
// ("chart.svgz"), which does not.
TEST(PlotTargetTest, TheKindComesFromTheExtensionInAnyCase) {
  const struct {
    const char* path;
    std::optional<PlotKind> kind;
  } cases[] = {
      {"chart.svg", PlotKind::kSvg},   {"out/CHART.SVG", PlotKind::kSvg},
      {"a.b.Png", PlotKind::kPng},     {"/tmp/x.pDf", PlotKind::kPdf},
      {"chart.svgz", std::nullopt},    {"chart.txt", std::nullopt},
      {"chart", std::nullopt},         {"svg", std::nullopt},
      {"dir.svg/chart", std::nullopt}, {"", std::nullopt},
      {".png", PlotKind::kPng},        {"chart.", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PlotKindOf(c.path), c.kind) << c.path;
  }
}

// Runs CheckPlotTarget on paths inside a fresh scratch directory. Each case gives the kind of
// error expected and a piece of its message.
TEST(PlotTargetTest, RefusesWhatCannotBeWritten) {
  ScratchDirectory directory;
  const struct {
    std::string path;
    std::size_t panels;
    FileErrorKind kind;
    const char* expected;  // part of the message; "" for none
  } cases[] = {
      {directory.File("chart.svg"), 3, FileErrorKind::kNone, ""},
      {directory.File("chart.PNG"), kMaxPngPanels, FileErrorKind::kNone, ""},
      {directory.File("chart.png"), kMaxPngPanels + 1, FileErrorKind::kBadTarget,
       "a PNG holds at most"},
      {directory.File("chart.pdf"), 500, FileErrorKind::kNone, ""},
      {directory.File("chart.jpg"), 1, FileErrorKind::kBadTarget, "must end in .svg, .png or .pdf"},
      {directory.File("no/such/chart.svg"), 1, FileErrorKind::kCannotCreate,
       "No such file or directory"},
  };
  // The case at the limit passes and the one just past it is refused. "no/such/chart.svg" reaches
  // CheckWritableTarget and fails there, with the system's message behind the prefix.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const FileError failure = CheckPlotTarget(c.path, c.panels);
    EXPECT_TRUE(testing_support::FailedWith(failure, c.kind));
    // Only refusals carry expected text. Each one must also name the path, because every message
    // is prefixed with "--plot" and the path.
    if (*c.expected != '\0') {
      EXPECT_NE(failure.detail.find(c.expected), std::string::npos) << failure.detail;
      EXPECT_NE(failure.detail.find(c.path), std::string::npos) << failure.detail;
    }
  }
  // The check's temporary file must not stay behind, neither from a path that passed nor from one
  // that was refused.
  EXPECT_TRUE(directory.Names().empty());
}

}  // namespace
}  // namespace dalvex
