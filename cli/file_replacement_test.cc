// Writing through a temporary file: the target appears only whole, a failed
// write leaves the old file and no temporary file, and the checks before a
// query refuse what cannot be written.

#include "cli/file_replacement.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "testing/plot_file_checks.h"
#include "testing/status_checks.h"

namespace dalvex {
namespace {

using testing_support::FailedWith;
using testing_support::IsOk;

using testing_support::ReadWholeFile;
using testing_support::ScratchDirectory;

FileWriter Writes(const std::string& bytes) {
  return [bytes](int fd) -> FileError {
    if (::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())) return {};
    return Failure(FileErrorKind::kCannotWrite, "short write");
  };
}

TEST(PlotFileReplacementTest, ReplacesTheTargetAndLeavesNothingElse) {
  ScratchDirectory directory;
  const std::string target = directory.File("chart.svg");
  ASSERT_TRUE(IsOk(ReplaceFile(target, Writes("first"))));
  EXPECT_EQ(ReadWholeFile(target), "first");
  ASSERT_TRUE(IsOk(ReplaceFile(target, Writes("second, longer"))));
  EXPECT_EQ(ReadWholeFile(target), "second, longer");
  EXPECT_EQ(directory.Names(), std::vector<std::string>{"chart.svg"});
}

TEST(PlotFileReplacementTest, ANewFileHasTheUmasksPermissions) {
  ScratchDirectory directory;
  const mode_t previous = ::umask(027);
  const FileError failure = ReplaceFile(directory.File("chart.png"), Writes("x"));
  ::umask(previous);
  ASSERT_TRUE(IsOk(failure));
  struct stat status {};
  ASSERT_EQ(::stat(directory.File("chart.png").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0640u);
}

TEST(PlotFileReplacementTest, AFailedWriteKeepsTheOldFileAndRemovesTheTemporaryOne) {
  struct Case {
    const char* name;
    FileWriter writer;
    const char* expected;  // part of the message
  };
  const std::vector<Case> cases = {
      {"reports",
       [](int fd) -> FileError {
         // Half a file, then the failure.
         (void)::write(fd, "half", 4);
         return Failure(FileErrorKind::kCannotWrite, "cairo: error while writing to output stream");
       },
       "error while writing"},
      {"throws", [](int) -> FileError { throw std::runtime_error("out of memory"); },
       "out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory directory;
    const std::string target = directory.File("chart.pdf");
    ASSERT_TRUE(IsOk(ReplaceFile(target, Writes("the old chart"))));
    const FileError failure = ReplaceFile(target, c.writer);
    EXPECT_TRUE(FailedWith(failure, FileErrorKind::kCannotWrite));
    EXPECT_NE(failure.detail.find(c.expected), std::string::npos) << failure.detail;
    EXPECT_EQ(ReadWholeFile(target), "the old chart");
    EXPECT_EQ(directory.Names(), std::vector<std::string>{"chart.pdf"});
  }
}

TEST(PlotFileReplacementTest, UnwritablePlacesAreRefusedWithoutLeavingAFile) {
  ScratchDirectory directory;
  ASSERT_EQ(::mkdir(directory.File("sub").c_str(), 0755), 0);
  struct Case {
    std::string path;
    FileErrorKind kind;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {directory.File("missing/chart.svg"), FileErrorKind::kCannotCreate,
       "No such file or directory"},
      {directory.File("sub"), FileErrorKind::kBadTarget, "is a directory"},
      {directory.path() + "/", FileErrorKind::kBadTarget, "is a directory"},
      // Not even root creates files in /proc.
      {"/proc/dalvex-chart.svg", FileErrorKind::kCannotCreate, "cannot create a file in /proc"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileError failure = CheckWritableTarget(c.path);
    EXPECT_TRUE(FailedWith(failure, c.kind));
    EXPECT_NE(failure.detail.find(c.expected), std::string::npos) << failure.detail;
    EXPECT_FALSE(ReplaceFile(c.path, Writes("x")).ok());
  }
  EXPECT_EQ(directory.Names(), std::vector<std::string>{"sub"});
}

TEST(PlotFileReplacementTest, AReadOnlyDirectoryIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only directories";
  ScratchDirectory directory;
  ASSERT_EQ(::chmod(directory.path().c_str(), 0555), 0);
  const FileError failure = CheckWritableTarget(directory.File("chart.svg"));
  EXPECT_TRUE(FailedWith(failure, FileErrorKind::kCannotCreate));
  EXPECT_NE(failure.detail.find("Permission denied"), std::string::npos) << failure.detail;
}

TEST(PlotFileReplacementTest, TheCheckLeavesAWritableDirectoryAsItWas) {
  ScratchDirectory directory;
  EXPECT_TRUE(IsOk(CheckWritableTarget(directory.File("chart.svg"))));
  EXPECT_TRUE(directory.Names().empty());
  // A relative name is created in the current directory.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(directory.path());
  const FileError failure = ReplaceFile("chart.svg", Writes("here"));
  std::filesystem::current_path(previous);
  EXPECT_TRUE(IsOk(failure));
  EXPECT_EQ(ReadWholeFile(directory.File("chart.svg")), "here");
}

}  // namespace
}  // namespace dalvex
