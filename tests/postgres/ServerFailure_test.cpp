// SPDX-License-Identifier: Apache-2.0
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <thread>

#include "tests/engine/store/store_fixture.h"

// What fails on a server says why in one line, leaves nothing half stored, and shows no password.
namespace orvspc::engine::store {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? "" : value;
}

// With the commands of tests/postgres/cluster.sh.
void Control(const char* name) {
  const auto command = Environment(name);
  ASSERT_NE(command, "") << "run by tests/postgres/run.sh";
  ASSERT_EQ(std::system(("( " + command + " ) >/dev/null 2>&1").c_str()), 0) << name;
}

void Psql(const std::string& sql, const std::string& database = "quality") {
  const auto line = "psql -q -v ON_ERROR_STOP=1 -h '" + Environment("ORVSPC_TEST_SERVER") +
                    "' -U postgres -d " + database + " -c \"" + sql + "\" >/dev/null 2>&1";
  ASSERT_EQ(std::system(line.c_str()), 0) << sql;
}

class ServerFailureTest : public StoreTest {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(tests::OnServer()) << "run by tests/postgres/run.sh"; }
  static std::string AddressOf(const std::string& user, const std::string& database,
                               const std::string& more = {}) {
    return "postgresql://" + user + "@/" + database + "?host=" + Environment("ORVSPC_TEST_SERVER") +
           more;
  }
  // As another role, in the schema of this test.
  std::string As(const std::string& role) const {
    auto address = Path();
    return address.replace(address.find("postgres@"), 9, role + "@");
  }
  std::string Schema() const {
    const auto path = Path();
    return path.substr(path.rfind("%3D") + 3);
  }

  static std::string OpeningFailure(const std::string& address, bool create = false) {
    return Checked(FailureOf([&] { OpenDatabase(address, create); }));
  }
  // One line without a password, or nothing.
  static std::string Checked(std::string failure) {
    EXPECT_EQ(failure.find('\n'), failure.npos) << failure;
    EXPECT_EQ(failure.find("hush"), failure.npos) << failure;
    return failure;
  }
  // What is said behind the address.
  static std::string Reason(const std::string& failure) {
    const auto at = failure.rfind(": ");
    return at == failure.npos ? failure : failure.substr(at + 2);
  }

  std::string Values(int from, int count) const {
    std::string text = "part,process,test,subgroup,time,value\n";
    for (int i = from; i < from + count; ++i) {
      char time[40];
      std::snprintf(time, sizeof time, "2024-01-%02dT%02d:%02d:%02d", 1 + i / 86400, i / 3600 % 24,
                    i / 60 % 60, i % 60);
      text += "A,P,T," + std::to_string(i) + "," + time + "," + std::to_string(i % 7) + "\n";
    }
    return text;
  }
  std::size_t Stored() {
    FlatSelection all;
    return Select(all.info, all.Filter()).subgroups.size();
  }
};

TEST_F(ServerFailureTest, WhatIsNotThereIsNamed) {
  const auto refused = OpeningFailure("postgresql://eve:hush@/quality?host=/nowhere");
  EXPECT_EQ(refused.rfind("postgresql://eve@/quality?host=/nowhere: there is no connection to its "
                          "server: ",
                          0),
            0U)
      << refused;
  EXPECT_NE(OpeningFailure("postgresql://127.0.0.1:1/quality?password=hush")
                .find("there is no connection to its server: "),
            std::string::npos);
  EXPECT_NE(OpeningFailure(AddressOf("postgres:hush", "none")).find("database \"none\" does not"),
            std::string::npos);
  EXPECT_NE(OpeningFailure(AddressOf("nobody:hush", "quality")).find("role \"nobody\" does not"),
            std::string::npos);
  const auto no_schema =
      AddressOf("postgres", "quality", "&options=-csearch_path%3Dno_such_schema");
  for (const bool create : {false, true}) {
    EXPECT_NE(OpeningFailure(no_schema, create).find("names no schema that is there"),
              std::string::npos);
  }
  EXPECT_NE(OpeningFailure("postgresql://eve:hush@/quality?nonsense=1")
                .find("there is no connection to its server"),
            std::string::npos);
}

