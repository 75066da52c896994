#include "catalog/CatalogSQLite.hpp"

#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <unordered_map>

#include "catalog/detail/CatalogJsonFields.hpp"
#include "catalog/detail/PhotoPayloadReader.hpp"
#include "platform/base/Check.hpp"
#include "platform/concurrency/TaskPool.hpp"

namespace quorvel {

namespace fs = std::filesystem;
using Kind = CatalogSQLiteError::Kind;

namespace {

constexpr const char* kUnknownError = "Unknown SQLite error";

constexpr SqlText kCreatePhotosFts(
    "CREATE VIRTUAL TABLE IF NOT EXISTS photos_fts USING fts5(id UNINDEXED, filename, keywords, camera, lens, film);");

std::string lastError(sqlite3* db) {
    if (!db) return kUnknownError;
    const char* text = sqlite3_errmsg(db);
    return text && *text ? text : kUnknownError;
}

[[noreturn]] void throwFileNotFound(const fs::path& path) {
    throw fs::filesystem_error("Catalog database file not found", path,
                               std::make_error_code(std::errc::no_such_file_or_directory));
}

// A prepared statement for the duration of one call; finalized on every exit.
class Statement {
public:
    Statement(sqlite3* db, const char* sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK || !stmt_) {
            const std::string message = lastError(db);
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
            throw CatalogSQLiteError(Kind::prepareFailed, message);
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void reset() {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
    // SQLite copies every text and blob (transient), so the caller's buffers may go.
    void bindText(int index, std::string_view text) {
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    void bindBlob(int index, std::string_view bytes) {
        // A null pointer would bind NULL; an empty value must stay an empty blob.
        sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    }
    // Without a copy: the caller keeps `text` alive and unchanged until the row is stepped.
    void bindTextStatic(int index, std::string_view text) {
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    void bindBlobStatic(int index, std::string_view bytes) {
        sqlite3_bind_blob64(stmt_, index, bytes.empty() ? "" : bytes.data(), bytes.size(), SQLITE_STATIC);
    }
    void bindInt64(int index, std::int64_t v) { sqlite3_bind_int64(stmt_, index, v); }
    void bindInt(int index, int v) { sqlite3_bind_int(stmt_, index, v); }
    void bindDouble(int index, double v) { sqlite3_bind_double(stmt_, index, v); }
    void bindOptionalDate(int index, const std::optional<Date>& d) {
        if (d)
            sqlite3_bind_double(stmt_, index, d->secondsSince1970());
        else
            sqlite3_bind_null(stmt_, index);
    }
    // A writing step: anything but SQLITE_DONE fails.
    void stepDone() {
        if (sqlite3_step(stmt_) != SQLITE_DONE) throw CatalogSQLiteError(Kind::stepFailed, lastError(db_));
    }
    // A reading step: true for a row, false when done.
    bool stepRow() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw CatalogSQLiteError(Kind::stepFailed, lastError(db_));
    }
    std::int64_t columnInt64(int index) { return sqlite3_column_int64(stmt_, index); }
    int columnType(int index) { return sqlite3_column_type(stmt_, index); }
    double columnDouble(int index) { return sqlite3_column_double(stmt_, index); }
    std::string_view columnText(int index) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
        if (!text) return {};
        return std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
    }
    std::string_view columnBlob(int index) {
        const void* bytes = sqlite3_column_blob(stmt_, index);
        const int count = sqlite3_column_bytes(stmt_, index);
        if (!bytes || count <= 0) return {};
        return std::string_view(static_cast<const char*>(bytes), static_cast<std::size_t>(count));
    }

private:
    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// Non-empty decimal integer text with an optional sign, equal to the schema version.
bool isSupportedSchemaVersion(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        i = 1;
    }
    if (i == text.size()) return false;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        if (value < 1000) value = value * 10 + (text[i] - '0');  // larger values are wrong anyway
    }
    return !negative && value == CatalogSQLite::kSchemaVersion;
}

void joinKeywords(const std::vector<std::string>& keywords, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        if (i) out += ' ';
        out += keywords[i];
    }
}

struct RowPosition {
    std::int64_t sortOrder;
    std::int64_t rowid;
    bool operator<(const RowPosition& other) const {
        return sortOrder != other.sortOrder ? sortOrder < other.sortOrder : rowid < other.rowid;
    }
};

// Payload texts of consecutive rows, in one buffer: a chunk handed to a decoding task,
// which reads them into the records from `firstSlot` on.
struct PayloadChunk {
    std::string bytes;
    std::vector<std::size_t> ends;  // end offset of each payload in `bytes`
    std::size_t firstSlot = 0;
};

// The decoding error of a chunk's first bad row, if any. The error travels as a value and
// is thrown anew by the collector: an exception object thrown on a worker and rethrown on
// the reader is freed by whichever thread drops it last, through reference counts
// ThreadSanitizer cannot follow.
// The chunk's payload buffer comes back with it, for the reading thread to fill again: a
// fresh buffer per chunk faulted in its pages anew, on the thread every load waits for.
struct DecodedChunk {
    std::optional<JsonDecodingError> error;
    std::string bytes;
    std::size_t firstSlot = 0;
    std::size_t count = 0;
};

// Reads one payload over a record with the record's strict decoder.
template <class Record>
struct PayloadDecoder {
    void into(std::string_view payload, Record& record) { record = Record::fromJson(catalog::detail::parse(payload)); }
};

// Photos, nearly all of a load, take the fast reader (same results, same errors), which
// writes the record where it stands.
template <>
struct PayloadDecoder<CatalogPhoto> {
    catalog::detail::PhotoPayloadReader reader;
    void into(std::string_view payload, CatalogPhoto& photo) { reader.readInto(payload, photo); }
};

// What the list is filled with before the payloads are read over it. A photo's id is left
// zero: a default photo would draw a random one, a system call per photo.
template <class Record>
Record blankRecord() {
    return Record{};
}
template <>
CatalogPhoto blankRecord<CatalogPhoto>() {
    return CatalogPhoto{.id = Uuid{}};
}

template <class Record>
std::shared_ptr<DecodedChunk> decodeChunk(const char* record, PayloadChunk& chunk, Record* slots) {
    auto decoded = std::make_shared<DecodedChunk>();
    decoded->firstSlot = chunk.firstSlot;
    decoded->count = chunk.ends.size();
    struct GiveBack {
        DecodedChunk& decoded;
        std::string& bytes;
        ~GiveBack() { decoded.bytes = std::move(bytes); }
    } giveBack{*decoded, chunk.bytes};
    PayloadDecoder<Record> decode;
    std::size_t begin = 0;
    try {
        for (const std::size_t end : chunk.ends) {
            const std::string_view payload = std::string_view(chunk.bytes).substr(begin, end - begin);
            decodingRecord(record, [&] { decode.into(payload, *slots++); });
            begin = end;
        }
    } catch (const JsonDecodingError& error) {
        decoded->error.emplace(error);
    }
    return decoded;
}

// Backs fresh storage with memory pages ahead of use, on the pool. The records of a large
// load are moved into one new list on the reader thread, the thread the load waits for, and
// there every first touch of a page was a fault: a fifth of its time. The kernel fills the
// pages without touching their contents, so this runs beside the moves; a kernel without
// the call leaves the faults where they were. Waited for before the storage can go.
class PagesAhead {
public:
    PagesAhead(TaskPool& pool, const void* storage, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
        constexpr std::size_t kWorthIt = std::size_t(16) << 20;
        constexpr std::size_t kSlice = std::size_t(32) << 20;
        if (bytes < kWorthIt) return;
        const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
        if (page == 0 || page > kSlice) return;
        const auto start = reinterpret_cast<std::uintptr_t>(storage);
        // Whole pages inside the storage only: the ones at its edges may hold other blocks.
        const std::uintptr_t end = (start + bytes) / page * page;
        for (std::uintptr_t begin = (start + page - 1) / page * page; begin < end; begin += kSlice) {
            const std::size_t length = std::min<std::uintptr_t>(kSlice, end - begin);
            slices_.push_back(pool.submit(TaskPriority::userInitiated, [begin, length] {
                (void)madvise(reinterpret_cast<void*>(begin), length, MADV_POPULATE_WRITE);
            }));
        }
#else
        (void)pool;
        (void)storage;
        (void)bytes;
#endif
    }
    ~PagesAhead() {
        for (const auto& slice : slices_) {
            // A slice not yet started is dropped, not run: nothing depends on it.
            slice.cancel();
            try {
                slice.wait();
            } catch (...) {
                // Cancelled before it ran; the pages fault on first use as before.
            }
        }
    }
    PagesAhead(const PagesAhead&) = delete;
    PagesAhead& operator=(const PagesAhead&) = delete;

private:
    std::vector<TaskHandle<void>> slices_;
};

// Puts records read in storage order (`positions` in step with them) in library order, and
// hands out their sort orders and rowids when asked.
template <class Record>
void putInLibraryOrder(std::vector<Record>& records, std::vector<RowPosition>& positions,
                       std::vector<std::int64_t>* sortOrders, std::vector<std::int64_t>* rowids,
                       PhotoReadObserver* observer) {
    if (!std::is_sorted(positions.begin(), positions.end())) {
        if constexpr (std::is_same_v<Record, CatalogPhoto>) {
            if (observer) observer->reordered();
        }
        std::vector<std::size_t> order(records.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        std::sort(order.begin(), order.end(),
                  [&](std::size_t a, std::size_t b) { return positions[a] < positions[b]; });
        std::vector<Record> sorted;
        sorted.reserve(records.size());
        std::vector<RowPosition> sortedPositions;
        sortedPositions.reserve(records.size());
        for (const std::size_t i : order) {
            sorted.push_back(std::move(records[i]));
            sortedPositions.push_back(positions[i]);
        }
        records = std::move(sorted);
        positions = std::move(sortedPositions);
    }
    if (sortOrders) {
        sortOrders->clear();
        sortOrders->reserve(positions.size());
        for (const RowPosition& p : positions) sortOrders->push_back(p.sortOrder);
    }
    if (rowids) {
        rowids->clear();
        rowids->reserve(positions.size());
        for (const RowPosition& p : positions) rowids->push_back(p.rowid);
    }
}

// Tells a read's observer that the reading ended, once: early by end(), else on the way out.
class EndOfReading {
public:
    explicit EndOfReading(PhotoReadObserver* observer) : observer_(observer) {}
    ~EndOfReading() { end(); }
    EndOfReading(const EndOfReading&) = delete;
    EndOfReading& operator=(const EndOfReading&) = delete;
    void end() {
        if (observer_) std::exchange(observer_, nullptr)->readingEnded();
    }

private:
    PhotoReadObserver* observer_;
};

// Rows per decoding task: large enough that a task outweighs its hand-off, small enough
// that every worker gets several while the reader keeps stepping. Collections and smart
// collections are few and each may list thousands of photos: one task each.
constexpr std::size_t kRowsPerChunk = 2048;
constexpr std::size_t kListRowsPerChunk = 1;
// Decoding tasks ahead of the one the reader collects next; bounds the payload copies held.
constexpr std::size_t kChunksInFlight = 64;

// Records of one table in (sort_order, rowid) order. The rows are read in storage order
// and put in order here: sorting the payloads inside SQLite would copy every one of them
// through its sorter, which spills to temporary files once a library outgrows the cache.
// Three kinds of thread share the work: a reading thread only steps the rows and copies
// payload bytes, chunks of rows are decoded on the task pool straight into the list's own
// records (made blank up front on the calling thread, while the first rows are read), and
// the calling thread waits for the chunks in row order: for a large library, moving each
// record into place once decoded cost more than the reading. Waiting in order keeps the
// first bad row (in storage order) the one reported, as when decoding one row after the
// other; a failure to read rows is reported after any bad row read before it.
// With `sortOrders`, each record's sort order is collected in step with the records. A
// payload that cannot be read fails with the JSON decoding error naming `record`, also when
// it is no JSON at all.
// `afterRows`, when given, is other reading for the same connection, run in slices on the
// reading thread once the rows are read, while the last chunks are decoded; each call is
// given the number of records read and answers whether more is left. `countQuery` must count the rows `query` steps at most (it
// runs in the same transaction). `observer` (photos only) is told of the records as they are
// read.
template <class Record>
std::vector<Record> loadPayloads(sqlite3* db, const char* record, const char* query, const char* countQuery,
                                 std::vector<std::int64_t>* sortOrders = nullptr,
                                 std::vector<std::int64_t>* rowids = nullptr,
                                 const std::function<bool(std::size_t)>& afterRows = nullptr,
                                 std::size_t rowsPerChunk = kRowsPerChunk, PhotoReadObserver* observer = nullptr) {
    if (!db) throw CatalogSQLiteError::closedStore();
    std::size_t rows = 0;
    {
        Statement count(db, countQuery);
        if (count.stepRow()) rows = static_cast<std::size_t>(std::max<std::int64_t>(0, count.columnInt64(0)));
    }
    std::vector<Record> records;
    records.reserve(rows);
    std::vector<RowPosition> positions;
    positions.reserve(rows);
    std::size_t filled = 0;  // records read over, from the front
    if (sortOrders) sortOrders->clear();
    std::optional<EndOfReading> endOfReading;  // before the records go
    {
        TaskPool& pool = TaskPool::shared();
        const PagesAhead pages(pool, records.data(), records.capacity() * sizeof(Record));
        Record* const slots = records.data();  // stays put: the list never grows past `rows`
        using Handle = TaskHandle<std::shared_ptr<DecodedChunk>>;
        // Shared by the reading thread and this one, under `mutex`.
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<Handle> pending;  // submitted chunks in row order, not yet collected
        std::vector<std::string> spareBuffers;  // payload buffers of collected chunks
        bool slotsReady = false;     // the blank records stand
        bool readingDone = false;
        bool stopReading = false;
        // A failure of the reading thread travels as a value, as decoding errors do, and is
        // thrown anew here (see DecodedChunk).
        std::optional<std::pair<CatalogSQLiteError::Kind, std::string>> readError;
        std::exception_ptr otherReadError;

        const auto read = [&] {
            const auto stopped = [&] {
                std::lock_guard guard(mutex);
                return stopReading;
            };
            // Chunks read before the records stand wait here, so the reading goes on meanwhile.
            std::vector<PayloadChunk> held;
            // False once the collector has stopped; waits while enough chunks are in flight.
            const auto submit = [&](PayloadChunk&& chunk) {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stopReading || (slotsReady && pending.size() < kChunksInFlight); });
                if (stopReading) return false;
                Record* const first = slots + chunk.firstSlot;
                pending.push_back(pool.submit(TaskPriority::userInitiated, [record, c = std::move(chunk), first]() mutable {
                    return decodeChunk<Record>(record, c, first);
                }));
                changed.notify_all();
                return true;
            };
            const auto hand = [&](PayloadChunk&& chunk, bool last) {
                held.push_back(std::move(chunk));
                if (!last) {
                    std::lock_guard guard(mutex);
                    if (!slotsReady && !stopReading) return true;
                }
                for (PayloadChunk& waiting : held)
                    if (!submit(std::move(waiting))) return false;
                held.clear();
                return true;
            };
            try {
                Statement stmt(db, query);
                PayloadChunk chunk;
                std::size_t rowsRead = 0;
                bool going = true;
                while (going && stmt.stepRow()) {
                    const std::string_view payload = stmt.columnBlob(0);
                    if (payload.empty()) continue;
                    if (rowsRead == rows)
                        throw CatalogSQLiteError(CatalogSQLiteError::Kind::stepFailed,
                                                 "more rows were read than counted");
                    ++rowsRead;
                    chunk.bytes.append(payload);
                    chunk.ends.push_back(chunk.bytes.size());
                    positions.push_back(RowPosition{stmt.columnInt64(1), stmt.columnInt64(2)});
                    if (chunk.ends.size() == rowsPerChunk) {
                        // The next chunk fills a collected chunk's buffer, or starts at this
                        // one's size, so its bytes are not copied again and again while it grows.
                        PayloadChunk next;
                        {
                            std::lock_guard guard(mutex);
                            if (!spareBuffers.empty()) {
                                next.bytes = std::move(spareBuffers.back());
                                spareBuffers.pop_back();
                            }
                        }
                        next.bytes.clear();
                        next.bytes.reserve(chunk.bytes.size() + chunk.bytes.size() / 8);
                        next.ends.reserve(rowsPerChunk);
                        next.firstSlot = rowsRead;
                        going = hand(std::exchange(chunk, std::move(next)), false);
                    }
                }
                if (going) going = hand(std::move(chunk), true);
                while (going && afterRows && afterRows(rowsRead)) going = !stopped();
            } catch (const CatalogSQLiteError& error) {
                readError.emplace(error.kind(), error.message());
            } catch (...) {
                otherReadError = std::current_exception();
            }
            std::lock_guard guard(mutex);
            readingDone = true;
            changed.notify_all();
        };

        // Destroyed after the reader is joined (so nothing is submitted any more) and before
        // the records go: a decoding task writes into them.
        struct WaitForDecoding {
            std::deque<Handle>& pending;
            ~WaitForDecoding() {
                for (const Handle& chunk : pending) chunk.cancel();
                for (const Handle& chunk : pending) {
                    try {
                        chunk.wait();
                    } catch (...) {
                        // Cancelled before it ran.
                    }
                }
            }
        } waitForDecoding{pending};
        std::jthread reader(read);
        // Declared after the thread, so on every way out the reader is told to stop before
        // it is joined: it may be waiting for room among the chunks in flight.
        struct StopReader {
            std::mutex& mutex;
            std::condition_variable& changed;
            bool& stopReading;
            ~StopReader() {
                std::lock_guard guard(mutex);
                stopReading = true;
                changed.notify_all();
            }
        } stopReader{mutex, changed, stopReading};

        records.resize(rows, blankRecord<Record>());
        if constexpr (std::is_same_v<Record, CatalogPhoto>) {
            if (observer) {
                observer->willRead(rows);
                endOfReading.emplace(observer);
            }
        }
        {
            std::lock_guard guard(mutex);
            slotsReady = true;
            changed.notify_all();
        }
        for (;;) {
            Handle oldest;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return readingDone || !pending.empty(); });
                if (pending.empty()) break;
                oldest = pending.front();
            }
            // A chunk nobody has started yet is decoded right here.
            DecodedChunk& decoded = *oldest.get();
            if (decoded.error) throw JsonDecodingError(*decoded.error);
            {
                std::lock_guard guard(mutex);
                spareBuffers.push_back(std::move(decoded.bytes));
            }
            if constexpr (std::is_same_v<Record, CatalogPhoto>) {
                if (observer) observer->didRead(slots, decoded.firstSlot, decoded.firstSlot + decoded.count);
            }
            std::lock_guard guard(mutex);
            pending.pop_front();
            changed.notify_all();
        }
        reader.join();
        if (readError) throw CatalogSQLiteError(readError->first, std::move(readError->second));
        if (otherReadError) std::rethrow_exception(otherReadError);
        filled = positions.size();
    }
    if (endOfReading) endOfReading->end();
    // Rows with an empty payload are counted but not read.
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(filled), records.end());
    putInLibraryOrder(records, positions, sortOrders, rowids, observer);
    return records;
}

