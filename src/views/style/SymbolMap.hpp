#pragma once
// Symbol names used by the views mapped to Material Icons glyphs. QML draws symbols only
// through `Symbol { name }` and `symbolLabel`, so a scan of the QML sources finds every name
// and a test checks that each maps to a glyph the font holds.
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <string_view>
#include <vector>

namespace quorvel {

struct SymbolGlyph {
    char16_t codepoint = 0;
    int rotation = 0;  // degrees clockwise, for glyphs drawn turned
};

namespace SymbolMap {

std::optional<SymbolGlyph> glyph(std::string_view name);
std::vector<std::string_view> names();
// The icon font's family name as fontconfig knows it.
inline constexpr const char* fontFamily = "Material Icons";

}  // namespace SymbolMap

// `Symbols.glyph(name)` and `Symbols.rotation(name)` for the kit's `Symbol` item.
class SymbolsSingleton : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Symbols)
    QML_SINGLETON

public:
    using QObject::QObject;
    // Empty for a name the map lacks (the source scan test keeps that from shipping).
    Q_INVOKABLE QString glyph(const QString& name) const;
    Q_INVOKABLE int rotation(const QString& name) const;
};

}  // namespace quorvel
