#pragma once
// The sentences the catalog shows people when a load or a save fails, gathered here so that
// no storage layer builds one.
#include <exception>
#include <string>

namespace quorvel {

// The text of an error as the load and save messages show it.
std::string catalogErrorDescription(const std::exception& error);

// "The library couldn't be opened: <description>. The catalog will not be overwritten."
std::string loadFailedText(const std::string& description);
// Shown for every save after a failed load.
std::string saveRefusedText();
// "Changes couldn't be saved to the library: <description>. Check the library location ..."
std::string failedWriteText(const std::string& description);

}  // namespace quorvel