TEST_F(ServerFailureTest, APasswordThatIsTakenForAHostIsHidden) {
  EXPECT_EQ(OpeningFailure("postgresql://eve:first@hush@/quality"),
            "postgresql://eve@/quality: there is no connection to its server");
}

TEST_F(ServerFailureTest, TheProgramPrintsNoPassword) {
  Import(Values(0, 3));
  const auto out = folder_.File("out");
  for (const char* command : {"chart --part nobody", "list nonsense", "chart --graph1 nonsense",
                              "import /nowhere.csv", "chart --max 5", "set time_zone nonsense"}) {
    const auto line = "'" ORVSPC_PROGRAM "' " + std::string(command) + " --db '" +
                      As("postgres:hush") + "' >'" + out + "' 2>&1";
    [[maybe_unused]] const int status = std::system(line.c_str());
    std::ifstream file(out);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(text, "") << command;
    EXPECT_EQ(text.find("hush"), text.npos) << text;
  }
}

TEST_F(ServerFailureTest, OnlyDatabasesOfUtf8AndOursAreUsed) {
  Psql("CREATE DATABASE ascii ENCODING 'SQL_ASCII' TEMPLATE template0", "postgres");
  EXPECT_NE(OpeningFailure(AddressOf("postgres", "ascii"), true)
                .find("its encoding is SQL_ASCII; UTF8 needed"),
            std::string::npos);
  Psql("DROP DATABASE ascii", "postgres");

  EXPECT_NE(OpeningFailure(Path()).find("is empty and no quality database"), std::string::npos);
  Psql("CREATE TABLE " + Schema() + ".other(x int)");
  EXPECT_NE(OpeningFailure(Path(), true).find("has other tables and is no quality database"),
            std::string::npos);
  Psql("DROP TABLE " + Schema() + ".other");
  EXPECT_EQ(OpeningFailure(Path(), true), "");
  EXPECT_EQ(FailureOf([&] { QualityDatabase::Create(Path()); }), Path() + ": is there already");
}

TEST_F(ServerFailureTest, ARoleDoesWhatItMayAndNoMore) {
  Import(Values(0, 3));
  Psql("DROP ROLE IF EXISTS reader; CREATE ROLE reader LOGIN");
  EXPECT_NE(OpeningFailure(As("reader")), "") << "it may not even see the schema";
  Psql("GRANT USAGE ON SCHEMA " + Schema() + " TO reader; GRANT SELECT ON ALL TABLES IN SCHEMA " +
       Schema() + " TO reader");
  auto read = QualityDatabase::Open(As("reader"));
  EXPECT_EQ(read.Streams().size(), 1U);
  const auto set = Checked(FailureOf([&] { read.Set("time_zone", "+02:00"); }));
  EXPECT_NE(set.find("its role may not do this: permission denied for table"), std::string::npos)
      << set;
  WriteFile(folder_.File("more.csv"), Values(3, 3));
  const auto import =
      Checked(FailureOf([&] { read.Import(folder_.File("more.csv"), ImportKind::Values); }));
  EXPECT_NE(import.find("its role may not do this: permission denied for table"), std::string::npos)
      << import;
  EXPECT_EQ(Stored(), 3U);
  EXPECT_EQ(read.Streams().size(), 1U) << "it still reads";
  Psql("DROP OWNED BY reader; DROP ROLE reader");
}

