/*
 * Keeps the editable state of an import and derives the day groups from it. Changes to single
 * candidates and the skip rule work on a copy of the list and hand it to setCandidates, which
 * stores it, announces it and then regroups. regroup sorts the candidates into local days and
 * publishes them through setDayGroups, so an observer told about new candidates still sees the old
 * groups until dayGroups is announced. The public setters here check that they run on the
 * executor's thread.
 */
#include "import/ImportSession.hpp"

#include "platform/base/Check.hpp"
#include "platform/concurrency/MainExecutor.hpp"
#include "platform/files/FileOperations.hpp"
#include "platform/text/TextLocale.hpp"

#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <mutex>
#include <stdexcept>

namespace quorvel {

namespace {

// The local start of the day of `date`, through the C library's time zone rules (a day may
// be 23 or 25 hours long, or start at 01:00). Undated and unrepresentable dates share the
// undated group.
Date dayKey(const std::optional<Date>& date) {
    // regroup calls ::tzset() first, so a changed zone is seen.
    if (!date || !std::isfinite(date->secondsSinceReferenceDate)) return kUndatedDay;
    // Rounded down, so an instant before 1970 stays in its own second: -0.5 becomes -1, still 31
    // December 1969 in UTC, where a plain cast would give 0 and the next day.
    const double seconds = std::floor(date->secondsSince1970());
    // The bounds are roughly the years 5 and 9892. kUndatedDay lies in the year 1, below the lower
    // one, so no dated candidate can end up with the undated key.
    if (seconds < -6.2e10 || seconds > 2.5e11) return kUndatedDay;
    const auto t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!::localtime_r(&t, &local)) return kUndatedDay;
    local.tm_hour = 0;
    local.tm_min = 0;
    local.tm_sec = 0;
    // Lets mktime work out whether summer time holds at midnight. For a photo taken at 15:00 on
    // the day the clocks go forward, the flag kept from 15:00 would put the start at 23:00 of the
    // day before.
    local.tm_isdst = -1;
    const std::time_t start = std::mktime(&local);
    if (start == static_cast<std::time_t>(-1)) return kUndatedDay;
    return Date::fromSecondsSince1970(static_cast<double>(start));
}

// "Friday 17 May" in the text locale. One formatter for the process, made on first use, as
// the sheet's day titles keep the locale and zone they started with.
std::string dayTitle(Date day) {
    // The lock covers formatting as well as creation, because one ICU SimpleDateFormat must not be
    // used by two threads at once. After a failed creation no new attempt is made and the titles
    // stay empty.
    static std::mutex mutex;
    static std::unique_ptr<icu::SimpleDateFormat> formatter;
    static bool failed = false;
    std::lock_guard lock(mutex);
    if (!formatter && !failed) {
        UErrorCode status = U_ZERO_ERROR;
        auto made = std::make_unique<icu::SimpleDateFormat>(icu::UnicodeString::fromUTF8("EEEE d MMMM"),
                                                            icu::Locale(textLocale().c_str()), status);
        if (U_SUCCESS(status)) formatter = std::move(made);
        else failed = true;
    }
    if (!formatter) return {};
    icu::UnicodeString text;
    // ICU counts a UDate in milliseconds since 1970, hence the factor of 1000.
    formatter->format(static_cast<UDate>(day.secondsSince1970() * 1000.0), text);
    std::string out;
    text.toUTF8String(out);
    return out;
}

}  // namespace

std::string ImportSession::ImportFailure::description() const {
    if (kind == Kind::unreadable) return text + " isn't a photo Quorvel can read.";
    return text;
}

// self_ wraps the session's own address. Background work keeps a weak reference to it and locks
// that on the main thread, so a result arriving after destruction is dropped. Registration comes
// last because a constructor that throws runs no destructor, and the destructor is what takes the
// session off the live list.
ImportSession::ImportSession(ImportSource source, ImportServices services)
    : source_(std::move(source)), services_(std::move(services)),
      self_(std::make_shared<ImportSession* const>(this)) {
    if (!services_.executor) throw std::invalid_argument("ImportSession needs an executor");
    if (!services_.taskPool) throw std::invalid_argument("ImportSession needs a task pool");
    if (!services_.fileInfo) services_.fileInfo = systemImportFileInfo;
    if (!services_.readMetadata)
        services_.readMetadata = [](const std::filesystem::path& file, int maxEdge) {
            return PhotoMetadata::readWithThumbnail(file, maxEdge);
        };
    if (!services_.copyFile) services_.copyFile = copyNoReplace;
    // Only the starting value. For a card or a camera importSelected copies whatever this says;
    // for chosen files it decides between copying and referencing.
    copyIntoLibrary_ = source_.kind() != ImportSource::Kind::files;
    registerLive();
}

bool ImportSession::onMainThread() const { return services_.executor->isCurrent(); }

