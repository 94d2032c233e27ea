// SPDX-License-Identifier: Apache-2.0
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "engine/sql/counter.h"
#include "engine/store/digest.h"
#include "engine/time/calendar.h"
#include "engine/write/log/Log.h"
#include "tests/engine/store/store_fixture.h"
#include "tests/engine/watched_device.h"

namespace orvspc::engine::store {
namespace {

namespace fs = std::filesystem;

class BackupTest : public StoreTest {
 protected:
  BackupTest() {
    Import(
        "part,process,test,subgroup,time,value\n"
        "Shaft,Lathe,Width,1,2024-01-01,10\n"
        "Shaft,Lathe,Width,2,2024-01-02,11\n"
        "Shaft,Mill,Length,3,2024-01-03,50\n");
  }

  std::string File(const std::string& name) const { return folder_.File(name); }
  // The names in a folder.
  static std::set<std::string> FilesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  std::string BackupFailure(const std::string& to, const BackupOptions& options = {}) {
    return FailureOf([&] { Data().Backup(to, options); });
  }
  // As many pages as a backup copies in several steps.
  void Enlarge() {
    std::string text(7'000'000, 'x');
    for (std::size_t i = 0; i < text.size(); i += 7) text[i] = static_cast<char>('a' + i % 26);
    const auto db = OpenAnother(Path());
    db->Execute("PRAGMA wal_autocheckpoint=0");
    Transaction writing(*db, TransactionKind::Write);
    Query(*db, "INSERT INTO comment(id, subgroup, tsno, time, note) VALUES(?1, 1, 0, 0, ?2)",
          TakeIds(*db, "comment"), text)
        .Run();
    writing.Commit();
  }
  static std::int64_t NumberIn(Connection& db, const std::string& sql) {
    Query query(db, Kept(sql));
    return query.Step() ? query.Int64(0) : -1;
  }
  // Texts of statements must live as long as connections.
  static std::string_view Kept(const std::string& text) {
    static std::set<std::string> texts;
    return *texts.insert(text).first;
  }
  static std::string IdentityOf(const std::string& path) {
    return log::IdentityOf(*OpenAnother(path));
  }
  static std::string DigestIn(const std::string& path) {
    const auto db = OpenAnother(path);
    Transaction reading(*db, TransactionKind::Read);
    return DigestOf(*db).all;
  }
};

TEST_F(BackupTest, ItIsTheSameDatabase) {
  const auto report = Data().Backup(File("b.db"));
  EXPECT_EQ(report.path, File("b.db"));
  EXPECT_EQ(report.bytes, static_cast<std::int64_t>(fs::file_size(File("b.db"))));
  EXPECT_TRUE(report.deleted.empty());
  EXPECT_EQ(DigestIn(File("b.db")), DigestIn(Path()));
  EXPECT_EQ(IdentityOf(File("b.db")), IdentityOf(Path()));
  const auto check = QualityDatabase::Check(File("b.db"));
  EXPECT_TRUE(check.finds.empty());
  EXPECT_EQ(check.subgroups, 3);
}

TEST_F(BackupTest, UnderFourWritersItIsAStateThatWas) {
  constexpr int kWriters = 4, kBackups = 6;
  Enlarge();
  std::atomic<bool> is_over = false;
  std::atomic<int> failed = 0;
  std::array<std::atomic<int>, kWriters> begun{}, done{};
  std::vector<std::thread> writers;
  struct Stop {
    std::atomic<bool>& is_over;
    std::vector<std::thread>& writers;
    ~Stop() {
      is_over = true;
      for (auto& writer : writers) writer.join();
    }
  } const stop{is_over, writers};
  for (std::size_t i = 0; i < kWriters; ++i) {
    writers.emplace_back([&, i] {
      try {
        const auto db = OpenAnother(Path());
        const auto prefix = "w" + std::to_string(i) + " ";
        while (!is_over) {
          const auto name = prefix + std::to_string(++begun[i]);
          Transaction writing(*db, TransactionKind::Write);
          Query(*db, "INSERT INTO part(id, name) VALUES(?1, ?2)", TakeIds(*db, "part"), name).Run();
          Query(*db, "INSERT INTO process(id, name) VALUES(?1, ?2)", TakeIds(*db, "process"), name)
              .Run();
          writing.Commit();
          ++done[i];
        }
      } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
        ++failed;
      }
    });
  }
  const auto written = [&] {
    int all = 0;
    for (const auto& each : done) all += each;
    return all;
  };
  int written_meanwhile = 0;
  for (int round = 0; round < kBackups && failed == 0; ++round) {
    const auto path = File("b" + std::to_string(round) + ".db");
    std::array<int, kWriters> least{};
    std::ranges::copy(done, least.begin());
    const int before = written();
    int steps = 0;
    Data().Backup(path, {.progress = [&](int) {
                    ++steps;
                    // So that there are commits between the steps.
                    const int now = written();
                    while (failed == 0 && written() < now + 4) {
                      std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                  }});
    EXPECT_GE(steps, 1);
    written_meanwhile += written() - before;
    EXPECT_TRUE(QualityDatabase::Check(path).finds.empty());
    const auto db = OpenAnother(path);
    for (std::size_t i = 0; i < kWriters; ++i) {
      const auto like = " WHERE name LIKE 'w" + std::to_string(i) + " %'";
      const auto parts = NumberIn(*db, "SELECT count(*) FROM part" + like);
      EXPECT_EQ(parts, NumberIn(*db, "SELECT count(*) FROM process" + like));
      EXPECT_EQ(NumberIn(*db,
                         "SELECT count(*) FROM part a JOIN process b ON a.name = b.name"
                         " WHERE a.name LIKE 'w" +
                             std::to_string(i) + " %'"),
                parts);
      // All that was committed before, and nothing that came after.
      EXPECT_GE(parts, least[i]);
      EXPECT_LE(parts, begun[i]);
    }
  }
  EXPECT_GE(written_meanwhile, kBackups * 4) << "writers have to go on";
}

TEST_F(BackupTest, PagesThatAreInTheLogAloneHaveTheirChecksums) {
  const auto reader = OpenAnother(Path());
  Transaction reading(*reader, TransactionKind::Read);
  NumberIn(*reader, "SELECT count(*) FROM part");
  Enlarge();
  ASSERT_GT(fs::file_size(Path() + "-wal"), 7'000'000U);
  Data().Backup(File("b.db"));
  const auto check = QualityDatabase::Check(File("b.db"));
  for (const auto& find : check.finds) ADD_FAILURE() << find.place << ": " << find.reason;
  EXPECT_EQ(DigestIn(File("b.db")), DigestIn(Path()));
}

TEST_F(BackupTest, AFullDiskLeavesNoFile) {
  Enlarge();
  Data().Backup(File("b.db"));
  const auto size = static_cast<std::int64_t>(fs::file_size(File("b.db")));
  fs::remove(File("b.db"));
  const auto files = FilesIn(fs::path(Path()).parent_path());
  int refused = 0;
  for (int tenth = 0; tenth <= 10; ++tenth) {
    WatchedDevice device(size * tenth / 10 - 1);
    EXPECT_EQ(BackupFailure(File("b.db")), File("b.db") + ": there is no room left on the device")
        << tenth;
    EXPECT_EQ(FilesIn(fs::path(Path()).parent_path()), files) << tenth;
    ++refused;
  }
  EXPECT_EQ(refused, 11);
  // With the journal of a first page, and the index of the log.
  WatchedDevice device(size + 100'000);
  EXPECT_EQ(BackupFailure(File("b.db")), "");
  EXPECT_TRUE(fs::exists(File("b.db")));
}

TEST_F(BackupTest, ADamagedPageIsNotCopied) {
  Enlarge();
  db_.reset();
  const auto size = fs::file_size(Path());
  std::fstream file(Path(), std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(static_cast<std::streamoff>(size / 2 / 4096 * 4096 + 100));
  file.put('\x7f');
  file.close();
  const auto page = std::to_string(size / 2 / 4096 + 1);
  EXPECT_EQ(BackupFailure(File("b.db")),
            Path() + ": is damaged: page " + page + " does not match its checksum");
  EXPECT_FALSE(fs::exists(File("b.db")));
}

// Rows that were written again are on pages that match.
TEST_F(BackupTest, WhatDoesNotFitItsOwnChecksumIsNotCopied) {
  std::string text = "part,process,test,subgroup,time,value\n";
  for (int i = 0; i < 600; ++i) {
    text += "Ring,Press,Weight,w" + std::to_string(i) + "," + std::to_string(1980 + i / 12) + "-" +
            (i % 12 < 9 ? "0" : "") + std::to_string(i % 12 + 1) + "-01," +
            std::to_string(10 + i % 7) + "\n";
  }
  Import(text);
  const auto refusal = File("b.db") + ": is not made, since what was copied is damaged: ";
  const struct {
    std::string table, row, said;
  } cases[] = {{"measurement_chunk", "stream = 3",
                "The values of Ring / Press / Weight from 1980-01-01T00:00:00 to "},
               {"measurement", "stream = 2",
                "The values of Shaft / Mill / Length at 2024-01-03T00:00:00 are damaged: their "
                "checksum does not fit"},
               {"subgroup_block", "block = 1",
                "The names of the subgroups from 256 on are damaged: their checksum does not fit"}};
  for (const auto& [table, row, said] : cases) {
    const auto where = table + " WHERE " + row;
    RunSql(Path(), "CREATE TABLE kept AS SELECT * FROM " + where + "; UPDATE " + table +
                       " SET packed = CAST(substr(packed, 1, 29) || x'a5' || substr(packed, 31) "
                       "AS BLOB) WHERE " +
                       row);
    for (const bool as_copy : {false, true}) {
      const auto failure = BackupFailure(File("b.db"), {.as_copy = as_copy});
      EXPECT_EQ(failure.rfind(refusal + said, 0), 0U) << table << ": " << failure;
      EXPECT_FALSE(fs::exists(File("b.db")));
    }
    EXPECT_FALSE(QualityDatabase::Check(Path()).finds.empty());
    RunSql(Path(), "DELETE FROM " + where + "; INSERT INTO " + table +
                       " SELECT * FROM kept; DROP TABLE kept");
  }
  EXPECT_EQ(BackupFailure(File("b.db")), "");
}

TEST_F(BackupTest, WhatTheDeviceChangesHasNoName) {
  Enlarge();
  std::size_t written = 0;
  {
    WatchedDevice device;
    device.on_write = [&](std::string_view name, std::span<std::byte> data) {
      if (name.find(".db.new-") == name.npos || data.size() != 4096) return SQLITE_OK;
      if (++written == 500) data[1000] ^= std::byte{1};
      return SQLITE_OK;
    };
    const auto failure = BackupFailure(File("b.db"));
    EXPECT_EQ(
        failure.rfind(File("b.db") + ": is not made, since what was copied is damaged: page "), 0U)
        << failure;
  }
  EXPECT_GT(written, 500U);
  EXPECT_FALSE(fs::exists(File("b.db")));
}

TEST_F(BackupTest, WhatIsThereStays) {
  WriteFile(File("b.db"), "somebody's");
  EXPECT_EQ(BackupFailure(File("b.db")), File("b.db") + ": is there already");
  EXPECT_EQ(BackupFailure(Path()), Path() + ": is there already");
  EXPECT_EQ(fs::file_size(File("b.db")), 10U);
}

TEST_F(BackupTest, AFolderThatIsNotThereIsNamed) {
  EXPECT_EQ(BackupFailure(File("none/b.db")),
            File("none/b.db") + ": there is no folder " + File("none"));
}

TEST_F(BackupTest, InAFolderTheTimeIsItsName) {
  fs::create_directory(File("kept"));
  const time::FixedNow now(1709209800);
  EXPECT_EQ(Data().Backup(File("kept")).path, File("kept/q-20240229T123000Z.db"));
  EXPECT_EQ(BackupFailure(File("kept")), File("kept/q-20240229T123000Z.db") + ": is there already");
}

TEST_F(BackupTest, TheNewestAreKept) {
  fs::create_directory(File("kept"));
  for (int day = 0; day < 5; ++day) {
    const time::FixedNow now(1709209800 + day * 86400);
    const auto report = Data().Backup(File("kept"), {.keep = 3});
    EXPECT_EQ(report.deleted.size(), day < 3 ? 0U : 1U);
    if (day == 4) {
      EXPECT_EQ(report.deleted.front(), File("kept/q-20240301T123000Z.db"));
    }
  }
  const std::set<std::string> left = {"q-20240302T123000Z.db", "q-20240303T123000Z.db",
                                      "q-20240304T123000Z.db"};
  EXPECT_EQ(FilesIn(File("kept")), left);
}

TEST_F(BackupTest, NothingElseIsDeleted) {
  fs::create_directory(File("kept"));
  const auto made = [&](int day) {
    const time::FixedNow now(1709209800 + day * 86400);
    return Data().Backup(File("kept")).path;
  };
  // Names that are not the whole of it.
  const auto first = made(0);
  for (const char* name : {"q-20240101T000000Z.db.txt", "q-20240101T000000.db", "q-2024010.db",
                           "my q-20240101T000000Z.db", "q-20240101T00000xZ.db", "q.db"}) {
    fs::copy_file(first, fs::path(File("kept")) / name);
  }
  // No database; a folder; a link.
  WriteFile(File("kept/q-20230101T000000Z.db"), "a diary");
  fs::create_directory(File("kept/q-20230102T000000Z.db"));
  fs::copy_file(first, File("elsewhere.db"));
  fs::create_symlink(File("elsewhere.db"), File("kept/q-20230103T000000Z.db"));
  // Of another database, and of one of its own.
  QualityDatabase::Create(File("other.db"));
  fs::copy_file(File("other.db"), File("kept/q-20230104T000000Z.db"));
  Data().Backup(File("kept/q-20230105T000000Z.db"), {.as_copy = true});
  // In use.
  fs::copy_file(first, File("kept/q-20230106T000000Z.db"));
  WriteFile(File("kept/q-20230106T000000Z.db-wal"), "");
  auto files = FilesIn(File("kept"));
  made(1);
  const time::FixedNow now(1709209800 + 2 * 86400);
  const auto report = Data().Backup(File("kept"), {.keep = 1});
  EXPECT_EQ(report.deleted, (std::vector<std::string>{File("kept/q-20240229T123000Z.db"),
                                                      File("kept/q-20240301T123000Z.db")}));
  files.erase("q-20240229T123000Z.db");
  files.insert("q-20240302T123000Z.db");
  EXPECT_EQ(FilesIn(File("kept")), files);
  EXPECT_TRUE(fs::exists(File("elsewhere.db")));
}

// As by a clock that went back.
TEST_F(BackupTest, TheOneThatWasMadeStaysThoughOthersAreNewerByName) {
  fs::create_directory(File("kept"));
  for (const int day : {7, 8, 0}) {
    const time::FixedNow now(1709209800 + day * 86400);
    Data().Backup(File("kept"), {.keep = 1});
  }
  EXPECT_EQ(FilesIn(File("kept")), std::set<std::string>{"q-20240229T123000Z.db"});
}

TEST_F(BackupTest, OnlyInAFolderBackupsAreKept) {
  EXPECT_EQ(BackupFailure(File("b.db"), {.keep = 2}),
            File("b.db") + ": only of backups in a folder are so many kept, at least 1");
  EXPECT_FALSE(fs::exists(File("b.db")));
}

TEST_F(BackupTest, ACopyGoesOnAsADatabaseOfItsOwn) {
  Data().Backup(File("lab.db"), {.as_copy = true, .actor = {"Ann", ""}, .reason = "for the lab"});
  EXPECT_NE(IdentityOf(File("lab.db")), IdentityOf(Path()));
  EXPECT_EQ(DigestIn(File("lab.db")), DigestIn(Path()));
  EXPECT_TRUE(QualityDatabase::Check(File("lab.db")).finds.empty());
  const auto db = OpenAnother(File("lab.db"));
  Query entry(*db,
              "SELECT who, operation, object, before, after, reason FROM log "
              "ORDER BY seq DESC LIMIT 1");
  ASSERT_TRUE(entry.Step());
  EXPECT_EQ(entry.Text(0), "Ann");
  EXPECT_EQ(entry.Text(1), "copy");
  EXPECT_EQ(entry.Text(2), "database");
  EXPECT_EQ(entry.Text(3), R"({"uuid":")" + IdentityOf(Path()) + "\"}");
  EXPECT_EQ(entry.Text(4), R"({"uuid":")" + IdentityOf(File("lab.db")) + "\"}");
  EXPECT_EQ(entry.Text(5), "for the lab");
  const auto entries = [](const std::string& path) {
    return NumberIn(*OpenAnother(path), "SELECT count(*) FROM log");
  };
  EXPECT_EQ(entries(File("lab.db")), entries(Path()) + 1);
}

TEST_F(BackupTest, AReasonThatIsTooShortLeavesNoFile) {
  EXPECT_EQ(BackupFailure(File("lab.db"), {.as_copy = true, .reason = "x"}),
            "--reason: say why, in 3 to 500 characters");
  EXPECT_FALSE(fs::exists(File("lab.db")));
}

TEST_F(BackupTest, ADatabaseThatMayOnlyBeReadIsBackedUp) {
  fs::create_directory(File("closed"));
  db_.reset();
  fs::copy_file(Path(), File("closed/q.db"));
  ASSERT_EQ(chmod(File("closed/q.db").c_str(), 0444), 0);
  ASSERT_EQ(chmod(File("closed").c_str(), 0555), 0);
  ASSERT_EQ(chmod(fs::path(Path()).parent_path().c_str(), 0777), 0);
  const auto child = fork();
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(2);
    const auto failure =
        FailureOf([&] { QualityDatabase::Open(File("closed/q.db")).Backup(File("b.db")); });
    _exit(failure.empty() ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_EQ(chmod(File("closed").c_str(), 0777), 0);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(QualityDatabase::Check(File("b.db")).finds.empty());
  EXPECT_EQ(FilesIn(File("closed")), std::set<std::string>{"q.db"});
}

class BackupPlaceTest : public StoreTest {};

TEST_F(BackupPlaceTest, AServerHasBackupsOfItsOwn) {
  if (tests::OnServer()) {
    const auto failure = FailureOf([&] { Data().Backup(folder_.File("b.db")); });
    EXPECT_NE(failure.find(": is on a server, whose backups are those of pg_dump "
                           "(docs/how-to/postgresql.md)"),
              std::string::npos)
        << failure;
    EXPECT_FALSE(fs::exists(folder_.File("b.db")));
    return;
  }
  EXPECT_EQ(FailureOf([&] { Data().Backup("postgresql://ann:secret@host/q"); }),
            "postgresql://ann@host/q: a backup is a file; copy writes to a server");
}

}  // namespace
}  // namespace orvspc::engine::store