// The how-to has the rights of each.
TEST_F(ServerFailureTest, ARecorderStoresValuesAndNoLimits) {
  Import(Values(0, 3));
  std::ifstream how_to(ORVSPC_TESTS_DIR "/../docs/how-to/postgresql.md");
  std::string text{std::istreambuf_iterator<char>(how_to), {}};
  const auto from = text.find("```sql\n", text.find("<!-- roles -->")) + 7;
  text = text.substr(from, text.find("```", from) - from);
  constexpr std::string_view kSchema = "SCHEMA public";
  text.replace(text.find(kSchema), kSchema.size(), "SCHEMA " + Schema());
  Psql("DROP ROLE IF EXISTS orvspc_recorder, orvspc_reader, press7");
  Psql("SET search_path = " + Schema() + "; " + text + "; GRANT USAGE ON SCHEMA " + Schema() +
       " TO orvspc_reader; CREATE ROLE press7 LOGIN IN ROLE orvspc_recorder");
  auto press = QualityDatabase::Open(As("press7"));
  const auto store = [&](const std::string& csv, ImportKind kind) {
    WriteFile(folder_.File("more.csv"), csv);
    return Checked(FailureOf([&] { press.Import(folder_.File("more.csv"), kind); }));
  };
  EXPECT_EQ(store(Values(3, 1000), ImportKind::Values), "");
  EXPECT_EQ(store("part,process,test,subgroup,time,count,defect,job,comment,descriptor:Cavity\n"
                  "B,Q,D,1,2024-02-01,2,Scratch,J7,late,C1\n",
                  ImportKind::Values),
            "");
  EXPECT_EQ(store("type,time,name,process,acc\ndowntime,2024-02-01,Jam,P,A1\n", ImportKind::Events),
            "");
  EXPECT_EQ(Stored(), 1004U);
  const auto limits = store("part,test,usl,lsl\nA,T,9,1\n", ImportKind::Limits);
  EXPECT_NE(limits.find("its role may not do this: permission denied for table spec_limit"),
            std::string::npos)
      << limits;
  EXPECT_NE(Checked(FailureOf([&] {
              press.Set("time_zone", "+02:00");
            })).find("its role may not do this"),
            std::string::npos);
  Psql(
      "DROP OWNED BY orvspc_recorder, orvspc_reader, press7; "
      "DROP ROLE orvspc_recorder, orvspc_reader, press7");
}

TEST_F(ServerFailureTest, WhatTakesNoWritingIsReadAllTheSame) {
  Import(Values(0, 3));
  auto read = QualityDatabase::Open(Path() + "%20-cdefault_transaction_read_only%3Don");
  EXPECT_EQ(read.Streams().size(), 1U);
  const auto failure = Checked(FailureOf([&] { read.Set("time_zone", "+02:00"); }));
  EXPECT_NE(failure.find("may not be written to"), std::string::npos) << failure;
  EXPECT_EQ(read.Setting("time_zone"), "UTC");
}

TEST_F(ServerFailureTest, AStandbyIsReadAndNotWritten) {
  Import(Values(0, 300));
  Control("ORVSPC_TEST_STANDBY");
  auto standby = Path();
  const auto server = Environment("ORVSPC_TEST_SERVER");
  standby.replace(standby.find(server), server.size(), server + "/standby");
  const auto database = OpenDatabase(standby);
  SqlStoreOf(*database)->Sharing().ShareFrom(50);
  FlatSelection all;
  DataSet data;
  EXPECT_TRUE(SqlStoreOf(*database)->Select(all.info, all.Filter(), {}, data));
  EXPECT_EQ(data.subgroups.size(), 300U);
  auto read = QualityDatabase(database);
  const auto failure = Checked(FailureOf([&] { read.Set("time_zone", "+02:00"); }));
  EXPECT_EQ(Reason(failure), "may not be written to");
  EXPECT_EQ(read.Streams().size(), 1U);
}

