// SPDX-License-Identifier: Apache-2.0
#include "engine/sql/address.h"

#include <gtest/gtest.h>

namespace orvspc::engine::sql {
namespace {

TEST(Address, ServersHaveTheSchemesOfPostgreSQL) {
  EXPECT_TRUE(IsAddress("postgresql:///quality"));
  EXPECT_TRUE(IsAddress("postgres://host/quality"));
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
      {"postgresql://host/q?user=eve&password=secret&port=1",
       "postgresql://host/q?user=eve&port=1"},
      {"postgresql://host/q?p%61ssword=secret&sslpassword=secret&port=1",
       "postgresql://host/q?port=1"},
      {"postgresql://eve:secret@", "postgresql://eve@"},
  };
  for (const auto& row : kRows) EXPECT_EQ(WithoutPasswords(row.address), row.shown);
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
