#pragma once
// The locale of texts shown to people (number formats, name ordering). Defaults to the
// process's locale (LANG / LC_*); tests pin one.
#include <string>
#include <string_view>

namespace quorvel {

// Sets the locale by ICU or BCP 47 name ("de_DE", "en-US"); "" returns to the process default.
void setTextLocale(std::string_view name);
// The current locale's canonical ICU name ("de_DE").
std::string textLocale();

}  // namespace quorvel
