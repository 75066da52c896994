#pragma once
// The catalog database's own error. Its text is what the catalog shows the user inside
// its load and save messages, so the wording is fixed per kind.
#include <stdexcept>
#include <string>

namespace quorvel {

class CatalogSQLiteError : public std::runtime_error {
public:
    // foreignDatabase: an SQLite file with tables but without the catalog's schema version
    // row, which is never taken over.
    enum class Kind { openFailed, prepareFailed, stepFailed, execFailed, corruptSchema, foreignDatabase, closed };

    CatalogSQLiteError(Kind kind, std::string message);

    static CatalogSQLiteError closedStore() { return CatalogSQLiteError(Kind::closed, {}); }

    Kind kind() const { return kind_; }
    // The SQLite text (or, for corruptSchema, the whole message); empty for `closed`.
    const std::string& message() const { return message_; }
    // The text shown to people; the same as what().
    std::string errorDescription() const { return what(); }

private:
    Kind kind_;
    std::string message_;
};

}  // namespace quorvel
