/*
 * Builds the text an error carries from its kind and the SQLite message, so what() is complete
 * once the constructor returns.
 */
#include "catalog/CatalogSQLiteError.hpp"

namespace quorvel {

namespace {

std::string describe(CatalogSQLiteError::Kind kind, const std::string& message) {
    using Kind = CatalogSQLiteError::Kind;
    switch (kind) {
        case Kind::openFailed: return "Catalog database could not be opened: " + message;
        case Kind::prepareFailed: return "Catalog database statement failed: " + message;
        case Kind::stepFailed: return "Catalog database write failed: " + message;
        case Kind::execFailed: return "Catalog database command failed: " + message;
        case Kind::corruptSchema: return message;
        case Kind::foreignDatabase: return "The file is a database of another program, not a Quorvel catalog";
        case Kind::closed: return "Catalog database is closed";
    }
    return message;
}

}  // namespace

// The base class is initialised before the members, so describe() reads the message while it is
// still whole, and only then is it moved into message_.
CatalogSQLiteError::CatalogSQLiteError(Kind kind, std::string message)
    : std::runtime_error(describe(kind, message)), kind_(kind), message_(std::move(message)) {}

}  // namespace quorvel
