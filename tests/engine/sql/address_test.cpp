// SPDX-License-Identifier: Apache-2.0
#include "engine/sql/address.h"

#include <gtest/gtest.h>

namespace orvspc::engine::sql {
namespace {

TEST(Address, ServersHaveTheSchemesOfPostgreSQL) {
  EXPECT_TRUE(IsAddress("postgresql:///quality"));
  EXPECT_TRUE(IsAddress("postgres://host/quality"));
  EXPECT_TRUE(IsAddress("PostgreSQL://host/quality"));
  for (const char* path : {"q.db", "postgresql:/q.db", "./postgresql://q", "http://host/q", ""}) {
    EXPECT_FALSE(IsAddress(path)) << path;
  }
}

TEST(Address, IsShownWithoutItsPasswords) {
  struct Row {
    const char* address;
    const char* shown;
  };
  constexpr Row kRows[] = {
      {"q.db", "q.db"},
      {"a:b@c.db", "a:b@c.db"},
      {"postgresql:///quality?host=/run/pg", "postgresql:///quality?host=/run/pg"},
      {"postgresql://eve:secret@host:5432/q", "postgresql://eve@host:5432/q"},
      {"postgres://eve:se@cret@host/q?a=b", "postgres://eve@host/q?a=b"},
      {"postgresql://eve@host/q", "postgresql://eve@host/q"},
      {"postgresql://:secret@/q", "postgresql://@/q"},
      {"postgresql://host/q?password=secret", "postgresql://host/q"},
      {"postgresql://host/q?user=eve&port=1&password=secret",
       "postgresql://host/q?user=eve&port=1"},
      {"postgresql://host/q?port=1&p%61ssword=secret&sslpassword=secret",
       "postgresql://host/q?port=1"},
      {"postgresql://eve:secret@", "postgresql://eve@"},
      // Not written as they should be.
      {"postgresql://host/q?user=eve&password=sec&ret&port=1", "postgresql://host/q?user=eve"},
      {"postgresql://eve:50%off-secret@host/q", "postgresql://eve@host/q"},
      {"postgresql://eve:se/cret@host/q", "postgresql://eve@host/q"},
      {"postgresql://eve:se?cret@host/q?port=1", "postgresql://eve@host/q?port=1"},
      {"postgresql://eve:se?a=b&cret@host/q", "postgresql://eve@host/q"},
      {"postgresql://eve:a?password=secret@host/q", "postgresql://eve"},
      {"postgresql://host:5432/q?password=se@cret", "postgresql://host"},
      {"postgresql://host/q?password=se@cret", "postgresql://host/q"},
      {"postgresql://eve:first@host/q?password=se@cret", "postgresql://eve"},
      {"postgresql://password=secret", "postgresql://"},
      {"POSTGRESQL://eve:secret@host/q", "POSTGRESQL://eve@host/q"},
      {"Postgres://host/q?PassWord=secret", "Postgres://host/q"},
      {"host=h user=eve password=secret port=1", "host=h user=eve password=..."},
      {"host=h password = 'se cret'", "host=h password =..."},
      {"password=secret", "password=..."},
      {"host=h port=1", "host=h port=1"},
      // Not with the scheme that it should have.
      {"postgressql://eve:secret@host/q", "postgressql://eve@host/q"},
      {"postgre://eve:secret@host/q?a=b", "postgre://eve@host/q?a=b"},
      {"postgresql:/eve:secret@host", "postgresql:/eve@host"},
      {"postgresql:eve:secret@host/q", "postgresql:eve@host/q"},
      {"postgresql//eve:se/cret@host/q", "postgresql//eve@host/q"},
      {"postgresql;//eve:secret@host/q", "postgresql;//eve@host/q"},
      {"postgre sql://eve:secret@host/q", "postgre sql@host/q"},
      {"jdbc:postgresql://eve:secret@host/q", "jdbc:postgresql://eve@host/q"},
      {" postgresql://eve:secret@host/q", " postgresql://eve@host/q"},
      {"--postgresql://eve:secret@host/q", "--postgresql://eve@host/q"},
      {"db=postgresql://eve:secret@host/q", "db=postgresql://eve@host/q"},
      {"mysql://eve:secret@host/q", "mysql://eve@host/q"},
      {"http://host/q?password=secret", "http://host/q"},
      {"//eve:secret@host/q", "//eve@host/q"},
      {"eve:secret@host/q", "eve@host/q"},
      {"eve:se/cret@host/q", "eve@host/q"},
      // Paths of files.
      {"/data/a:b@c.db", "/data/a:b@c.db"},
      {"C:/data/a@b.db", "C:/data/a@b.db"},
      {"C:\\data\\a@b/c.db", "C:\\data\\a@b/c.db"},
      {"data/a:b@c/q.db", "data/a:b@c/q.db"},
      {"postgres.db", "postgres.db"},
      {"", ""},
      {"--", "--"},
      {":", ":"},
  };
  for (const auto& row : kRows) EXPECT_EQ(WithoutPasswords(row.address), row.shown);
}

TEST(Address, IsMistypedWithAnotherScheme) {
  for (const char* text :
       {"postgressql://u@h/q", "postgre://h/q", "postgresql:/u@h", "postgresql:h/q",
        "postgresql//h/q", "jdbc:postgresql://h/q", " postgresql://h/q", "-postgresql://h/q",
        "mysql://h/q", "POSTGRESSQL:/h"}) {
    EXPECT_TRUE(IsMistyped(text)) << text;
  }
  for (const char* text :
       {"postgresql:///q", "Postgres://h/q", "q.db", "postgres.db", "postgresql/q.db", "file:q.db",
        "file:/tmp/q.db", "C:/q.db", "C://q.db", "//share/q.db", "./postgresql:/q.db", "a/b://c",
        "eve:secret@host/q", ":memory:", "", "--", "/"}) {
    EXPECT_FALSE(IsMistyped(text)) << text;
  }
}

TEST(Address, IsRefusedWhereNoServerIsBuiltIn) {
  UseServer(nullptr);
  EXPECT_FALSE(HasServer());
  try {
    OpenServer("postgresql:///quality", [](Connection&) {});
    ADD_FAILURE();
  } catch (const SqlError& error) {
    EXPECT_STREQ(error.what(), "this program was built without PostgreSQL");
  }
}

}  // namespace
}  // namespace orvspc::engine::sql
