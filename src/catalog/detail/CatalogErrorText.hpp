#pragma once
// The text of an error as the catalog's load and save messages show it.
#include <exception>
#include <string>

namespace quorvel {

std::string catalogErrorDescription(const std::exception& error);

}  // namespace quorvel