void ImportSession::setCandidates(std::vector<ImportCandidate> candidates) {
    QUORVEL_CHECK(onMainThread());
    candidates_ = std::move(candidates);
    announce(ImportSessionProperty::candidates);
    regroup();
}

void ImportSession::setDayGroups(std::vector<DayGroup> groups) {
    dayGroups_ = std::move(groups);
    announce(ImportSessionProperty::dayGroups);
}

void ImportSession::setIsScanning(bool value) {
    isScanning_ = value;
    announce(ImportSessionProperty::isScanning);
}

void ImportSession::setCopyIntoLibrary(bool value) {
    QUORVEL_CHECK(onMainThread());
    copyIntoLibrary_ = value;
    announce(ImportSessionProperty::copyIntoLibrary);
}

void ImportSession::setSkipDuplicates(bool value) {
    QUORVEL_CHECK(onMainThread());
    skipDuplicates_ = value;
    announce(ImportSessionProperty::skipDuplicates);
    applySkipRules();
}

void ImportSession::setSkipSidecars(bool value) {
    QUORVEL_CHECK(onMainThread());
    skipSidecars_ = value;
    announce(ImportSessionProperty::skipSidecars);
    applySkipRules();
}

void ImportSession::setHideDuplicates(bool value) {
    QUORVEL_CHECK(onMainThread());
    if (value == hideDuplicates_) return;
    hideDuplicates_ = value;
    announce(ImportSessionProperty::hideDuplicates);
    regroup();
}

void ImportSession::setLook(ImportLook look) {
    QUORVEL_CHECK(onMainThread());
    look_ = std::move(look);
    announce(ImportSessionProperty::look);
}

void ImportSession::setEjectWhenDone(bool value) {
    QUORVEL_CHECK(onMainThread());
    ejectWhenDone_ = value;
    announce(ImportSessionProperty::ejectWhenDone);
}

int ImportSession::selectedCount() const {
    return static_cast<int>(std::count_if(candidates_.begin(), candidates_.end(),
                                          [](const ImportCandidate& c) { return c.include; }));
}

std::int64_t ImportSession::selectedBytes() const {
    std::int64_t sum = 0;
    for (const ImportCandidate& c : candidates_)
        if (c.include) sum += c.size;
    return sum;
}

void ImportSession::toggle(const Uuid& id, bool include) {
    QUORVEL_CHECK(onMainThread());
    auto it = std::find_if(candidates_.begin(), candidates_.end(), [&](const ImportCandidate& c) { return c.id == id; });
    if (it == candidates_.end()) return;
    // Edited on a copy so that the change is stored, announced and regrouped by setCandidates. The
    // copy has the same order, so the position found in candidates_ is valid in it.
    std::vector<ImportCandidate> list = candidates_;
    list[static_cast<std::size_t>(it - candidates_.begin())].include = include;
    setCandidates(std::move(list));
}

void ImportSession::applySkipRules() {
    QUORVEL_CHECK(onMainThread());
    std::vector<ImportCandidate> list = candidates_;
    // Computed afresh from the flags, never from the old include. With both rules on, a readable
    // sidecar comes out unchecked even if it was checked by hand, and a readable plain photo comes
    // out checked.
    for (ImportCandidate& c : list)
        c.include = !(skipDuplicates_ && c.isDuplicate) && !(skipSidecars_ && c.isSidecar) && !c.unreadableReason;
    setCandidates(std::move(list));
}

void ImportSession::markUnreadable(const Uuid& id, std::string reason) {
    QUORVEL_CHECK(onMainThread());
    auto it = std::find_if(candidates_.begin(), candidates_.end(), [&](const ImportCandidate& c) { return c.id == id; });
    if (it == candidates_.end() || it->unreadableReason) return;
    std::vector<ImportCandidate> list = candidates_;
    ImportCandidate& c = list[static_cast<std::size_t>(it - candidates_.begin())];
    c.unreadableReason = std::move(reason);
    c.include = false;
    setCandidates(std::move(list));
}

void ImportSession::regroup() {
    QUORVEL_CHECK(onMainThread());
    ::tzset();
    std::map<Date, DayGroup> groups;
    for (const ImportCandidate& c : candidates_) {
        // Hiding filters the groups alone. The candidate stays in candidates_ with its include
        // flag, so a hidden duplicate that is checked is still imported.
        if (hideDuplicates_ && c.isDuplicate) continue;
        const Date key = dayKey(c.date);
        // The map sorts the groups by day. Two photos from 17 May with one from 18 May between
        // them give two groups; the title is formatted when the day first appears, and the items
        // keep the order of candidates_.
        auto [it, added] = groups.try_emplace(key);
        if (added) {
            it->second.id = key;
            it->second.title = key == kUndatedDay ? std::string("Undated photos") : dayTitle(key);
        }
        it->second.items.push_back(c);
    }
    std::vector<DayGroup> list;
    list.reserve(groups.size());
    for (auto& entry : groups) list.push_back(std::move(entry.second));
    setDayGroups(std::move(list));
}

}  // namespace quorvel