// A read-only connection of its own to the same database file, closed on every exit.
class ReadConnection {
public:
    explicit ReadConnection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            const std::string message = lastError(db_);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw CatalogSQLiteError(Kind::openFailed, message);
        }
        sqlite3_busy_timeout(db_, 5000);
        // One read transaction: the counting and the reading of this connection see one state.
        if (sqlite3_exec(db_, "BEGIN;", nullptr, nullptr, nullptr) != SQLITE_OK) {
            const std::string message = lastError(db_);
            sqlite3_close_v2(db_);
            db_ = nullptr;
            throw CatalogSQLiteError(Kind::execFailed, message);
        }
    }
    ~ReadConnection() { sqlite3_close_v2(db_); }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// Rows per range of a parallel photo read: enough that a range outweighs its statement,
// few enough that the ranges in flight stay close behind the one the caller follows.
constexpr std::size_t kRowsPerRange = 4096;
constexpr std::size_t kMaxRanges = 4096;

// The photo rows read on several threads at once. The rowid span is cut into ranges; each
// thread reads ranges on a read-only connection of its own and decodes each payload straight
// out of SQLite's row into the list's own record, so no payload is copied. One thread
// stepping every row was the step a large library's launch waited on, about twice the bare
// scan. The rows of each range are counted first, while the calling thread makes the blank
// records, so every range knows its first slot (rowids without a gap need no counting), and
// a range is read as soon as its blank records stand. A table is stored in rowid order, so the
// ranges in order give the rows as one scan would: the first failing range's first bad row
// (or read failure) is the one a single scan would have met first, and the one reported.
// The calling thread follows the ranges in order and tells `observer` of them.
// `beside`, when given, is other reading on `db`, run on a thread of its own while the
// ranges are read (nothing else uses `db` meanwhile).
// Nothing is returned when the database cannot be read this way (no file to open again, or
// the other connections do not count the rows `db` counts): the caller reads it on `db`.
std::optional<std::vector<CatalogPhoto>> loadPhotosInRanges(sqlite3* db, std::vector<std::int64_t>& sortOrders,
                                                            std::vector<std::int64_t>& rowids,
                                                            const std::function<void()>& beside,
                                                            PhotoReadObserver* observer) {
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file) return std::nullopt;
    const std::string path = file;
    // Counted through the smallest index, which SQLite picks: a few pages, not the table's.
    std::size_t rows = 0;
    {
        Statement count(db, "SELECT count(*) FROM photos;");
        if (count.stepRow()) rows = static_cast<std::size_t>(std::max<std::int64_t>(0, count.columnInt64(0)));
    }
    if (rows == 0) return std::nullopt;
    // The first and last rowid, read in a few page reads.
    constexpr const char* kSpanQuery = "SELECT (SELECT min(rowid) FROM photos), (SELECT max(rowid) FROM photos);";
    const auto readSpan = [](sqlite3* connection) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
        Statement span(connection, kSpanQuery);
        if (!span.stepRow() || span.columnType(0) != SQLITE_INTEGER || span.columnType(1) != SQLITE_INTEGER)
            return std::nullopt;
        return std::pair(span.columnInt64(0), span.columnInt64(1));
    };
    const std::optional<std::pair<std::int64_t, std::int64_t>> bounds = readSpan(db);
    // An empty table has no span; the plain read has nothing to do either.
    if (!bounds || bounds->second < bounds->first) return std::nullopt;
    const auto [first, last] = *bounds;

    // Offsets from `first` in unsigned arithmetic: the span may be all of int64.
    const std::uint64_t width = static_cast<std::uint64_t>(last) - static_cast<std::uint64_t>(first);
    std::size_t rangeCount = static_cast<std::size_t>(std::min<std::uint64_t>(width / kRowsPerRange, kMaxRanges - 1)) + 1;
    if (width < rangeCount) rangeCount = static_cast<std::size_t>(width) + 1;
    const std::uint64_t step = width / rangeCount + 1;
    const bool dense = width == rows - 1;
    struct Range {
        std::int64_t low = 0;
        std::int64_t high = 0;
        bool empty = false;  // starts past the last rowid
        std::size_t count = 0;
        std::size_t firstSlot = 0;
        bool done = false;
        std::optional<JsonDecodingError> decodeError;
        std::optional<std::pair<CatalogSQLiteError::Kind, std::string>> readError;
        std::exception_ptr otherError;
        bool failed() const { return decodeError || readError || otherError; }
    };
    std::vector<Range> ranges(rangeCount);
    for (std::size_t r = 0; r < rangeCount; ++r) {
        const std::uint64_t low = r * step;
        const std::uint64_t high = width - low < step - 1 ? width : low + step - 1;
        ranges[r].empty = low > width;
        ranges[r].low = static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + low);
        ranges[r].high = static_cast<std::int64_t>(static_cast<std::uint64_t>(first) + high);
        // Rowids are distinct: as many rows as the span holds means every rowid in it is taken.
        if (dense) ranges[r].count = ranges[r].empty ? 0 : static_cast<std::size_t>(high - low) + 1;
    }

    std::vector<CatalogPhoto> records;
    records.reserve(rows);
    std::vector<RowPosition> positions(rows);
    std::vector<std::uint8_t> skipped(rows, 0);  // rows with an empty payload, counted but not read
    TaskPool& pool = TaskPool::shared();
    const PagesAhead pages(pool, records.data(), records.capacity() * sizeof(CatalogPhoto));
    CatalogPhoto* const slots = records.data();  // stays put: the list never grows past `rows`

    // Shared by the reading threads and this one, under `mutex`.
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t counted = dense ? rangeCount : 0;  // ranges counted
    bool unusable = false;          // a thread could not open or count: read on `db` instead
    bool go = false;                // every range knows its slots
    std::size_t standing = 0;       // blank records made, from the front
    bool stop = false;              // nothing more is wanted
    std::size_t failedFrom = rangeCount;  // lowest range known to fail: later ones are not read
    bool anySkipped = false;
    std::size_t nextToCount = counted;
    std::size_t nextToRead = 0;

    const auto work = [&] {
        std::optional<ReadConnection> connection;
        std::optional<Statement> read;
        try {
            connection.emplace(path);
            // Another file than the one `db` reads (replaced since it was opened, say): read on `db` alone.
            if (readSpan(connection->get()) != bounds)
                throw CatalogSQLiteError(CatalogSQLiteError::Kind::openFailed, "another database");
            Statement count(connection->get(), "SELECT count(*) FROM photos WHERE rowid BETWEEN ?1 AND ?2;");
            read.emplace(connection->get(), "SELECT payload, sort_order, rowid FROM photos WHERE rowid BETWEEN ?1 AND ?2;");
            for (;;) {
                std::size_t r = 0;
                {
                    std::lock_guard guard(mutex);
                    if (stop || unusable || nextToCount == rangeCount) break;
                    r = nextToCount++;
                }
                std::size_t n = 0;
                if (!ranges[r].empty) {
                    count.reset();
                    count.bindInt64(1, ranges[r].low);
                    count.bindInt64(2, ranges[r].high);
                    if (count.stepRow()) n = static_cast<std::size_t>(std::max<std::int64_t>(0, count.columnInt64(0)));
                }
                std::lock_guard guard(mutex);
                ranges[r].count = n;
                ++counted;
                changed.notify_all();
            }
        } catch (...) {
            // The plain read on `db` meets the same trouble, if any, and reports it as it always has.
            std::lock_guard guard(mutex);
            unusable = true;
            changed.notify_all();
            return;
        }
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return go || stop || unusable; });
            if (!go || stop) return;
        }
        PayloadDecoder<CatalogPhoto> decode;
        for (;;) {
            std::size_t r = 0;
            {
                std::lock_guard guard(mutex);
                if (stop || nextToRead == rangeCount || nextToRead > failedFrom) break;
                r = nextToRead++;
            }
            Range& range = ranges[r];
            std::size_t slot = range.firstSlot;
            const std::size_t end = slot + range.count;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return stop || standing >= end; });
                if (stop) break;
            }
            bool skippedHere = false;
            try {
                if (!range.empty) {
                    read->reset();
                    read->bindInt64(1, range.low);
                    read->bindInt64(2, range.high);
                    while (read->stepRow()) {
                        if (slot == end)
                            throw CatalogSQLiteError(CatalogSQLiteError::Kind::stepFailed,
                                                     "more rows were read than counted");
                        positions[slot] = RowPosition{read->columnInt64(1), read->columnInt64(2)};
                        const std::string_view payload = read->columnBlob(0);
                        if (payload.empty()) {
                            skipped[slot++] = 1;
                            skippedHere = true;
                            continue;
                        }
                        decodingRecord("CatalogPhoto", [&] { decode.into(payload, slots[slot]); });
                        ++slot;
                    }
                }
                if (slot != end)
                    throw CatalogSQLiteError(CatalogSQLiteError::Kind::stepFailed, "fewer rows were read than counted");
            } catch (const JsonDecodingError& error) {
                range.decodeError.emplace(error);
            } catch (const CatalogSQLiteError& error) {
                range.readError.emplace(error.kind(), error.message());
            } catch (...) {
                range.otherError = std::current_exception();
            }
            std::lock_guard guard(mutex);
            range.done = true;
            anySkipped = anySkipped || skippedHere;
            if (range.failed()) failedFrom = std::min(failedFrom, r);
            changed.notify_all();
        }
    };

    // Destroyed before the records and the shared state go, on every way out: the threads
    // are told to stop, then joined.
    std::vector<std::jthread> threads;
    struct StopThreads {
        std::vector<std::jthread>& threads;
        std::mutex& mutex;
        std::condition_variable& changed;
        bool& stop;
        ~StopThreads() {
            {
                std::lock_guard guard(mutex);
                stop = true;
                changed.notify_all();
            }
            threads.clear();  // joins
        }
    } stopThreads{threads, mutex, changed, stop};
    const std::size_t threadCount = std::min(rangeCount, std::max<std::size_t>(pool.threadCount(), 1));
    threads.reserve(threadCount);
    for (std::size_t t = 0; t < threadCount; ++t) threads.emplace_back(work);

    // `db` is left to `beside` until it is joined, before anything else uses `db` again.
    std::exception_ptr besideError;
    std::optional<std::jthread> besideThread;
    // Once every range is counted: each range's first slot, and the reading goes. False when
    // the other connections do not see what `db` sees (another file, say): read on `db`.
    const auto start = [&]() -> bool {
        {
            std::lock_guard guard(mutex);
            std::size_t slot = 0;
            for (Range& range : ranges) {
                range.firstSlot = slot;
                slot += range.count;
            }
            if (slot != rows) {
                unusable = true;
                changed.notify_all();
                return false;
            }
            go = true;
            changed.notify_all();
        }
        if (beside) {
            besideThread.emplace([&] {
                try {
                    beside();
                } catch (...) {
                    besideError = std::current_exception();
                }
            });
        }
        return true;
    };
    // The blank records are made a slice at a time while the ranges are counted, and then
    // read: a range is read once its slots stand.
    constexpr std::size_t kBlanksPerSlice = 65536;
    bool started = false;
    while (records.size() < rows) {
        records.resize(std::min(rows, records.size() + kBlanksPerSlice), blankRecord<CatalogPhoto>());
        bool counting = true;
        {
            std::lock_guard guard(mutex);
            standing = records.size();
            changed.notify_all();
            if (unusable) return std::nullopt;
            counting = counted < rangeCount;
        }
        if (!started && !counting) {
            if (!start()) return std::nullopt;
            started = true;
        }
    }
    if (!started) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return unusable || counted == rangeCount; });
            if (unusable) return std::nullopt;
        }
        if (!start()) return std::nullopt;
    }
    if (observer) observer->willRead(rows);
    EndOfReading endOfReading(observer);  // before the records go
    for (std::size_t r = 0; r < rangeCount; ++r) {
        Range& range = ranges[r];
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return range.done; });
        }
        if (range.decodeError) throw JsonDecodingError(*range.decodeError);
        if (range.readError) throw CatalogSQLiteError(range.readError->first, std::move(range.readError->second));
        if (range.otherError) std::rethrow_exception(range.otherError);
        if (observer && range.count > 0) observer->didRead(slots, range.firstSlot, range.firstSlot + range.count);
    }
    endOfReading.end();
    if (besideThread) besideThread.reset();  // joins
    if (besideError) std::rethrow_exception(besideError);

    bool dropRows = false;
    {
        std::lock_guard guard(mutex);
        dropRows = anySkipped;
    }
    if (dropRows) {
        // The blanks left for rows without a payload go; the lookups told of them are void.
        std::size_t kept = 0;
        for (std::size_t i = 0; i < rows; ++i) {
            if (skipped[i]) continue;
            if (kept != i) {
                records[kept] = std::move(records[i]);
                positions[kept] = positions[i];
            }
            ++kept;
        }
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(kept), records.end());
        positions.resize(kept);
        if (observer) observer->reordered();
    }
    putInLibraryOrder(records, positions, &sortOrders, &rowids, observer);
    return records;
}