TEST_F(ServerFailureTest, AWriterThatWaitsTooLongSaysSo) {
  Import(Values(0, 3));
  const auto other = OpenAnother(Path());
  const Transaction writing(*other, TransactionKind::Write);
  WriteFile(folder_.File("more.csv"), Values(3, 3));
  const ImportOptions options{.patience = std::chrono::milliseconds(200)};
  const auto failure = Checked(
      FailureOf([&] { ImportCsv(folder_.File("more.csv"), Db(), ImportKind::Values, options); }));
  EXPECT_EQ(Reason(failure), "is locked by another program");
  EXPECT_EQ(Stored(), 3U);
}

TEST_F(ServerFailureTest, NoReaderSeesHalfOfWhatManyWritersStore) {
  constexpr int kWriters = 20, kReaders = 50, kImports = 3, kSubgroups = 40;
  Import(Values(0, kSubgroups));
  std::atomic<int> writing = kWriters, halves = 0, readings = 0;
  std::atomic<int> failed = 0;
  std::vector<std::thread> threads;
  for (int writer = 0; writer < kWriters; ++writer) {
    threads.emplace_back([&, writer] {
      auto database = QualityDatabase::Open(Path());
      const auto file = folder_.File("of" + std::to_string(writer) + ".csv");
      for (int i = 1; i <= kImports; ++i) {
        auto text = Values(0, kSubgroups);
        const auto part = "W" + std::to_string(writer) + "x" + std::to_string(i) + ",P,";
        for (auto at = text.find("A,P,"); at != text.npos; at = text.find("A,P,", at)) {
          text.replace(at, 4, part);
        }
        WriteFile(file, text);
        if (!FailureOf([&] { database.Import(file, ImportKind::Values); }).empty()) ++failed;
      }
      --writing;
    });
  }
  for (int reader = 0; reader < kReaders; ++reader) {
    threads.emplace_back([&] {
      const auto database = QualityDatabase::Open(Path());
      while (writing > 0) {
        for (const auto& stream : database.Streams()) halves += stream.subgroups != kSubgroups;
        ++readings;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failed, 0);
  EXPECT_EQ(halves, 0);
  EXPECT_GT(readings, kReaders);
  EXPECT_EQ(QualityDatabase::Open(Path()).Streams().size(), 1U + kWriters * kImports);
}

// By what the server itself reports.
TEST_F(ServerFailureTest, StatesOfTheServerBecomeKinds) {
  Db();
  const auto connection = OpenAnother(Path());
  struct Row {
    const char* state;
    SqlError::Kind kind;
    const char* reason;
  };
  constexpr Row kRows[] = {
      {"53100", SqlError::Kind::Full, "there is no room left on the device"},
      {"25006", SqlError::Kind::ReadOnly, "may not be written to"},
      {"55P03", SqlError::Kind::Locked, "is locked by another program"},
      {"40P01", SqlError::Kind::Locked, "is locked by another program"},
      {"23505", SqlError::Kind::Constraint, "said"},
      {"XX001", SqlError::Kind::Damaged, "is damaged: said"},
      {"42501", SqlError::Kind::Other, "its role may not do this: said"},
      {"53200", SqlError::Kind::Other, "its server has no memory left: said"},
      {"57014", SqlError::Kind::Other, "its server stopped the statement: said"},
      {"22012", SqlError::Kind::Other, "said"},
      {"57P01", SqlError::Kind::Lost, "the connection to its server was lost"},
  };
  for (const auto& row : kRows) {
    try {
      connection->Execute("DO $$ BEGIN RAISE EXCEPTION E'said\\nmore' USING ERRCODE = '" +
                          std::string(row.state) + "'; END $$");
      ADD_FAILURE() << row.state;
    } catch (const SqlError& error) {
      EXPECT_EQ(error.Which(), row.kind) << row.state;
      EXPECT_EQ(ReasonOf(error), row.reason) << row.state;
    }
  }
}

TEST_F(ServerFailureTest, AReadingGoesOnAfterARestart) {
  Import(Values(0, 300));
  Opened()->Sharing().ShareFrom(50);
  EXPECT_EQ(Stored(), 300U);
  Control("ORVSPC_TEST_STOP");
  FlatSelection all;
  DataSet data;
  EXPECT_FALSE(Opened()->Select(all.info, all.Filter(), {}, data));
  const auto failure = Db().TakeFailure();
  ASSERT_TRUE(failure);
  EXPECT_NE(Checked(failure->description).find("there is no connection to its server: "),
            std::string::npos)
      << failure->description;
  EXPECT_NE(OpeningFailure(Path()).find("there is no connection to its server: "),
            std::string::npos);
  Control("ORVSPC_TEST_START");
  EXPECT_EQ(Stored(), 300U);
  Control("ORVSPC_TEST_STOP");
  Control("ORVSPC_TEST_START");
  Data().Set("time_zone", "+02:00");
  EXPECT_EQ(Data().Setting("time_zone"), "+02:00");
}

// The connections of others are ended while they read.
TEST_F(ServerFailureTest, AReadingThatLosesItsConnectionIsTriedOnceMore) {
  Import(Values(0, 3000));
  std::atomic<bool> done = false;
  std::thread ends([&] {
    while (!done) {
      Psql(
          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE application_name = "
          "'orvspc' AND state <> 'idle'");
    }
  });
  int read = 0, failed = 0;
  for (int round = 0; round < 300; ++round) {
    FlatSelection all;
    DataSet data;
    if (Opened()->Select(all.info, all.Filter(), {}, data)) {
      ASSERT_EQ(data.subgroups.size(), 3000U);
      ++read;
    } else {
      const auto failure = Db().TakeFailure();
      ASSERT_TRUE(failure);
      EXPECT_NE(Checked(failure->description).find("connection to its server"), std::string::npos)
          << failure->description;
      ++failed;
    }
  }
  done = true;
  ends.join();
  EXPECT_GT(read, 290) << failed;
}

TEST_F(ServerFailureTest, AServerThatDiesInAnImportHasAllOfItOrNothing) {
  Import(Values(0, 10));
  WriteFile(folder_.File("many.csv"), Values(10, 60000));
  for (const double share : {0.0, 0.2, 0.5}) {
    bool struck = false;
    ImportOptions options;
    options.progress = [&](std::int64_t so_far, std::int64_t size) {
      if (struck || static_cast<double>(so_far) < share * static_cast<double>(size)) return;
      struck = true;
      Control("ORVSPC_TEST_KILL");
    };
    const auto failure = Checked(
        FailureOf([&] { ImportCsv(folder_.File("many.csv"), Db(), ImportKind::Values, options); }));
    ASSERT_TRUE(struck);
    EXPECT_EQ(Reason(failure), "the connection to its server was lost") << failure;
    Control("ORVSPC_TEST_START");
    EXPECT_EQ(Stored(), 10U) << share;
  }
}

// At any moment, of the commit too.
TEST_F(ServerFailureTest, AServerThatDiesAtAnyMomentHasAllOfAnImportOrNothing) {
  constexpr int kSubgroups = 2000;
  Import(Values(0, 10));
  std::size_t before = 10;
  int all = 0, nothing = 0;
  for (int round = 0; round < 12; ++round) {
    WriteFile(folder_.File("some.csv"), Values(10 + round * kSubgroups, kSubgroups));
    std::thread killer([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(2 + 7 * round));
      Control("ORVSPC_TEST_KILL");
    });
    const auto failure = Checked(
        FailureOf([&] { ImportCsv(folder_.File("some.csv"), Db(), ImportKind::Values, {}); }));
    killer.join();
    Control("ORVSPC_TEST_START");
    const auto now = Stored();
    if (failure.empty()) {
      EXPECT_EQ(now, before + kSubgroups) << "what was done is there";
    }
    EXPECT_TRUE(now == before || now == before + kSubgroups) << now;
    ++(now == before ? nothing : all);
    before = now;
  }
  EXPECT_GT(nothing, 0);
  EXPECT_GT(all, 0);
}

}  // namespace
}  // namespace orvspc::engine::store
