#include "platform/defaults/PersistedUserDefaults.hpp"

#include "platform/files/FileOperations.hpp"
#include "platform/files/XdgFolders.hpp"

#include <array>
#include <limits>
#include <nlohmann/json.hpp>

namespace quorvel {
namespace {

using nlohmann::json;

// Data values are stored as {"data": "<base64>"}.
constexpr const char* kDataKey = "data";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string encodeBase64(const DefaultsData& bytes) {
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const size_t n = std::min<size_t>(3, bytes.size() - i);
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (n > 1) v |= std::uint32_t(bytes[i + 1]) << 8;
        if (n > 2) v |= bytes[i + 2];
        for (size_t k = 0; k < 4; ++k)
            out += k <= n ? kAlphabet[(v >> (18 - 6 * k)) & 63] : '=';
    }
    return out;
}

std::optional<DefaultsData> decodeBase64(const std::string& text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::array<int, 256> table;
    table.fill(-1);
    for (int i = 0; i < 64; ++i) table[static_cast<unsigned char>(kAlphabet[i])] = i;
    DefaultsData out;
    for (size_t i = 0; i < text.size(); i += 4) {
        std::uint32_t v = 0;
        int padding = 0;
        for (size_t k = 0; k < 4; ++k) {
            const unsigned char c = text[i + k];
            if (c == '=' && i + 4 == text.size() && k >= 2) {
                ++padding;
                v <<= 6;
                continue;
            }
            if (padding || table[c] < 0) return std::nullopt;
            v = (v << 6) | static_cast<std::uint32_t>(table[c]);
        }
        out.push_back(static_cast<std::uint8_t>(v >> 16));
        if (padding < 2) out.push_back(static_cast<std::uint8_t>(v >> 8));
        if (padding < 1) out.push_back(static_cast<std::uint8_t>(v));
    }
    return out;
}

json toJson(const DefaultsValue& value) {
    if (const auto* data = std::get_if<DefaultsData>(&value)) return json{{kDataKey, encodeBase64(*data)}};
    return std::visit([](const auto& v) { return json(v); }, value);
}

std::optional<DefaultsValue> fromJson(const json& j) {
    switch (j.type()) {
        case json::value_t::boolean: return j.get<bool>();
        case json::value_t::number_integer: return j.get<std::int64_t>();
        case json::value_t::number_unsigned:
            if (j.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                return std::nullopt;
            return static_cast<std::int64_t>(j.get<std::uint64_t>());
        case json::value_t::number_float: return j.get<double>();
        case json::value_t::string: return j.get<std::string>();
        case json::value_t::array: {
            std::vector<std::string> list;
            for (const auto& item : j) {
                if (!item.is_string()) return std::nullopt;
                list.push_back(item.get<std::string>());
            }
            return list;
        }
        case json::value_t::object: {
            const auto it = j.find(kDataKey);
            if (j.size() != 1 || it == j.end() || !it->is_string()) return std::nullopt;
            if (auto data = decodeBase64(it->get<std::string>())) return std::move(*data);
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
        if (bytes.error() != std::errc::no_such_file_or_directory) readError_ = bytes.error();
        return;
    }
    if (bytes->empty()) return;
    const auto root = json::parse(*bytes, nullptr, false);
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
        if (readError_) return readError_;
        const auto folder = file_.parent_path().empty() ? std::filesystem::path(".")
                                                        : file_.parent_path();
        if (auto ec = createDirectories(folder, 0700)) return ec;
        if (damagedBytes_) {
            auto kept = writeFileNoReplace(folder, file_.filename().string() + ".unreadable",
                                           *damagedBytes_, 0600);
            if (!kept) return kept.error();
            damagedBytes_.reset();
        }
        json root = json::object();
        for (const auto& [key, text] : foreign_) root[key] = json::parse(text);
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
    return values_.find(key) != values_.end() || foreign_.find(key) != foreign_.end();
}

void PersistedUserDefaults::storeValue(std::string_view key, DefaultsValue value) {
    std::lock_guard lock(mutex_);
    if (const auto it = foreign_.find(key); it != foreign_.end()) foreign_.erase(it);
    values_.insert_or_assign(std::string(key), std::move(value));
    dirty_ = true;
    writeLocked();
}

void PersistedUserDefaults::removeStoredValue(std::string_view key) {
    std::lock_guard lock(mutex_);
    const auto value = values_.find(key);
    const auto foreign = foreign_.find(key);
    if (value == values_.end() && foreign == foreign_.end()) return;
    if (value != values_.end()) values_.erase(value);
    if (foreign != foreign_.end()) foreign_.erase(foreign);
    dirty_ = true;
    writeLocked();
}

}  // namespace quorvel