// Whether a row of `SELECT rowid, id, sort_order, path, is_managed, filename, file_size,
// duplicate_key, format, imported_at, import_batch, capture_date, rating, flag, color_label,
// edited_at, is_edited, payload` holds exactly what writing `photo` at `sortOrder` would
// store (the id is compared by the caller). Any doubt answers false: the row is rewritten.
bool storedRowMatches(Statement& row, const CatalogPhoto& photo, std::int64_t sortOrder, std::string_view payload) {
    const auto integer = [&](int column, std::int64_t value) {
        return row.columnType(column) == SQLITE_INTEGER && row.columnInt64(column) == value;
    };
    const auto text = [&](int column, std::string_view value) {
        return row.columnType(column) == SQLITE_TEXT && row.columnText(column) == value;
    };
    const auto real = [&](int column, double value) {
        const int type = row.columnType(column);
        return (type == SQLITE_FLOAT || type == SQLITE_INTEGER) && row.columnDouble(column) == value;
    };
    const auto date = [&](int column, const std::optional<Date>& value) {
        return value ? real(column, value->secondsSince1970()) : row.columnType(column) == SQLITE_NULL;
    };
    return integer(2, sortOrder) && text(3, photo.path) && integer(4, photo.isManaged ? 1 : 0) &&
           text(5, photo.filename) && integer(6, photo.fileSize) && text(7, photo.duplicateKey()) &&
           text(8, rawValue(photo.format)) && real(9, photo.importedAt.secondsSince1970()) &&
           text(10, photo.importBatch.text()) && date(11, photo.captureDate) && integer(12, photo.rating) &&
           text(13, rawValue(photo.flag)) && text(14, rawValue(photo.colorLabel)) && date(15, photo.editedAt) &&
           integer(16, photo.isEdited() ? 1 : 0) && row.columnType(17) == SQLITE_BLOB && row.columnBlob(17) == payload;
}

