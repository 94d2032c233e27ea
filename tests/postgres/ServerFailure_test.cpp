// SPDX-License-Identifier: Apache-2.0
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>

#include "engine/schema/schema.h"
#include "tests/host/program_path.h"
#include "tests/postgres/server_fixture.h"

// What fails on a server says why in one line, leaves nothing half stored, and shows no password.
namespace orvspc::engine::store {
namespace {

class ServerFailureTest : public ServerTest {};

TEST_F(ServerFailureTest, WhatIsNotThereIsNamed) {
  const auto refused = OpeningFailure("postgresql://eve:hush@/quality?host=/nowhere");
  EXPECT_EQ(refused.rfind("postgresql://eve@/quality?host=/nowhere: there is no connection to its "
                          "server: ",
                          0),
            0U)
      << refused;
  EXPECT_NE(refused.find("(on socket \"/nowhere/.s.PGSQL.5432\")"), refused.npos) << refused;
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
  EXPECT_EQ(OpeningFailure("postgresql://eve:hush@/quality?nonsense=1"),
            "postgresql://eve@/quality?nonsense=1: there is no connection to its server: the "
            "address cannot be read: invalid URI query parameter: \"nonsense\"");
}

TEST_F(ServerFailureTest, APasswordThatIsTakenForAHostIsHidden) {
  const std::string reason =
      ": there is no connection to its server; a %, /, ?, & or @ in a name or password is written "
      "as %25, %2F, %3F, %26 or %40";
  EXPECT_EQ(OpeningFailure("postgresql://eve:first@hush@/quality"),
            "postgresql://eve@/quality" + reason);
  EXPECT_EQ(OpeningFailure("postgresql:///quality?host=there%40here&password=hush"),
            "postgresql:///quality?host=there%40here" + reason);
  EXPECT_EQ(
      OpeningFailure("postgresql://eve:12/hush@/quality?host=" + Environment("ORVSPC_TEST_SERVER")),
      "postgresql://eve@/quality?host=" + Environment("ORVSPC_TEST_SERVER") + reason);
  EXPECT_EQ(OpeningFailure("postgresql://eve:hush/word@/quality"),
            "postgresql://eve@/quality" + reason);
}

// libpq quotes what it cannot read.
TEST_F(ServerFailureTest, AnAddressThatCannotBeReadIsNotQuoted) {
  struct Row {
    const char* address;
    const char* shown;
  };
  constexpr Row kRows[] = {
      {"postgresql://eve:50%off-hush@localhost:1/q", "postgresql://eve@localhost:1/q"},
      {"postgresql://eve:hush%00@localhost:1/q", "postgresql://eve@localhost:1/q"},
      {"postgresql://localhost:1/q?password=hu%zzsh", "postgresql://localhost:1/q"},
      {"postgresql://localhost:1/q?password=a&hush", "postgresql://localhost:1/q"},
      {"postgresql://eve:a/b?hush@localhost:1/q", "postgresql://eve@localhost:1/q"},
  };
  for (const auto& row : kRows) {
    const auto expected =
        row.shown + std::string(
                        ": there is no connection to its server: the address cannot "
                        "be read; a %, /, ?, & or @ in a name or password is written "
                        "as %25, %2F, %3F, %26 or %40");
    EXPECT_EQ(OpeningFailure(row.address), expected);
    const auto copying = FailureOf([&] { Data().CopyTo(row.address); });
    EXPECT_EQ(copying, expected);
  }
}

// It is neither shown whole nor made a file.
TEST_F(ServerFailureTest, AMistypedSchemeIsRefusedAsOne) {
  Import(Values(0, 3));
  const auto before = std::filesystem::current_path();
  std::filesystem::current_path(folder_.File(""));
  WriteFile("some.csv", Values(0, 3));
  const auto files = [] {
    std::set<std::filesystem::path> names;
    for (const auto& each : std::filesystem::directory_iterator(".")) names.insert(each.path());
    return names;
  };
  const auto files_before = files();
  struct Row {
    const char* address;
    const char* shown;
  };
  constexpr Row kRows[] = {
      {"postgressql://eve:hush@localhost/q", "postgressql://eve@localhost/q"},
      {"postgre:///q?password=hush", "postgre:///q"},
      {"postgresql:/eve:hush@localhost", "postgresql:/eve@localhost"},
      {"postgresql:eve:hush@localhost", "postgresql:eve@localhost"},
      {"jdbc:postgresql://eve:hush@localhost/q", "jdbc:postgresql://eve@localhost/q"},
      {" postgresql://eve:hush@localhost/q", " postgresql://eve@localhost/q"},
  };
  for (const auto& row : kRows) {
    const auto expected = std::string(row.shown) +
                          ": there is no such file, and an address of a database begins with "
                          "postgresql:// or postgres://; a file of that name has ./ before it";
    EXPECT_EQ(OpeningFailure(row.address), expected);
    EXPECT_EQ(OpeningFailure(row.address, true), expected);
    EXPECT_EQ(FailureOf([&] {
                QualityDatabase::ImportInto(row.address, "some.csv", ImportKind::Values);
              }),
              expected);
    EXPECT_EQ(FailureOf([&] { Data().CopyTo(row.address); }), expected);
  }
  EXPECT_EQ(files(), files_before);
  std::filesystem::current_path(before);
}

TEST_F(ServerFailureTest, ASchemeMayBeInCapitals) {
  Import(Values(0, 3));
  auto path = Path();
  path.replace(0, 10, "PostgreSQL");
  EXPECT_EQ(QualityDatabase::Open(path).Streams().size(), 1U);
}

TEST_F(ServerFailureTest, TheProgramPrintsNoPassword) {
  Import(Values(0, 3));
  const auto out = folder_.File("out");
  const auto check = [&](const std::string& words) {
    // A word that is taken for a file may be made.
    const auto line = "cd '" + folder_.File("") + "' && '" + host::ProgramPath() + "' " + words +
                      " >'" + out + "' 2>&1";
    [[maybe_unused]] const int status = std::system(line.c_str());
    std::ifstream file(out);
    const std::string text{std::istreambuf_iterator<char>(file), {}};
    EXPECT_NE(text, "") << words;
    EXPECT_EQ(text.find("hush"), text.npos) << text;
    EXPECT_EQ(text.find("zzsh"), text.npos) << text;
  };
  for (const char* command : {"chart --part nobody", "list nonsense", "chart --graph1 nonsense",
                              "import /nowhere.csv", "chart --max 5", "set time_zone nonsense"}) {
    check(std::string(command) + " --db '" + As("postgres:hush") + "'");
  }
  // Whatever is wrong with the address, and wherever it is given.
  for (const char* address :
       {"postgresql://eve:50%off-hush@localhost:1/q", "postgresql://eve:a/hush@localhost:1/q",
        "postgresql://eve:hush/a@localhost:1/q", "postgresql://eve:a?hush@localhost:1/q",
        "postgresql://localhost:1/q?password=hu%zzsh", "POSTGRESQL://eve:hush@localhost:1/q",
        "postgressql://eve:hush@h/q", "postgre://eve:a=hush@h/q", "postgresql:/eve:hush@h",
        "jdbc:postgresql://eve:hush@h/q?x=y", " postgresql://eve:hush@h/q", "eve:hush@h/q",
        "--postgresql://eve:hush@h/q", "--postgresql://eve:hush=a@h/q", "-postgresql://eve:hush@h",
        "POSTGRES://localhost/q?password=hush", "host=localhost user=eve password=hush",
        "host=/run password=hush/word", "host=localhost password = '\\''a hush'\\''"}) {
    const auto word = "'" + std::string(address) + "'";
    check(word);
    check("list parts --db " + word);
    check("list --db=" + word);
    check("list " + word);
    check("list parts " + word + " --db q.db");
    check("list --max=" + word + " --db q.db");
    check("chart --since " + word + " --db '" + Path() + "'");
    check("chart --part " + word + " --db '" + Path() + "'");
    check("import " + word + " --db '" + Path() + "'");
    check("copy --db '" + Path() + "' --to " + word);
    check("chart --db '" + Path() + "' -o " + word + ".nonsense");
  }
}

// On a terminal, which shows for what it waits.
TEST_F(ServerFailureTest, AnImportThatWaitsShowsNoPassword) {
  Import(Values(0, 3));
  const auto file = folder_.File("more.csv"), out = folder_.File("out");
  WriteFile(file, Values(3, 6));
  std::promise<void> has_begun;
  std::thread other([&] {
    Opened()->Write([&](Connection& db) {
      db.Execute("UPDATE part SET active = 1");
      has_begun.set_value();
      std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    });
  });
  has_begun.get_future().wait();
  const auto line = "script -qec \"'" + host::ProgramPath() + "' import '" + file + "' --db '" +
                    As("postgres:hush") + "'\" '" + out + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(line.c_str()), 0);
  other.join();
  std::ifstream shown(out);
  const std::string text{std::istreambuf_iterator<char>(shown), {}};
  EXPECT_NE(text.find("import: waiting for another program that writes postgresql://postgres@"),
            std::string::npos)
      << text;
  // The first line of the record is the command.
  EXPECT_EQ(text.find("hush", text.find('\n')), std::string::npos) << text;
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

// Neither one record nor a batch.
TEST_F(ServerFailureTest, ARefusedFirstRecordLeavesNoTables) {
  const auto has_tables = [&] {
    const auto connection = OpenToFill(Path());
    return HasTables(*connection, Path());
  };
  NewRecord record;
  record.part = "A";
  record.process = "P";
  record.test = "T";
  record.pieces.push_back({1e301, 0, 0, "", "", ""});
  const Actor ann{"Ann", ""};
  EXPECT_THROW(QualityDatabase::RecordInto(Path(), {&record, 1}, ann, NewNames::Create), Refused);
  EXPECT_FALSE(has_tables());
  BatchOptions options;
  options.names = NewNames::Create;
  EXPECT_THROW(QualityDatabase::RecordBatchInto(Path(), {&record, 1}, ann, options), Refused);
  EXPECT_FALSE(has_tables());
  options.skip_refused = true;
  const auto batch = QualityDatabase::RecordBatchInto(Path(), {&record, 1}, ann, options);
  EXPECT_EQ(batch.refused.size(), 1U);
  EXPECT_FALSE(has_tables());
  record.pieces[0].value = 1.0;
  EXPECT_THROW(QualityDatabase::RecordInto(Path(), {&record, 1}, ann), Refused);
  EXPECT_FALSE(has_tables());
  const auto stored = QualityDatabase::RecordInto(Path(), {&record, 1}, ann, NewNames::Create);
  ASSERT_EQ(stored.size(), 1U);
  EXPECT_EQ(stored[0].subgroup, 1);
  EXPECT_TRUE(has_tables());
  EXPECT_EQ(QualityDatabase::RecordInto(Path(), {&record, 1}, ann)[0].subgroup, 2);
  EXPECT_EQ(Stored(), 2U);
}

TEST_F(ServerFailureTest, ARoleDoesWhatItMayAndNoMore) {
  Import(Values(0, 3));
  Psql("DROP ROLE IF EXISTS reader; CREATE ROLE reader LOGIN");
  for (const bool create : {false, true}) {
    EXPECT_EQ(
        Reason(OpeningFailure(As("reader"), create)),
        "its role may not use the schema " + Schema() + ", for which it needs the right USAGE");
  }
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

// What a second thread needs, a role may lack, or the server may have no room for.
TEST_F(ServerFailureTest, AReadingThatCannotBeSharedIsReadByOneThread) {
  Import(Values(0, 300));
  Psql("DROP ROLE IF EXISTS reader; CREATE ROLE reader LOGIN; GRANT USAGE ON SCHEMA " + Schema() +
       " TO reader; GRANT SELECT ON ALL TABLES IN SCHEMA " + Schema() + " TO reader");
  const auto database = OpenDatabase(As("reader"));
  const auto store = SqlStoreOf(*database);
  store->Sharing().ShareFrom(50);
  std::size_t shared = 0;
  for (const bool may_share : {true, false, true}) {
    Psql(std::string(may_share ? "GRANT" : "REVOKE") +
         " EXECUTE ON FUNCTION pg_export_snapshot() " + (may_share ? "TO" : "FROM") + " PUBLIC");
    for (const bool newest_first : {false, true}) {
      FlatSelection all;
      if (newest_first) all.info.Count = 200;
      DataSet data;
      EXPECT_TRUE(store->Select(all.info, all.Filter(), {}, data));
      if (const auto failure = database->TakeFailure()) ADD_FAILURE() << failure->description;
      EXPECT_EQ(data.subgroups.size(), newest_first ? 200U : 300U);
    }
    if (may_share) {
      EXPECT_GT(store->Sharing().count, shared);
    } else {
      EXPECT_EQ(store->Sharing().count, shared);
    }
    shared = store->Sharing().count;
  }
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
  EXPECT_EQ(store("process,time,state,type\nP,2024-02-01,Setup,idle\n", ImportKind::States), "");
  EXPECT_EQ(store("process,time,state,type\nP,2024-02-02,Setup,idle\n", ImportKind::States), "");
  EXPECT_EQ(Stored(), 1004U);
  // What recording needs in the tables that each program keeps for itself, and no more than that.
  const auto as_press = [&](const std::string& sql) -> std::string {
    try {
      OpenAnother(As("press7"))->Execute(sql);
    } catch (const SqlError& error) {
      return error.what();
    }
    return "";
  };
  ChangeOptions why;
  why.reason = "a slip of the hand";
  EXPECT_EQ(FailureOf([&] { press.ChangeFlag({1}, {}, sfDisabled, why); }), "");
  // An import that was wrong is undone and sent again, with names and descriptors that are its own.
  const std::string lot =
      "part,process,test,subgroup,time,value,lot,descriptor:Cavity\n"
      "A,P,T,lot,2024-03-01,9.5,L99,C2\n";
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(store(lot, ImportKind::Values), "");
    const auto newest = press.Imports().front().id;
    EXPECT_EQ(FailureOf([&] { press.UndoImport(newest, false, why); }), "");
  }
  EXPECT_EQ(as_press("UPDATE comment SET note = 'later'"), "");
  EXPECT_EQ(as_press("DELETE FROM comment"), "");
  for (const char* sql :
       {"INSERT INTO batch(id, kind, source, lines, records, state, entry) "
        "VALUES(99, 'values', 'a.csv', 1, 1, 'stored', 1); UPDATE batch SET state = 'undone'",
        "INSERT INTO client_key(key, fingerprint, entry, made) VALUES('k', 'f', 1, 1); "
        "UPDATE client_key SET subgroup = 1; DELETE FROM client_key",
        "INSERT INTO counter(name, last) VALUES('label 1 1', 1); "
        "UPDATE counter SET last = 2 WHERE name = 'label 1 1'",
        "INSERT INTO alarm_mark(stream, time, subgroup, limit_row, rules) VALUES(1, 1, 1, 0, ''); "
        "UPDATE alarm_mark SET time = 2; DELETE FROM alarm_mark",
        "INSERT INTO alarm(event, stream, graph, rule, first_subgroup, last_subgroup, points, "
        "state, "
        "detected) VALUES(1, 1, 1, 1, 1, 1, 1, 'open', 1); UPDATE alarm SET state = 'closed'; "
        "UPDATE event SET flag = flag",
        "INSERT INTO outbox(id, event, revision, made, message) VALUES(1, 1, 0, 1, ''); "
        "INSERT INTO delivery(outbox, hook, state, tries, next) VALUES(1, 'h', 'waiting', 0, 0); "
        "UPDATE delivery SET state = 'done'; DELETE FROM delivery; DELETE FROM outbox"}) {
    EXPECT_EQ(as_press(sql), "");
  }
  for (const char* sql :
       {"UPDATE log SET who = 'nobody'", "DELETE FROM log", "UPDATE identity SET uuid = ''",
        "DELETE FROM batch", "DELETE FROM alarm", "DELETE FROM event",
        "UPDATE control_limit SET mean = 0",
        "INSERT INTO phase(id, start, name, who, made) VALUES(1, 1, 'a', 'b', 1)"}) {
    EXPECT_NE(as_press(sql).find("its role may not do this"), std::string::npos) << sql;
  }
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

TEST_F(ServerFailureTest, AnOlderDatabaseThatMayNotBeBroughtForwardSaysSo) {
  Import(Values(0, 3));
  db_.reset();
  Psql(
      "DROP ROLE IF EXISTS reader, recorder; CREATE ROLE reader LOGIN; CREATE ROLE recorder LOGIN; "
      "GRANT USAGE ON SCHEMA " +
      Schema() +
      " TO reader, recorder; GRANT SELECT ON ALL TABLES IN "
      "SCHEMA " +
      Schema() +
      " TO reader, recorder; GRANT INSERT, UPDATE, DELETE ON ALL TABLES IN "
      "SCHEMA " +
      Schema() + " TO recorder");
  const auto set_version = [&](int by) {
    Psql("UPDATE " + Schema() + ".orvspc_mark SET version = version + " + std::to_string(by));
  };
  set_version(-1);
  const auto reason = ": was made by an older release (schema " +
                      std::to_string(schema::kSchemaVersion - 1) +
                      ") and may not be written to, so it cannot be brought forward";
  WriteFile(folder_.File("more.csv"), Values(3, 3));
  for (const auto& address :
       {As("reader"), As("recorder"), Path() + "%20-cdefault_transaction_read_only%3Don"}) {
    for (const bool create : {false, true}) {
      EXPECT_EQ(OpeningFailure(address, create), address + reason);
    }
  }
  for (const auto* role : {"reader", "recorder"}) {
    EXPECT_EQ(FailureOf([&] {
                QualityDatabase::ImportInto(As(role), folder_.File("more.csv"), ImportKind::Values);
              }),
              As(role) + reason);
  }
  set_version(1);
  EXPECT_EQ(OpeningFailure(As("reader")), "");
  Psql("DROP OWNED BY reader, recorder; DROP ROLE reader, recorder");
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
  EXPECT_EQ(Reason(failure), "another program has been writing for 200 ms; try again");
  EXPECT_EQ(Stored(), 3U);
}

// A role may have a schema of its own before the one that has the tables.
TEST_F(ServerFailureTest, WritersOfTheSameTablesTakeTurnsWhateverTheirFirstSchema) {
  Import(Values(0, 3));
  const auto schema_of = [&](int i) { return Schema() + "_own" + std::to_string(i); };
  std::vector<std::unique_ptr<Connection>> writers;
  for (const int i : {0, 1}) {
    Psql("CREATE SCHEMA " + schema_of(i));
    auto path = Path();
    path.insert(path.rfind("%3D") + 3, schema_of(i) + "%2C");
    writers.push_back(OpenAnother(path));
    writers.back()->WaitForWriters(std::chrono::milliseconds(100), nullptr);
  }
  for (const int i : {0, 1}) {
    const Transaction writing(*writers[static_cast<std::size_t>(i)], TransactionKind::Write);
    try {
      const Transaction other(*writers[static_cast<std::size_t>(1 - i)], TransactionKind::Write);
      ADD_FAILURE() << "both write";
    } catch (const SqlError& error) {
      EXPECT_EQ(error.Which(), SqlError::Kind::Busy) << error.what();
    }
  }
  for (const int i : {0, 1}) Psql("DROP SCHEMA " + schema_of(i));
}

TEST_F(ServerFailureTest, RowsThatWereNotFinishedAreNotLeftOutInSilence) {
  Db();
  const auto connection = OpenAnother(Path());
  for (const bool finished : {false, true}) {
    Transaction writing(*connection, TransactionKind::Write);
    const auto rows = connection->InsertMany("part(id, name)", OnConflict::Fail);
    rows->Bind(1, "A");
    rows->Add();
    if (finished) {
      EXPECT_EQ(rows->Finish(), 1);
      writing.Commit();
    } else {
      EXPECT_THROW(writing.Commit(), SqlError);
    }
  }
  EXPECT_EQ(Data().Items(ItemKind::Part).size(), 1U);
}

TEST_F(ServerFailureTest, WhoMayNotConnectIsTold) {
  Db();
  Psql("DROP ROLE IF EXISTS guest; CREATE ROLE guest LOGIN CONNECTION LIMIT 0");
  const auto opening = [&] { return OpeningFailure(As("guest")); };
  auto failure = opening();
  EXPECT_NE(failure.find(": its server takes no more connections: too many connections for role"),
            failure.npos)
      << failure;
  Psql("ALTER ROLE guest CONNECTION LIMIT -1; REVOKE CONNECT ON DATABASE quality FROM PUBLIC");
  failure = opening();
  Psql("GRANT CONNECT ON DATABASE quality TO PUBLIC; DROP ROLE guest");
  EXPECT_NE(failure.find(": its role may not do this: permission denied for database"),
            failure.npos)
      << failure;
}

// Of several statements under way one fails, and the server skips the others.
TEST_F(ServerFailureTest, AStatementThatWasSkippedSaysSo) {
  Db();
  const auto connection = OpenAnother(Path());
  const Transaction reading(*connection, TransactionKind::Read);
  Query fails(*connection, "SELECT 1 / ?1", 0), skipped(*connection, "SELECT ?1 + 1", 1);
  fails.Send();
  skipped.Send();
  const auto reason_of = [](Query& query) -> std::string {
    try {
      query.Step();
      return "";
    } catch (const SqlError& error) {
      EXPECT_EQ(error.Which(), SqlError::Kind::Other);
      return error.what();
    }
  };
  EXPECT_EQ(reason_of(fails), "division by zero");
  EXPECT_EQ(reason_of(skipped), "an earlier statement failed");
}

TEST_F(ServerFailureTest, AStatementThatNobodyStepsFailsNothingElse) {
  Db();
  const auto connection = OpenAnother(Path());
  const auto drop = [&] {
    Query dropped(*connection, "SELECT no_such_column FROM part");
    dropped.Send();
  };
  const auto read = [&] {
    Transaction reading(*connection, TransactionKind::Read);
    EXPECT_EQ(Query(*connection, "SELECT count(*) FROM stream").RunForInt(), 0);
    drop();
    reading.Commit();
  };
  const auto write = [&](int id) {
    Transaction writing(*connection, TransactionKind::Write);
    Query(*connection, "INSERT INTO part(id, name) VALUES(?1, ?2)", id, std::to_string(id)).Run();
    writing.Commit();
  };
  drop();
  write(1);
  drop();
  read();
  read();
  write(2);
  EXPECT_EQ(Data().Items(ItemKind::Part).size(), 2U);
}

// The server rolls back, whatever came before or after.
TEST_F(ServerFailureTest, AWritingWithAStatementThatFailedUnseenIsNotCommitted) {
  Db();
  const auto connection = OpenAnother(Path());
  for (const bool is_answered : {false, true}) {
    {
      Transaction writing(*connection, TransactionKind::Write);
      Query(*connection, "INSERT INTO part(id, name) VALUES(1, 'A')").Run();
      {
        Query dropped(*connection, "SELECT 1 / ?1 FROM part", 0);
        dropped.Send();
      }
      try {
        if (is_answered) Query(*connection, "SELECT count(*) FROM part").RunForInt();
        writing.Commit();
        ADD_FAILURE() << "committed";
      } catch (const SqlError& error) {
        EXPECT_EQ(error.Which(), SqlError::Kind::Other) << error.what();
      }
    }
    EXPECT_EQ(Data().Items(ItemKind::Part).size(), 0U);
  }
  Transaction writing(*connection, TransactionKind::Write);
  Query(*connection, "INSERT INTO part(id, name) VALUES(1, 'A')").Run();
  writing.Commit();
  EXPECT_EQ(Data().Items(ItemKind::Part).size(), 1U);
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
      {"42501", SqlError::Kind::NoRight, "its role may not do this: said"},
      {"53200", SqlError::Kind::Other, "its server has no memory left: said"},
      {"57014", SqlError::Kind::Other, "its server stopped the statement: said"},
      {"22012", SqlError::Kind::Other, "said"},
      {"25P03", SqlError::Kind::Lost, "the connection to its server was lost"},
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

}  // namespace
}  // namespace orvspc::engine::store
