// Opening refuses what is not a history store of this program's schema,
// and leaves such a file exactly as it was.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>

#include "store/history_store.h"
#include "testing/plot_file_checks.h"
#include "testing/store_files.h"
#include "testing/stored_days.h"

namespace dalvex {
namespace {

using testing_support::ReadWholeFile;
using testing_support::ScratchDirectory;
using testing_support::SqliteAnswer;
using testing_support::TradingDays;

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A real store with sixty funds of 250 days, closed.
void MakeStore(const std::string& path) {
  StoreOpen opened = OpenHistoryStore(path);
  ASSERT_TRUE(opened.error.ok()) << StoreErrorText(opened.error);
  for (int i = 0; i < 60; ++i) {
    StoredFund fund;
    fund.code = std::to_string(100000 + i);
    fund.days = TradingDays(18000, 250, static_cast<std::uint64_t>(i));
    ASSERT_TRUE(opened.store->Save(fund).ok());
  }
}

struct RefusedFile {
  const char* name;
  std::function<void(const std::string& path)> make;
  StoreErrorKind expected;
  // Whether SQLite reads the file (its header names it a store), and may
  // leave its -wal and -shm files beside it.
  bool readBySqlite = false;
};

class OpenRefusal : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(OpenRefusal, NamesTheCauseAndLeavesTheFileAsItWas) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  GetParam().make(path);
  const std::string before = ReadWholeFile(path);
  ASSERT_FALSE(before.empty());
  const std::vector<std::string> namesBefore = scratch.Names();

  const StoreOpen opened = OpenHistoryStore(path);
  EXPECT_EQ(opened.error.kind, GetParam().expected) << StoreErrorText(opened.error);
  EXPECT_NE(opened.error.detail, "");
  EXPECT_EQ(opened.store, nullptr);

  // Byte for byte; and beside it no file made, but SQLite's own for a
  // file it read.
  EXPECT_TRUE(ReadWholeFile(path) == before) << "the file changed";
  std::vector<std::string> names = scratch.Names();
  if (GetParam().readBySqlite) {
    std::erase(names, "history.sqlite-wal");
    std::erase(names, "history.sqlite-shm");
  }
  EXPECT_EQ(names, namesBefore);
}

const RefusedFile kRefusedFiles[] = {
    {"TextFile",
     [](const std::string& path) {
       std::string text;
       for (int i = 0; i < 200; ++i) text += "000001,2020-09-24,1.2345,0.45%\n";
       WriteFile(path, text);
     },
     StoreErrorKind::kNotSqlite},
    {"ShortFile", [](const std::string& path) { WriteFile(path, "hello\n"); },
     StoreErrorKind::kNotSqlite},
    {"OtherApplicationsDatabase",
     [](const std::string& path) {
       ASSERT_EQ(SqliteAnswer(path,
                              "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT);"
                              "INSERT INTO notes(body) VALUES('keep me'), ('and me');"),
                 "");
     },
     StoreErrorKind::kForeignDatabase},
    {"OtherApplicationsWalDatabase",
     [](const std::string& path) {
       ASSERT_EQ(SqliteAnswer(path,
                              "PRAGMA application_id = 1234;"
                              "PRAGMA journal_mode = WAL;"
                              "CREATE TABLE funds(code TEXT);"
                              "INSERT INTO funds VALUES('000001');"),
                 "");
     },
     StoreErrorKind::kForeignDatabase},
    {"DatabaseWithoutTables",
     [](const std::string& path) { ASSERT_EQ(SqliteAnswer(path, "PRAGMA user_version = 7"), ""); },
     StoreErrorKind::kForeignDatabase},
    {"OurApplicationIdWithoutOurTables",
     [](const std::string& path) {
       ASSERT_EQ(SqliteAnswer(path,
                              "PRAGMA application_id = 1145853528;"  // 0x444C5658
                              "PRAGMA user_version = 1;"
                              "CREATE TABLE funds(code TEXT, other BLOB);"),
                 "");
     },
     StoreErrorKind::kForeignDatabase},
    {"NewerSchemaVersion",
     [](const std::string& path) {
       MakeStore(path);
       ASSERT_EQ(SqliteAnswer(path, "PRAGMA user_version = 2"), "");
     },
     StoreErrorKind::kNewerVersion},
    {"CorruptPage",
     [](const std::string& path) {
       MakeStore(path);
       std::string bytes = ReadWholeFile(path);
       const std::size_t pages = bytes.size() / 4096;
       ASSERT_GE(pages, 8u);
       const std::size_t middle = pages / 2 * 4096;
       for (std::size_t i = middle; i < middle + 4096; ++i) bytes[i] = '\x5A';
       WriteFile(path, bytes);
     },
     StoreErrorKind::kCorrupt, true},
};

INSTANTIATE_TEST_SUITE_P(HistoryStore, OpenRefusal, ::testing::ValuesIn(kRefusedFiles),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HistoryStoreOpen, RefusesADirectory) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
  const StoreOpen opened = OpenHistoryStore(path);
  EXPECT_EQ(opened.error.kind, StoreErrorKind::kCannotOpen) << StoreErrorText(opened.error);
  EXPECT_EQ(opened.store, nullptr);
}

TEST(HistoryStoreOpen, SaysWhenItCannotMakeTheDirectory) {
  ScratchDirectory scratch;
  const std::string plainFile = scratch.File("plain");
  WriteFile(plainFile, "not a directory");
  const StoreOpen opened = OpenHistoryStore(plainFile + "/dalvex/history.sqlite");
  EXPECT_EQ(opened.error.kind, StoreErrorKind::kCannotOpen) << StoreErrorText(opened.error);
  EXPECT_EQ(opened.store, nullptr);
  EXPECT_EQ(ReadWholeFile(plainFile), "not a directory");
}

TEST(HistoryStoreOpen, TurnsAnEmptyFileIntoAStore) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  WriteFile(path, "");
  StoreOpen opened = OpenHistoryStore(path);
  ASSERT_TRUE(opened.error.ok()) << StoreErrorText(opened.error);
  StoredFund fund;
  fund.code = "000001";
  fund.days = TradingDays(18000, 3, 1);
  EXPECT_TRUE(opened.store->Save(fund).ok());
  EXPECT_EQ(SqliteAnswer(path, "SELECT day_count FROM funds"), "3");
}

// A store a killed process left with its -wal and -shm files opens, and
// has what was committed.
TEST(HistoryStoreOpen, OpensAStoreWhoseWalWasNotFoldedIn) {
  ScratchDirectory scratch;
  const std::string path = scratch.File("history.sqlite");
  MakeStore(path);
  // A second connection keeps the WAL from being folded in when the first
  // closes; its copy of the files is what a killed process leaves.
  StoreOpen holder = OpenHistoryStore(path);
  ASSERT_TRUE(holder.error.ok());
  StoredFund fund;
  fund.code = "777777";
  fund.days = TradingDays(18000, 9, 1);
  ASSERT_TRUE(holder.store->Save(fund).ok());
  const std::string copy = scratch.File("copy.sqlite");
  for (const char* suffix : {"", "-wal", "-shm"}) {
    WriteFile(copy + suffix, ReadWholeFile(path + suffix));
  }
  StoreOpen reopened = OpenHistoryStore(copy);
  ASSERT_TRUE(reopened.error.ok()) << StoreErrorText(reopened.error);
  const StoreLoad loaded = reopened.store->Load("777777");
  ASSERT_TRUE(loaded.fund.has_value()) << StoreErrorText(loaded.error);
  EXPECT_EQ(loaded.fund->days.size(), 9u);
}

}  // namespace
}  // namespace dalvex