// The searchable texts of one photo, bound to a full-text insert of
// (rowid, id, filename, keywords, camera, lens, film).
void bindFullTextRow(Statement& insert, std::int64_t rowid, const std::string& id, const CatalogPhoto& photo,
                     std::string& keywords, std::string& camera) {
    insert.reset();
    insert.bindInt64(1, rowid);
    insert.bindTextStatic(2, id);
    insert.bindTextStatic(3, photo.filename);
    joinKeywords(photo.keywords, keywords);
    camera = photo.info.camera().value_or(std::string());
    insert.bindTextStatic(4, keywords);
    insert.bindTextStatic(5, camera);
    insert.bindText(6, photo.info.lens.value_or(std::string()));
    insert.bindText(7, displayName(photo.recipe.look));
}

// The side table's (rowid, id) rows, read a slice at a time so that a load can read them
// while its payloads decode, then matched against the photos in memory: the join of
// fullTextMirrorsPhotos seeks the photos table once per row and reads it whole for the count,
// several times the cost of the load's scan.
class FullTextRows {
public:
    explicit FullTextRows(sqlite3* db) : rows_(db, readQuery(db)) {}

    // Reads up to `count` more rows; false once all are read, or once one row has shown
    // that the table cannot mirror any list of photos. `expected`: the rows a mirror of the
    // photos holds, so the pairs read are stored without regrowing.
    bool readSome(std::size_t count, std::size_t expected = 0) {
        if (read_.empty()) read_.reserve(expected);
        for (; count > 0 && !done_; --count) {
            if (!rows_.stepRow()) {
                done_ = true;
                break;
            }
            // Only the upper-case text the writers store can equal a photo's id; any other
            // spelling fails the match, as a text comparison would.
            const std::string_view text = rows_.columnText(1);
            const bool lowerCase = std::any_of(text.begin(), text.end(), [](char c) { return c >= 'a' && c <= 'z'; });
            const std::optional<Uuid> id = lowerCase ? std::nullopt : Uuid::parse(text);
            if (!id) {
                unmatchable_ = done_ = true;
                break;
            }
            read_.emplace_back(rows_.columnInt64(0), *id);
        }
        return !done_;
    }

