// Finds the table entry that answers a request path, with the fall-back that lets the
// interface's own router handle screen addresses: path, path + ".html",
// path + "/index.html", then "/index.html". Also decompresses an entry.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "assets/asset_table.hpp"

namespace korval::assets {

// The exact entry for a key such as "/index.html", or nullptr.
const AssetEntry* find_entry(const AssetTable& table, std::string_view key);

// Normalises a request path: drops a query or fragment and one trailing "/", decodes
// percent-escapes, and makes sure it begins with "/". An empty path becomes "/index.html".
std::string normalise_request_path(std::string_view request_path);

// The entry that serves a request path, following the fall-back order; nullptr only
// when the table has no "/index.html" either.
const AssetEntry* resolve_request(const AssetTable& table, std::string_view request_path);

// The entry's original bytes, or nothing when the compressed data is damaged.
std::optional<std::string> decompress(const AssetEntry& entry);

}  // namespace korval::assets
