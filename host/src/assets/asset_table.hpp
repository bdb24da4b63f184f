// The embedded interface files: a read-only table of Brotli-compressed entries keyed by
// their path from the interface root ("/index.html"), generated at build time. This
// header only describes the table; the generated source defines one instance of it.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace korval::assets {

struct AssetEntry {
  std::string_view path;                         // begins with "/", sorted ascending
  std::span<const unsigned char> brotli_bytes;   // the file, Brotli-compressed
  std::size_t original_size;                     // size once decompressed
  std::span<const std::string_view> script_hashes;  // 'sha256-…' of a page's inline scripts
};

struct AssetTable {
  std::span<const AssetEntry> entries;  // sorted by path, so lookups can bisect
};

// Defined by the generated source that the executable links.
const AssetTable& embedded_asset_table();

}  // namespace korval::assets
