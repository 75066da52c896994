#pragma once
// One import batch as the sidebar shows it.
#include <string>
#include <vector>

#include "platform/base/Date.hpp"
#include "platform/base/Uuid.hpp"

namespace quorvel {

struct Roll {
    Uuid id;            // the import batch
    std::string title;  // the first collection holding the whole batch, else the date
    Date date;          // latest import time of its photos
    int count = 0;      // rejected photos included
    int picks = 0;
    int flagged = 0;    // pick or reject
    int edited = 0;
    std::vector<Uuid> sampleIDs;  // first five photos in library order

    bool operator==(const Roll&) const = default;
};

// Newest first; equal dates by the ids' upper-case text, ascending.
bool rollPrecedes(const Roll& a, const Roll& b);

// "Roll" when no roll has that id.
std::string rollTitle(const std::vector<Roll>& rolls, const Uuid& batch);

}  // namespace quorvel
