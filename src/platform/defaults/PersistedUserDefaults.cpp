/*
 * Mirrors a JSON settings file in memory and rewrites the whole file when a value is stored or
 * removed. load() runs once, from the constructor, and sorts the top-level entries into values_,
 * which can be read back, and foreign_, which holds the JSON text of entries it can't interpret.
 * Each change updates these maps, sets dirty_ and calls writeLocked(), which merges both into one
 * object. When a write fails, dirty_ stays set, so flush(), the next change or the destructor
 * tries again.
 */
#include "platform/defaults/PersistedUserDefaults.hpp"

#include "platform/files/FileOperations.hpp"
#include "platform/files/XdgFolders.hpp"
#include "platform/json/Base64.hpp"
#include "platform/json/JsonDecoding.hpp"

#include <limits>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using nlohmann::json;

// Data values are stored as {"data": "<base64>"}.
constexpr const char* kDataKey = "data";

json toJson(const DefaultsValue& value) {
    // The wrapping object lets fromJson() tell binary data from an ordinary string.
    if (const auto* data = std::get_if<DefaultsData>(&value)) return json{{kDataKey, base64Encode(*data)}};
    return std::visit([](const auto& v) { return json(v); }, value);
}

// Returning nullopt makes load() put the entry in foreign_, so it survives the next write.
std::optional<DefaultsValue> fromJson(const json& j) {
    switch (j.type()) {
        case json::value_t::boolean: return j.get<bool>();
        case json::value_t::number_integer: return j.get<std::int64_t>();
        // The parser reports non-negative integers as unsigned, so 5 lands here and -5 in the case
        // above. 9223372036854775807 still fits int64_t; one more gives nullopt instead of
        // wrapping to a negative number.
        case json::value_t::number_unsigned:
            if (j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
            return static_cast<std::int64_t>(j.get<std::uint64_t>());
        case json::value_t::number_float: return j.get<double>();
        case json::value_t::string: return j.get<std::string>();
        case json::value_t::array: {
            std::vector<std::string> list;
            for (const auto& item : j) {
                // One item of another type rejects the whole list: ["a", 1] stays foreign rather
                // than losing its 1.
                if (!item.is_string()) return std::nullopt;
                list.push_back(item.get<std::string>());
            }
            return list;
        }
        case json::value_t::object: {
            const auto it = j.find(kDataKey);
            // An object with a second member beside "data" stays foreign, since reading it as data
            // would drop that member on the next write.
            if (j.size() != 1 || it == j.end() || !it->is_string()) return std::nullopt;
            if (auto data = base64Decode(it->get_ref<const std::string&>())) return std::move(*data);
            return std::nullopt;
        }
        default: return std::nullopt;  // null, numbers beyond int64, binary
    }
}

}  // namespace

PersistedUserDefaults::PersistedUserDefaults(ArgumentDomain arguments)
    : PersistedUserDefaults(XdgFolders::settingsFile(), std::move(arguments)) {}

PersistedUserDefaults::PersistedUserDefaults(std::filesystem::path file, ArgumentDomain arguments)
    : UserDefaults(std::move(arguments)), file_(std::move(file)) {
    load();
}

PersistedUserDefaults::~PersistedUserDefaults() {
    std::lock_guard lock(mutex_);
    if (dirty_) writeLocked();
}

void PersistedUserDefaults::load() {
    auto bytes = readFile(file_);
    if (!bytes) {
        // A missing file just leaves the store empty. Any other error is remembered, and
        // writeLocked() then refuses to replace a file that may still hold settings.
        if (bytes.error() != std::errc::no_such_file_or_directory) readError_ = bytes.error();
        return;
    }
    if (bytes->empty()) return;
    // Nesting past the limit is damage like any other: the file is kept aside before a write.
    const auto parsed = tryParseJson<json>(*bytes);
    // A failed parse becomes a null value, so broken text and valid JSON of the wrong shape, such
    // as [1], take the same path below.
    const json root = parsed.value_or(json());
    if (!root.is_object()) {
        damagedBytes_ = std::move(*bytes);
        return;
    }
    for (const auto& [key, item] : root.items()) {
        if (auto value = fromJson(item))
            values_.insert_or_assign(key, std::move(*value));
        else
            foreign_.insert_or_assign(key, item.dump());
    }
}

std::error_code PersistedUserDefaults::writeLocked() {
    auto write = [&]() -> std::error_code {
        // readError_ is not cleared after load(), so changes then live in memory only and each
        // write reports this error.
        if (readError_) return readError_;
        const auto folder = file_.parent_path().empty() ? std::filesystem::path(".")
                                                        : file_.parent_path();
        if (auto ec = createDirectories(folder, 0700)) return ec;
        if (damagedBytes_) {
            auto kept = writeFileNoReplace(folder, file_.filename().string() + ".unreadable",
                                           *damagedBytes_, 0600);
            // Returning here leaves both the damaged file and damagedBytes_ in place, so the next
            // write tries to keep them aside again.
            if (!kept) return kept.error();
            damagedBytes_.reset();
        }
        json root = json::object();
        for (const auto& [key, text] : foreign_) root[key] = parseJson<json>(text);
        for (const auto& [key, value] : values_) root[key] = toJson(value);
        // Text that is not UTF-8 cannot be JSON; such bytes are written as U+FFFD rather than
        // losing the whole file.
        const auto text = root.dump(2, ' ', false, json::error_handler_t::replace);
        return writeFileAtomically(file_, text + "\n", 0600);
    };
    lastWriteError_ = write();
    dirty_ = static_cast<bool>(lastWriteError_);
    return lastWriteError_;
}

std::error_code PersistedUserDefaults::flush() {
    std::lock_guard lock(mutex_);
    // dirty_ is false only when lastWriteError_ is empty, so with nothing pending this reports
    // success.
    return dirty_ ? writeLocked() : lastWriteError_;
}

std::optional<DefaultsValue> PersistedUserDefaults::storedValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool PersistedUserDefaults::hasStoredValue(std::string_view key) const {
    std::lock_guard lock(mutex_);
    // A foreign entry counts as stored, although storedValue() returns nullopt for it.
    return values_.find(key) != values_.end() || foreign_.find(key) != foreign_.end();
}

void PersistedUserDefaults::storeValue(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    // A key lives in one map at a time; a leftover foreign entry would come back if the new value
    // were later removed from values_ alone.
    if (const auto it = foreign_.find(key); it != foreign_.end()) foreign_.erase(it);
    values_.insert_or_assign(std::string(key), std::move(value));
    dirty_ = true;
    writeLocked();
}

void PersistedUserDefaults::removeStoredValue(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto value = values_.find(key);
    const auto foreign = foreign_.find(key);
    // Removing an absent key leaves the file untouched.
    if (value == values_.end() && foreign == foreign_.end()) return;
    if (value != values_.end()) values_.erase(value);
    if (foreign != foreign_.end()) foreign_.erase(foreign);
    dirty_ = true;
    writeLocked();
}

}  // namespace quorvel
