// LookLUT: the text cube files (the narrow reader and the optional folder they come from).
#include "render/LookLUT.hpp"

#include <charconv>
#include <fstream>
#include <mutex>
#include <sstream>

namespace quorvel::LookLUT {
namespace {

// Splits at every newline the format allows: LF, VT, FF, CR (and CR LF), U+0085, U+2028,
// U+2029 (as UTF-8). Empty lines are dropped.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0, i = 0;
    // Moves both start and i, so the scan resumes after the newline. With "a\r\nb" the CR stores
    // "a" and the LF then finds end equal to start and stores nothing, which is why CR LF needs no
    // case of its own.
    auto cut = [&](std::size_t end, std::size_t next) {
        if (end > start) lines.push_back(text.substr(start, end - start));
        start = i = next;
    };
    while (i < text.size()) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n' || c == '\v' || c == '\f' || c == '\r') cut(i, i + 1);
        else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) cut(i, i + 2);
        else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
                 (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9))
            cut(i, i + 3);
        else ++i;
    }
    // Stores a last line that has no newline after it.
    cut(text.size(), text.size());
    return lines;
}

// Runs of spaces give no empty pieces. Only the space character splits, so a row separated by tabs
// stays one piece. The pieces are views into the caller's text, which must outlive them.
std::vector<std::string_view> splitSpaces(std::string_view line) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    // The loop runs one step past the end so that the last piece is closed by the same branch as
    // the others.
    for (std::size_t i = 0; i <= line.size(); ++i)
        if (i == line.size() || line[i] == ' ') {
            if (i > start) pieces.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    return pieces;
}

// A whole piece as a decimal number (no hex, no inf or nan words, an optional sign).
std::optional<double> parseNumber(std::string_view s) {
    if (s.empty()) return std::nullopt;
    std::string_view body = s.front() == '+' || s.front() == '-' ? s.substr(1) : s;
    // std::from_chars takes a leading minus itself, so without this check "+-1" would pass as -1.
    if (body.empty() || body.front() == '+' || body.front() == '-') return std::nullopt;
    // std::from_chars would also read "inf" and "nan"; the character check refuses them first.
    for (char c : body)
        if (!((c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-')) return std::nullopt;
    double v = 0;
    const auto [end, ec] = std::from_chars(body.data(), body.data() + body.size(), v);
    // Refuses a partly read piece such as "1.0.0" and a value out of range for double such as
    // "1e999".
    if (ec != std::errc() || end != body.data() + body.size()) return std::nullopt;
    return s.front() == '-' ? -v : v;
}

std::optional<long long> parseInteger(std::string_view s) {
    if (s.empty()) return std::nullopt;
    const bool negative = s.front() == '-';
    if (s.front() == '+' || s.front() == '-') s.remove_prefix(1);
    long long v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return negative ? -v : v;
}

bool isUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : -1;
        // A lead byte with too few bytes after it fails here, before the loop below could read
        // past the end: a two-byte lead as the last byte gives 1 <= 1.
        if (extra < 0 || s.size() - i <= std::size_t(extra)) return false;
        for (int k = 1; k <= extra; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += std::size_t(extra) + 1;
    }
    return true;
}

// Guards the path held by folder(); both the setter and the loader take it.
std::mutex folderLock;
std::optional<std::filesystem::path>& folder() {
    static std::optional<std::filesystem::path> shared;
    return shared;
}

}  // namespace

// Yields rows only when the declared size and the row count both match the cube exactly. Row order
// is kept, because buildEnds reads the rows by grid index.
std::optional<std::vector<RGB>> parseCubeFile(std::string_view text) {
    long long size = 0;
    std::vector<RGB> rows;
    for (std::string_view line : splitLines(text)) {
        const std::vector<std::string_view> pieces = splitSpaces(line);
        if (pieces.empty() || pieces[0].front() == '#') continue;
        if (pieces[0] == "LUT_3D_SIZE") {
            if (pieces.size() < 2) continue;
            // An unreadable size becomes 0 and fails the check at the end. If the keyword is
            // repeated, the last one counts.
            size = parseInteger(pieces[1]).value_or(0);
            continue;
        }
        // Also passes over keywords with other piece counts, such as "DOMAIN_MIN 0 0 0" with four;
        // their values have no effect.
        if (pieces.size() != 3) continue;
        const auto r = parseNumber(pieces[0]), g = parseNumber(pieces[1]), b = parseNumber(pieces[2]);
        // A row with a bad number is dropped, which leaves the count short and so rejects the
        // file.
        if (r && g && b) rows.push_back({*r, *g, *b});
    }
    if (size != kCubeDimension || rows.size() != kCubePoints) return std::nullopt;
    return rows;
}

// Affects later loads only: ends and cubes already cached are not rebuilt by this call.
void setCubeFileFolder(std::optional<std::filesystem::path> path) {
    std::lock_guard guard(folderLock);
    folder() = std::move(path);
}

std::optional<std::vector<RGB>> loadCubeFile(PhotoLook look) {
    // The path is copied under the lock, so the slow file reading below does not hold up other
    // callers.
    std::optional<std::filesystem::path> dir;
    {
        std::lock_guard guard(folderLock);
        dir = folder();
    }
    if (!dir) return std::nullopt;
    std::ifstream in(*dir / (std::string(rawValue(look)) + ".cube"), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    const std::string s = std::move(text).str();
    if (!isUtf8(s)) return std::nullopt;
    return parseCubeFile(s);
}

}  // namespace quorvel::LookLUT