    // Reads whatever is left.
    void readRest() {
        while (readSome(4096)) {
        }
    }

    // Whether each row read sits on the rowid of one of `photos` (`rowids` in step with them)
    // and carries its id, one row per photo. Uses the connection no more (see readRest).
    bool mirrors(const std::vector<CatalogPhoto>& photos, const std::vector<std::int64_t>& rowids) {
        if (!done_ || unmatchable_ || read_.size() != photos.size()) return false;
        std::vector<std::pair<std::int64_t, Uuid>> expected(photos.size());
        for (std::size_t i = 0; i < photos.size(); ++i) expected[i] = {rowids[i], photos[i].id};
        // Both come in rowid order unless sort orders and rowids disagree.
        if (!std::is_sorted(expected.begin(), expected.end())) std::sort(expected.begin(), expected.end());
        if (!std::is_sorted(read_.begin(), read_.end())) std::sort(read_.begin(), read_.end());
        return read_ == expected;
    }

private:
    // A side table of our own definition keeps its rows in a plain table beside it, one per
    // row with the same rowid and the columns in order; reading that directly is a few times
    // faster than stepping the full-text table. Any other definition is read as it is.
    static const char* readQuery(sqlite3* db) {
        Statement schema(db,
                         "SELECT (SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'photos_fts') = "
                         "'CREATE VIRTUAL TABLE photos_fts USING fts5(id UNINDEXED, filename, keywords, camera, lens, "
                         "film)' AND (SELECT sql FROM sqlite_master WHERE type = 'table' AND name = "
                         "'photos_fts_content') = "
                         "'CREATE TABLE ''photos_fts_content''(id INTEGER PRIMARY KEY, c0, c1, c2, c3, c4, c5)';");
        const bool ours = schema.stepRow() && schema.columnInt64(0) == 1;
        return ours ? "SELECT id, c0 FROM photos_fts_content;" : "SELECT rowid, id FROM photos_fts;";
    }

    Statement rows_;
    std::vector<std::pair<std::int64_t, Uuid>> read_;
    bool done_ = false;
    bool unmatchable_ = false;
};

template <class Record>
void writeList(sqlite3* db, const std::vector<Record>& items, const char* insertSql) {
    std::string payload;
    Statement stmt(db, insertSql);
    for (std::size_t i = 0; i < items.size(); ++i) {
        catalog::detail::dumpInto(items[i].toJson(), payload);
        stmt.reset();
        stmt.bindText(1, items[i].id.text());
        stmt.bindInt64(2, static_cast<std::int64_t>(i));
        stmt.bindBlobStatic(3, payload);
        stmt.stepDone();
    }
}

}  // namespace

CatalogSQLite::Transaction::Transaction(CatalogSQLite& store) : store_(store), guard_(store.lock_) {
    store_.ensureStoreFile();
    store_.exec("BEGIN IMMEDIATE;");
    open_ = true;
}

CatalogSQLite::Transaction::Transaction(CatalogSQLite& store, SqlText begin) : store_(store) {
    store_.exec(begin);
    open_ = true;
}

CatalogSQLite::Transaction::~Transaction() {
    // A failed COMMIT may already have ended the transaction (SQLite rolls back on a vetoed
    // or failed commit); only one still open is rolled back here.
    if (!open_ || !store_.db_ || sqlite3_get_autocommit(store_.db_)) return;
    try {
        store_.exec("ROLLBACK;");
    } catch (const CatalogSQLiteError&) {
        // Nothing to add: the error that ended the transaction is already on its way.
    }
}

void CatalogSQLite::Transaction::commit() {
    QUORVEL_CHECK(open_);
    store_.exec("COMMIT;");
    open_ = false;
}

void CatalogSQLite::Transaction::exec(SqlText statement) {
    QUORVEL_CHECK(open_);
    store_.exec(statement);
}

CatalogSQLite::CatalogSQLite() = default;

CatalogSQLite::~CatalogSQLite() { closeWithoutCheckpoint(); }

void CatalogSQLite::closeWithoutCheckpoint() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    dbURL_.reset();
}

bool CatalogSQLite::isOpen() {
    std::lock_guard guard(lock_);
    return db_ != nullptr;
}

void CatalogSQLite::setCommitVeto(std::function<bool()> veto) {
    std::lock_guard guard(lock_);
    commitVeto_ = std::move(veto);
    installCommitHook();
}

int CatalogSQLite::commitHook(void* self) {
    auto* store = static_cast<CatalogSQLite*>(self);
    return store->commitVeto_ && store->commitVeto_() ? 1 : 0;
}

void CatalogSQLite::installCommitHook() {
    if (db_) sqlite3_commit_hook(db_, commitVeto_ ? &CatalogSQLite::commitHook : nullptr, this);
}

