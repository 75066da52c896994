/*
 * Turns one photo record into the plain values the info panel shows, all computed once in the
 * constructor. Without a photo the constructor returns at once and the defaults declared in the
 * struct form the empty state. The two free functions format the date and size rows and follow the
 * current locale on each call.
 */
#include "views/library/InfoPanelLogic.hpp"

#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/locid.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/text/TextLocale.hpp"
#include "views/style/AbbreviatedPath.hpp"

namespace quorvel {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

// The extension comes with its dot, which substr(1) drops: "a/b.jpg" gives ".jpg", then "JPG". The
// empty case is tested first because substr(1) on an empty string would throw.
QString formatBadge(const CatalogPhoto& photo) {
    if (photo.format != CaptureFormat::processed) return QStringLiteral("RAW");
    const std::string extension = std::filesystem::path(photo.path).extension().string();
    return extension.empty() ? QString() : text(extension.substr(1)).toUpper();
}

}  // namespace

QString infoCapturedText(Date date) {
    // Making an ICU formatter loads the locale's patterns; the panel asks on every model
    // change, so one formatter per thread is kept for as long as the locale stays the same.
    struct Cached {
        std::string locale;
        std::unique_ptr<icu::DateFormat> format;
    };
    thread_local Cached cached;
    const std::string locale = textLocale();
    // The formatter is rebuilt on a thread's first call, after a locale change, or when the last
    // attempt produced none.
    if (!cached.format || cached.locale != locale) {
        cached.format.reset(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kMedium, icu::DateFormat::kShort,
                                                                    icu::Locale(locale.c_str())));
        cached.locale = locale;
    }
    // ICU returns null when it cannot make a formatter; the text is then empty and the next call
    // tries again.
    if (!cached.format) return {};
    icu::UnicodeString formatted;
    cached.format->format(date.millisecondsSince1970(), formatted);
    std::string out;
    formatted.toUTF8String(out);
    return text(out);
}

QString infoFileSizeText(std::int64_t bytes) {
    // A negative size counts as 0. SI units step by 1000, so 24,530,000 bytes read as 24.53 MB
    // with two decimals.
    return QLocale().formattedDataSize(std::max<std::int64_t>(bytes, 0), 2, QLocale::DataSizeSIFormat);
}

InfoPanelLogic::InfoPanelLogic(const std::optional<CatalogPhoto>& photo, bool isMissing, const QString& home) {
    if (!photo) return;
    const CatalogPhoto& p = *photo;
    const PhotoInfo& info = p.info;
    empty = false;
    // Both sides must be at least 1, which also keeps the division below from dividing by zero;
    // otherwise the aspect is 4:3 and the Dimensions row is left out.
    const bool sized = p.pixelWidth >= 1 && p.pixelHeight >= 1;
    // 6000 x 4000 gives 1.5 and stays; 1000 x 3000 gives 0.33 and is raised to 0.62; 6000 x 2000
    // gives 3 and is cut to 1.8.
    aspect = std::clamp(sized ? static_cast<double>(p.pixelWidth) / static_cast<double>(p.pixelHeight) : 4.0 / 3.0,
                        0.62, 1.8);
    filename = text(p.filename);
    badge = formatBadge(p);
    badgeAmber = p.format != CaptureFormat::processed;
    if (p.copyName && !p.copyName->empty()) copyLine = QStringLiteral("Virtual Copy · ") + text(*p.copyName);

    // Rows appear in the order they are pushed. A value the record lacks adds no row, while File
    // Size is added for every photo.
    if (const auto camera = info.camera()) rows.push_back({QStringLiteral("Camera"), text(*camera), false});
    if (info.lens) rows.push_back({QStringLiteral("Lens"), text(*info.lens), false});
    if (const auto focal = info.focalLengthText()) rows.push_back({QStringLiteral("Focal"), text(*focal), false});
    if (const std::string exposure = info.exposureSummary(); !exposure.empty())
        rows.push_back({QStringLiteral("Exposure"), text(exposure), true});
    if (info.iso) rows.push_back({QStringLiteral("ISO"), QString::number(*info.iso), true});
    if (sized)
        rows.push_back({QStringLiteral("Dimensions"),
                        QString::number(p.pixelWidth) + QStringLiteral(" × ") + QString::number(p.pixelHeight), true});
    rows.push_back({QStringLiteral("File Size"), infoFileSizeText(p.fileSize), true});
    if (p.captureDate) rows.push_back({QStringLiteral("Captured"), infoCapturedText(*p.captureDate), false});
    if (const auto location = info.locationText()) rows.push_back({QStringLiteral("GPS"), text(*location), true});

    fullPath = text(p.path);
    path = abbreviatingWithTilde(fullPath, home);
    // One flag drives all three states, so reveal and relink are never offered together.
    pathAmber = isMissing;
    revealEnabled = !isMissing;
    relinkShown = isMissing;
}

}  // namespace quorvel
