#pragma once
// Shared helpers of the product-data tests: a temporary folder, SQLite files
// made with plain SQL, and where the genuine Access fixture lies.

#include "platform/QSqlConnection.h"
#include "tests/model/util/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace zelk::testing {

// Makes (or opens) the SQLite file and runs the SQL on it.
inline void RunSql(std::u16string_view path, std::u16string_view sql) {
    QSqlConnection connection;
    ASSERT_TRUE(connection.Open(path, QSqlConnection::Mode::Create, 1000)) << Utf8(connection.GetErrorMessage());
    ASSERT_TRUE(connection.Execute(sql)) << Utf8(connection.GetErrorMessage());
}

// The genuine Access database of the shared fixtures (read in place), or an
// empty path when this checkout has none beside it.
inline std::u16string AccessFixturePath() {
    for (const char* relative : {"../shared/fixtures/access", "../../shared/fixtures/access"}) {
        std::filesystem::path file = std::filesystem::path(ZELK_SOURCE_DIR) / relative / "DateTestDatabase.mdb";
        if (std::filesystem::exists(file)) return FromFsPath(std::filesystem::canonical(file));
    }
    return {};
}

}  // namespace zelk::testing