void CatalogSQLite::open(const fs::path& location) {
    std::lock_guard guard(lock_);
    closeWithoutCheckpoint();

    std::error_code ec;
    const fs::path folder = location.has_parent_path() ? location.parent_path() : fs::current_path(ec);
    if (!fs::is_directory(folder, ec)) throwFileNotFound(location);

    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(location.c_str(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK || !handle) {
        const std::string message = handle ? lastError(handle) : "SQLite error " + std::to_string(rc);
        if (handle) sqlite3_close_v2(handle);
        throw CatalogSQLiteError(Kind::openFailed, message);
    }
    db_ = handle;
    dbURL_ = location;
    installCommitHook();

    try {
        exec("PRAGMA busy_timeout = 5000;");
        refuseForeignDatabase();
        exec("PRAGMA journal_mode = WAL;");
        exec("PRAGMA synchronous = NORMAL;");
        exec("PRAGMA cache_size = -64000;");
        // After each checkpoint the log file shrinks back to this, whatever one write made it.
        exec("PRAGMA journal_size_limit = 67108864;");
        exec("PRAGMA foreign_keys = ON;");
        createSchema();
    } catch (...) {
        closeWithoutCheckpoint();
        throw;
    }
}

void CatalogSQLite::refuseForeignDatabase() {
    // Only reads: switching to WAL or adding a table would already change someone else's file.
    // A file that is no database at all fails here like any other command.
    exec("SELECT count(*) FROM sqlite_master;");
    Statement objects(db_, "SELECT count(*) FROM sqlite_master;");
    if (!objects.stepRow() || objects.columnInt64(0) == 0) return;  // empty: a new database
    Statement meta(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta';");
    if (meta.stepRow()) {
        Statement version(db_, "SELECT 1 FROM meta WHERE key = 'schema_version';");
        if (version.stepRow()) return;
    }
    throw CatalogSQLiteError(Kind::foreignDatabase, {});
}

void CatalogSQLite::createSchema() {
    // A database that names another schema version is left exactly as it is: the load
    // reports it, and no table of ours is added to a file we do not understand.
    {
        Statement probe(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'meta';");
        if (probe.stepRow()) {
            Statement version(db_, "SELECT value FROM meta WHERE key = 'schema_version';");
            if (version.stepRow() && !isSupportedSchemaVersion(version.columnText(0))) {
                Statement fts(db_, "SELECT 1 FROM sqlite_master WHERE name = 'photos_fts';");
                ftsEnabled_ = fts.stepRow();
                return;
            }
        }
    }

    // One transaction, so a crash can never leave tables without the schema version row,
    // which the next open would take for another program's database.
    Transaction transaction(*this, "BEGIN IMMEDIATE;");
    createTables();
    transaction.commit();
}

void CatalogSQLite::createTables() {
    exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);");
    exec("CREATE TABLE IF NOT EXISTS photos ("
         "id TEXT PRIMARY KEY, "
         "sort_order INTEGER NOT NULL, "
         "path TEXT NOT NULL, "
         "is_managed INTEGER NOT NULL, "
         "filename TEXT NOT NULL, "
         "file_size INTEGER NOT NULL, "
         "duplicate_key TEXT NOT NULL, "
         "format TEXT NOT NULL, "
         "imported_at REAL NOT NULL, "
         "import_batch TEXT NOT NULL, "
         "capture_date REAL, "
         "rating INTEGER NOT NULL, "
         "flag TEXT NOT NULL, "
         "color_label TEXT NOT NULL, "
         "edited_at REAL, "
         "is_edited INTEGER NOT NULL, "
         "payload BLOB NOT NULL);");
    exec("CREATE INDEX IF NOT EXISTS idx_photos_capture_date ON photos(capture_date);");
    exec("CREATE INDEX IF NOT EXISTS idx_photos_import_batch ON photos(import_batch);");
    exec("CREATE INDEX IF NOT EXISTS idx_photos_flag ON photos(flag);");
    exec("CREATE INDEX IF NOT EXISTS idx_photos_rating ON photos(rating);");
    exec("CREATE INDEX IF NOT EXISTS idx_photos_edited_at ON photos(edited_at);");
    exec("CREATE INDEX IF NOT EXISTS idx_photos_duplicate_key ON photos(duplicate_key);");
    if (ftsAvailable_) {
        try {
            exec(kCreatePhotosFts);
            ftsEnabled_ = true;
        } catch (const CatalogSQLiteError&) {
            ftsEnabled_ = false;  // an SQLite without FTS5: the store works without the side table
        }
    } else {
        ftsEnabled_ = false;
    }
    exec("CREATE TABLE IF NOT EXISTS collections (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, payload BLOB NOT NULL);");
    exec("CREATE TABLE IF NOT EXISTS smart_collections (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, payload BLOB NOT NULL);");
    // Statements are fixed texts, so the version is spelled out here and checked.
    static_assert(kSchemaVersion == 1, "the statement below writes the schema version");
    exec("INSERT OR IGNORE INTO meta (key, value) VALUES ('schema_version', '1');");
}

void CatalogSQLite::exec(SqlText statement) {
    if (!db_) throw CatalogSQLiteError::closedStore();
    char* error = nullptr;
    if (sqlite3_exec(db_, statement.text, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error && *error ? std::string(error) : lastError(db_);
        sqlite3_free(error);
        throw CatalogSQLiteError(Kind::execFailed, std::move(message));
    }
    sqlite3_free(error);
}

CatalogFile CatalogSQLite::load() {
    std::vector<std::int64_t> ignored;
    return load(ignored);
}

CatalogFile CatalogSQLite::load(std::vector<std::int64_t>& photoSortOrders, PhotoReadObserver* observer) {
    std::lock_guard guard(lock_);
    if (!db_) throw CatalogSQLiteError::closedStore();
    // One transaction: the reads see one state, and a side-table rebuild lands with it or not at all.
    Transaction transaction(*this, "BEGIN;");
    CatalogFile file = loadLocked(photoSortOrders, observer);
    transaction.commit();
    return file;
}

bool CatalogSQLite::fullTextMirrorsPhotos() {
    // Every side-table row sits on the rowid of the photo with its id, and there are as many
    // of them as loadable photos: then each photo has exactly one row, where the writers look
    // for it.
    Statement check(db_,
                    "SELECT (SELECT count(*) FROM photos WHERE length(payload) > 0), count(*), "
                    "coalesce(sum(p.id IS NULL OR p.id <> f.id), 0) "
                    "FROM photos_fts AS f LEFT JOIN photos AS p ON p.rowid = f.rowid;");
    if (!check.stepRow()) return false;
    return check.columnInt64(0) == check.columnInt64(1) && check.columnInt64(2) == 0;
}

void CatalogSQLite::rebuildFullText(const std::vector<CatalogPhoto>& photos, const std::vector<std::int64_t>& rowids) {
    exec("DROP TABLE photos_fts;");
    exec(kCreatePhotosFts);
    Statement insert(db_,
                     "INSERT INTO photos_fts (rowid, id, filename, keywords, camera, lens, film) "
                     "VALUES (?, ?, ?, ?, ?, ?, ?);");
    std::string id;
    std::string keywords;
    std::string camera;
    for (std::size_t i = 0; i < photos.size(); ++i) {
        id = photos[i].id.text();
        bindFullTextRow(insert, rowids[i], id, photos[i], keywords, camera);
        insert.stepDone();
    }
}

CatalogFile CatalogSQLite::loadLocked(std::vector<std::int64_t>& photoSortOrders, PhotoReadObserver* observer) {

    std::optional<Uuid> lastImport;
    {
        Statement meta(db_, "SELECT key, value FROM meta;");
        while (meta.stepRow()) {
            const std::string_view key = meta.columnText(0);
            const std::string_view value = meta.columnText(1);
            if (key == "schema_version") {
                if (!isSupportedSchemaVersion(value))
                    throw CatalogSQLiteError(Kind::corruptSchema,
                                             "Catalog schema version " + std::string(value) + " is not supported");
            } else if (key == "last_import" && !value.empty()) {
                lastImport = Uuid::parse(value);
            }
        }
    }

    CatalogFile file;
    std::vector<std::int64_t> rowids;
    // The side table is read while the photo rows are; its check waits for their ids.
    std::optional<FullTextRows> fullText;
    if (ftsEnabled_) fullText.emplace(db_);
    std::optional<std::vector<CatalogPhoto>> inRanges = loadPhotosInRanges(
        db_, photoSortOrders, rowids, fullText ? std::function<void()>([&] { fullText->readRest(); }) : nullptr,
        observer);
    if (inRanges) {
        file.photos = std::move(*inRanges);
    } else {
        file.photos = loadPayloads<CatalogPhoto>(
            db_, "CatalogPhoto", "SELECT payload, sort_order, rowid FROM photos;", "SELECT count(*) FROM photos;",
            &photoSortOrders, &rowids,
            fullText
                ? std::function<bool(std::size_t)>([&](std::size_t photos) { return fullText->readSome(4096, photos); })
                : nullptr,
            kRowsPerChunk, observer);
    }
    // A side table written before its rows shared the photos' rowids, or by another writer,
    // keeps rows the writers can no longer find: rebuilt here from the photos just read. (Rows
    // with an empty payload are skipped by the load and get no full-text row.)
    // The check runs on a thread of its own while the collections are read.
    bool mirrored = true;
    {
        std::exception_ptr checkError;
        std::optional<std::jthread> checking;
        if (fullText) {
            fullText->readRest();
            checking.emplace([&] {
                try {
                    mirrored = fullText->mirrors(file.photos, rowids);
                } catch (...) {
                    checkError = std::current_exception();
                }
            });
        }
        file.collections =
            loadPayloads<PhotoCollection>(db_, "PhotoCollection", "SELECT payload, sort_order, rowid FROM collections;",
                                          "SELECT count(*) FROM collections;", nullptr, nullptr, nullptr,
                                          kListRowsPerChunk);
        file.smartCollections = loadPayloads<SmartCollection>(
            db_, "SmartCollection", "SELECT payload, sort_order, rowid FROM smart_collections;",
            "SELECT count(*) FROM smart_collections;", nullptr, nullptr, nullptr, kListRowsPerChunk);
        checking.reset();  // joins
        if (checkError) std::rethrow_exception(checkError);
    }
    if (fullText && !mirrored) {
        fullText.reset();  // its statement ends before the table is dropped
        rebuildFullText(file.photos, rowids);
    }
    file.lastImport = lastImport;
    return file;
}

void CatalogSQLite::replaceAll(const CatalogFile& file) { replaceAll(file, {}); }

void CatalogSQLite::replaceAll(const CatalogFile& file, const std::vector<std::int64_t>& photoSortOrders) {
    const bool positions = photoSortOrders.size() != file.photos.size();
    const auto orderOf = [&](std::size_t i) {
        return positions ? static_cast<std::int64_t>(i) : photoSortOrders[i];
    };
    Transaction transaction(*this);
    if (!rewriteChangedPhotoRows(transaction, file.photos, orderOf)) {
        transaction.exec("DELETE FROM photos;");
        if (ftsEnabled_) {
            // Deleting full-text rows one by one writes a tombstone for every indexed term;
            // the same table created afresh inside this transaction is empty at no cost.
            transaction.exec("DROP TABLE photos_fts;");
            transaction.exec(kCreatePhotosFts);
        }
        if (!file.photos.empty())
            upsertPhotoRows(transaction, file.photos.size(), [&](std::size_t i) {
                return std::pair<std::int64_t, const CatalogPhoto*>(orderOf(i), &file.photos[i]);
            });
    }
    writeEverythingButPhotos(transaction, file);
    transaction.commit();
    // The log may hold about the whole catalog; moved into the database file and truncated
    // right away, it does not keep the library's size twice on disk until the store closes.
    checkpointAfterCommit();
}

void CatalogSQLite::writeNewInSteps(const CatalogFile& file, std::size_t photosPerStep) {
    photosPerStep = std::max<std::size_t>(photosPerStep, 1);
    bool holdsPhotos = false;
    {
        Transaction transaction(*this);
        {
            Statement rows(db_, ftsEnabled_
                                    ? "SELECT EXISTS (SELECT 1 FROM photos) OR EXISTS (SELECT 1 FROM photos_fts);"
                                    : "SELECT EXISTS (SELECT 1 FROM photos);");
            holdsPhotos = rows.stepRow() && rows.columnInt64(0) != 0;
        }
        transaction.commit();
    }
    if (holdsPhotos || file.photos.size() <= photosPerStep) return replaceAll(file);

    for (std::size_t start = 0; start < file.photos.size(); start += photosPerStep) {
        Transaction transaction(*this);
        const std::size_t count = std::min(photosPerStep, file.photos.size() - start);
        upsertPhotoRows(transaction, count, [&](std::size_t k) {
            return std::pair<std::int64_t, const CatalogPhoto*>(static_cast<std::int64_t>(start + k),
                                                                &file.photos[start + k]);
        });
        transaction.commit();
        checkpointAfterCommit();
    }
    Transaction transaction(*this);
    writeEverythingButPhotos(transaction, file);
    transaction.commit();
    checkpointAfterCommit();
}

void CatalogSQLite::writeEverythingButPhotos(Transaction& transaction, const CatalogFile& file) {
    QUORVEL_CHECK(transaction.isOpenOn(*this));
    transaction.exec("DELETE FROM collections;");
    transaction.exec("DELETE FROM smart_collections;");
    if (!file.collections.empty()) writeCollections(transaction, file.collections, true);
    if (!file.smartCollections.empty()) writeSmartCollections(transaction, file.smartCollections, true);
    setMeta(transaction, "schema_version", std::to_string(kSchemaVersion));
    if (file.lastImport)
        setMeta(transaction, "last_import", file.lastImport->text());
    else
        transaction.exec("DELETE FROM meta WHERE key = 'last_import';");
}

void CatalogSQLite::checkpointAfterCommit() {
    if (db_ && !(checkpointVeto_ && checkpointVeto_()))
        sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
}

bool CatalogSQLite::rewriteChangedPhotoRows(Transaction& transaction, const std::vector<CatalogPhoto>& photos,
                                            const std::function<std::int64_t(std::size_t)>& orderOf) {
    QUORVEL_CHECK(transaction.isOpenOn(*this));
    if (!db_) throw CatalogSQLiteError::closedStore();
    // Only where the result cannot differ from emptying the table and writing every row:
    // distinct ids, sort orders rising along the list (so row ids never decide the order a
    // load gives) and a full-text table that mirrors the photos (else it is rebuilt whole).
    std::unordered_map<Uuid, std::size_t> wanted;
    wanted.reserve(photos.size());
    for (std::size_t i = 0; i < photos.size(); ++i) {
        if (i > 0 && orderOf(i) <= orderOf(i - 1)) return false;
        if (!wanted.emplace(photos[i].id, i).second) return false;
    }
    if (ftsEnabled_ && !fullTextMirrorsPhotos()) return false;

    std::vector<char> stored(photos.size(), 0);
    std::vector<std::int64_t> gone;     // rowids of photos no longer held
    std::vector<std::size_t> rewritten;  // photos whose row differs in anything, or is new
    {
        // Each stored row is compared with what writing the photo would store, payload and
        // columns in full, so an unchanged row is never written; the comparison costs the
        // encoding a write needs anyway.
        std::string payload;
        Statement rows(db_,
                       "SELECT rowid, id, sort_order, path, is_managed, filename, file_size, duplicate_key, format, "
                       "imported_at, import_batch, capture_date, rating, flag, color_label, edited_at, is_edited, "
                       "payload FROM photos;");
        while (rows.stepRow()) {
            const std::int64_t rowid = rows.columnInt64(0);
            const std::optional<Uuid> id = Uuid::parse(rows.columnText(1));
            const auto found = id ? wanted.find(*id) : wanted.end();
            // An id in another spelling than ours is written afresh, so the row takes our form.
            if (found == wanted.end() || rows.columnText(1) != id->text()) {
                gone.push_back(rowid);
                continue;
            }
            const std::size_t i = found->second;
            stored[i] = 1;
            catalog::detail::dumpInto(photos[i].toJson(), payload);
            if (!storedRowMatches(rows, photos[i], orderOf(i), payload)) rewritten.push_back(i);
        }
    }
    {
        Statement photo(db_, "DELETE FROM photos WHERE rowid = ?;");
        std::optional<Statement> fts;
        if (ftsEnabled_) fts.emplace(db_, "DELETE FROM photos_fts WHERE rowid = ?;");
        for (const std::int64_t rowid : gone) {
            photo.reset();
            photo.bindInt64(1, rowid);
            photo.stepDone();
            if (fts) {
                fts->reset();
                fts->bindInt64(1, rowid);
                fts->stepDone();
            }
        }
    }
    for (std::size_t i = 0; i < photos.size(); ++i)
        if (!stored[i]) rewritten.push_back(i);
    if (!rewritten.empty())
        upsertPhotoRows(transaction, rewritten.size(), [&](std::size_t k) {
            return std::pair<std::int64_t, const CatalogPhoto*>(orderOf(rewritten[k]), &photos[rewritten[k]]);
        });
    return true;
}

void CatalogSQLite::setCheckpointVeto(std::function<bool()> veto) {
    std::lock_guard guard(lock_);
    checkpointVeto_ = std::move(veto);
}

bool CatalogSQLite::close() {
    std::lock_guard guard(lock_);
    if (!db_) return true;
    bool checkpointed = false;
    if (checkpointVeto_ && checkpointVeto_()) {
        sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    } else {
        int logFrames = -1;
        int doneFrames = -1;
        const int rc = sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &doneFrames);
        checkpointed = rc == SQLITE_OK && logFrames >= 0 && doneFrames == logFrames;
    }
    closeWithoutCheckpoint();
    return checkpointed;
}

void CatalogSQLite::ensureStoreFile() {
    if (!db_ || !dbURL_) throw CatalogSQLiteError::closedStore();
    std::error_code ec;
    const fs::path location = *dbURL_;
    const fs::path folder = location.has_parent_path() ? location.parent_path() : fs::path(".");
    if (fs::is_directory(folder, ec) && fs::exists(location, ec)) return;
    closeWithoutCheckpoint();
    throwFileNotFound(location);
}

void CatalogSQLite::deletePhotos(Transaction& transaction, const std::unordered_set<Uuid>& ids) {
    QUORVEL_CHECK(transaction.isOpenOn(*this));
    if (!db_) throw CatalogSQLiteError::closedStore();
    Statement photo(db_, "DELETE FROM photos WHERE id = ?;");
    std::optional<Statement> findRow;
    std::optional<Statement> fts;
    if (ftsEnabled_) {
        findRow.emplace(db_, "SELECT rowid FROM photos WHERE id = ?;");
        fts.emplace(db_, "DELETE FROM photos_fts WHERE rowid = ? AND id = ?;");
    }
    for (const Uuid& id : ids) {
        const std::string text = id.text();
        std::optional<std::int64_t> rowid;
        if (findRow) {
            findRow->reset();
            findRow->bindText(1, text);
            if (findRow->stepRow()) rowid = findRow->columnInt64(0);
        }
        photo.reset();
        photo.bindText(1, text);
        photo.stepDone();
        if (fts && rowid) {
            fts->reset();
            fts->bindInt64(1, *rowid);
            fts->bindText(2, text);
            fts->stepDone();
        }
    }
}

void CatalogSQLite::upsertPhotos(Transaction& transaction,
                                 const std::vector<std::pair<std::int64_t, CatalogPhoto>>& rows) {
    upsertPhotoRows(transaction, rows.size(), [&](std::size_t i) { return std::pair<std::int64_t, const CatalogPhoto*>(rows[i].first, &rows[i].second); });
}

void CatalogSQLite::upsertPhotoRows(Transaction& transaction, std::size_t count,
                                    const std::function<std::pair<std::int64_t, const CatalogPhoto*>(std::size_t)>& row) {
    QUORVEL_CHECK(transaction.isOpenOn(*this));
    if (!db_) throw CatalogSQLiteError::closedStore();
    // Row texts are bound without copies, so they live here, outside the statements.
    std::string payload;
    std::string id;
    std::string duplicateKey;
    std::string importBatch;
    std::string keywords;
    std::string camera;
    Statement insert(db_,
                     "INSERT OR REPLACE INTO photos (id, sort_order, path, is_managed, filename, file_size, "
                     "duplicate_key, format, imported_at, import_batch, capture_date, rating, flag, color_label, "
                     "edited_at, is_edited, payload) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?);");
    // The full-text row of a photo carries the rowid of its photos row, so replacing or
    // deleting it is a rowid lookup; matching on the unindexed id column would scan the
    // whole side table for every photo.
    std::optional<Statement> findRow;
    std::optional<Statement> ftsDelete;
    std::optional<Statement> ftsInsert;
    if (ftsEnabled_) {
        findRow.emplace(db_, "SELECT rowid FROM photos WHERE id = ?;");
        ftsDelete.emplace(db_, "DELETE FROM photos_fts WHERE rowid = ? AND id = ?;");
        ftsInsert.emplace(db_,
                          "INSERT OR REPLACE INTO photos_fts (rowid, id, filename, keywords, camera, lens, film) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?);");
    }
    for (std::size_t i = 0; i < count; ++i) {
        const auto [sortOrder, photoPointer] = row(i);
        const CatalogPhoto& photo = *photoPointer;
        catalog::detail::dumpInto(photo.toJson(), payload);
        id = photo.id.text();
        duplicateKey = photo.duplicateKey();
        importBatch = photo.importBatch.text();
        std::optional<std::int64_t> oldRowid;
        if (findRow) {
            findRow->reset();
            findRow->bindTextStatic(1, id);
            if (findRow->stepRow()) oldRowid = findRow->columnInt64(0);
        }

        insert.reset();
        insert.bindTextStatic(1, id);
        insert.bindInt64(2, sortOrder);
        insert.bindTextStatic(3, photo.path);
        insert.bindInt(4, photo.isManaged ? 1 : 0);
        insert.bindTextStatic(5, photo.filename);
        insert.bindInt64(6, photo.fileSize);
        insert.bindTextStatic(7, duplicateKey);
        insert.bindTextStatic(8, rawValue(photo.format));
        insert.bindDouble(9, photo.importedAt.secondsSince1970());
        insert.bindTextStatic(10, importBatch);
        insert.bindOptionalDate(11, photo.captureDate);
        insert.bindInt(12, photo.rating);
        insert.bindTextStatic(13, rawValue(photo.flag));
        insert.bindTextStatic(14, rawValue(photo.colorLabel));
        insert.bindOptionalDate(15, photo.editedAt);
        insert.bindInt(16, photo.isEdited() ? 1 : 0);
        insert.bindBlobStatic(17, payload);
        insert.stepDone();

        if (ftsInsert) {
            const std::int64_t rowid = sqlite3_last_insert_rowid(db_);
            if (oldRowid) {
                ftsDelete->reset();
                ftsDelete->bindInt64(1, *oldRowid);
                ftsDelete->bindTextStatic(2, id);
                ftsDelete->stepDone();
            }
            bindFullTextRow(*ftsInsert, rowid, id, photo, keywords, camera);
            ftsInsert->stepDone();
        }
    }
}

void CatalogSQLite::writeCollections(Transaction& transaction, const std::vector<PhotoCollection>& collections,
                                     bool alreadyCleared) {
    QUORVEL_CHECK(transaction.isOpenOn(*this));
    if (!db_) throw CatalogSQLiteError::closedStore();
    if (!alreadyCleared) exec("DELETE FROM collections;");
    writeList(db_, collections, "INSERT OR REPLACE INTO collections (id, sort_order, payload) VALUES (?, ?, ?);");
}

void CatalogSQLite::writeSmartCollections(Transaction& transaction, const std::vector<SmartCollection>& smartCollections,
                                          bool alreadyCleared) {
    QUORVEL_CHECK(transaction.isOpenOn(*this));
    if (!db_) throw CatalogSQLiteError::closedStore();
    if (!alreadyCleared) exec("DELETE FROM smart_collections;");
    writeList(db_, smartCollections,
              "INSERT OR REPLACE INTO smart_collections (id, sort_order, payload) VALUES (?, ?, ?);");
}

void CatalogSQLite::setMeta(Transaction& transaction, const std::string& key, const std::string& value) {
    QUORVEL_CHECK(transaction.isOpenOn(*this));
    if (!db_) throw CatalogSQLiteError::closedStore();
    Statement stmt(db_, "INSERT OR REPLACE INTO meta (key, value) VALUES (?, ?);");
    stmt.bindText(1, key);
    stmt.bindText(2, value);
    stmt.stepDone();
}

}  // namespace quorvel
