// Asset lookup, path normalisation and Brotli decompression for the embedded table.
#include "assets/asset_lookup.hpp"

#include <brotli/decode.h>

#include <algorithm>

namespace korval::assets {
namespace {

// Maps request paths onto the sorted embedded table and unpacks entries. normalise_request_path
// cuts the query and fragment, drops one trailing slash, percent-decodes and forces a leading
// slash; resolve_request then tries each fall-back candidate through find_entry's bisection.
// decompress inflates an entry into a buffer sized from its recorded original size.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A '%' not followed by two hex digits is kept as is, so "%zz" stays "%zz"; "%41" becomes "A"
    // and i skips both digits.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        out += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

}  // namespace

const AssetEntry* find_entry(const AssetTable& table, std::string_view key) {
  // Bisection needs entries sorted by path; the exact match is checked afterwards.
  const auto it = std::lower_bound(table.entries.begin(), table.entries.end(), key,
                                   [](const AssetEntry& entry, std::string_view k) { return entry.path < k; });
  if (it == table.entries.end() || it->path != key) return nullptr;
  return &*it;
}

std::string normalise_request_path(std::string_view request_path) {
  const std::size_t cut = request_path.find_first_of("?#");
  if (cut != std::string_view::npos) request_path = request_path.substr(0, cut);
  // The slash is removed before decoding, so "/" becomes "/index.html", and a trailing "%2F"
  // survives as "/".
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode(request_path);
  if (path.empty() || path == "/") return "/index.html";
  if (!path.starts_with('/')) path.insert(path.begin(), '/');
  return path;
}

const AssetEntry* resolve_request(const AssetTable& table, std::string_view request_path) {
  const std::string path = normalise_request_path(request_path);
  // For "/ventes" this tries "/ventes", "/ventes.html", "/ventes/index.html", then "/index.html".
  for (const std::string& candidate : {path, path + ".html", path + "/index.html", std::string("/index.html")}) {
    if (const AssetEntry* entry = find_entry(table, candidate)) return entry;
  }
  return nullptr;
}

std::optional<std::string> decompress(const AssetEntry& entry) {
  std::string out(entry.original_size, '\0');
  std::size_t decoded_size = out.size();
  const auto status = BrotliDecoderDecompress(entry.brotli_bytes.size(), entry.brotli_bytes.data(), &decoded_size,
                                              reinterpret_cast<uint8_t*>(out.data()));
  // Output larger than original_size makes Brotli fail; shorter output is rejected by the size
  // check.
  if (status != BROTLI_DECODER_RESULT_SUCCESS || decoded_size != entry.original_size) return std::nullopt;
  return out;
}

}  // namespace korval::assets
