// The embedded table built from fixtures/site: lookup with its fall-back, decoding back
// to the original bytes, MIME types, and the inline-script hashes the generator keeps.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "assets/asset_lookup.hpp"
#include "assets/mime_types.hpp"

namespace korval::assets {
namespace {

// Entry paths begin with "/", so they are appended straight to the fixture folder; a missing file
// reads as an empty string and the comparison fails.
std::string read_fixture(const std::string& path) {
  std::ifstream in(std::string(KORVAL_TEST_SITE_DIR) + path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Each request must resolve to some entry. Unknown routes, missing files and ".." all end on the
// index page, never on an error. The first failing request stops the test because of ASSERT.
TEST(AssetLookup, FollowsTheFallBackOrder) {
  const struct {
    const char* request;
    const char* served;
  } cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/app.js/", "/assets/app.js"},      // one trailing slash removed
      {"/assets/app%2Ejs", "/assets/app.js"},     // percent-escapes decoded
      {"/assets/app.js?v=3#top", "/assets/app.js"},
      {"/contact", "/contact.html"},              // path + ".html"
      {"/guide", "/guide/index.html"},            // path + "/index.html"
      {"/guide/", "/guide/index.html"},
      {"/sales/new", "/index.html"},              // a screen's route: the index page
      {"/assets/missing.js", "/index.html"},
      {"/../robots.txt", "/index.html"},          // no file-system meaning to ".."
      {"robots.txt", "/robots.txt"},
  };
  // The test is named after the fall-back order; the cases shown check the final result, not the
  // order of the steps.
  for (const auto& c : cases) {
    const AssetEntry* entry = resolve_request(embedded_asset_table(), c.request);
    ASSERT_NE(entry, nullptr) << c.request;
    EXPECT_EQ(entry->path, c.served) << "request " << c.request;
  }
}

// find_entry applies no fall-back: "/contact" is absent even though resolve_request serves
// "/contact.html", and keys need their leading slash.
TEST(AssetLookup, FindsOnlyExactKeys) {
  EXPECT_NE(find_entry(embedded_asset_table(), "/_redirects"), nullptr);
  EXPECT_EQ(find_entry(embedded_asset_table(), "/contact"), nullptr);
  EXPECT_EQ(find_entry(embedded_asset_table(), "index.html"), nullptr);
}

TEST(AssetTable, DecompressesEveryEntryToTheOriginalFile) {
  // Pins the number of files in fixtures/site; adding or removing a fixture means changing this
  // count.
  ASSERT_EQ(embedded_asset_table().entries.size(), 9u);
  for (const AssetEntry& entry : embedded_asset_table().entries) {
    const auto bytes = decompress(entry);
    ASSERT_TRUE(bytes.has_value()) << entry.path;
    EXPECT_EQ(*bytes, read_fixture(std::string(entry.path))) << entry.path;
  }
}

// Keeps the path and original size but only the first half of the compressed bytes; decompress
// must report failure instead of returning partial content.
TEST(AssetTable, DamagedDataIsReportedNotServed) {
  const AssetEntry& original = *find_entry(embedded_asset_table(), "/assets/blob.bin");
  const AssetEntry truncated{original.path, original.brotli_bytes.first(original.brotli_bytes.size() / 2),
                             original.original_size, {}};
  EXPECT_FALSE(decompress(truncated).has_value());
}

// The hashes are stored in the order of the scripts in the page, so the indices follow that order.
TEST(AssetTable, KeepsTheHashesOfTheIndexPagesInlineScripts) {
  // Digests computed independently: printf '%s' "<script text>" | openssl dgst -sha256 -binary | base64
  const AssetEntry* index = find_entry(embedded_asset_table(), "/index.html");
  ASSERT_NE(index, nullptr);
  ASSERT_EQ(index->script_hashes.size(), 2u);  // the script with src= has none
  EXPECT_EQ(index->script_hashes[0], "'sha256-zNRG+3FNcAc3J2NLImWFqTeU7m72PetsptJqkxWCv0A='");
  EXPECT_EQ(index->script_hashes[1], "'sha256-+Uhw2OsHQmb5gjunxpGsxLF0GRTfmOK3ENRm9QE5D8A='");
  EXPECT_TRUE(find_entry(embedded_asset_table(), "/assets/app.js")->script_hashes.empty());
}

// The extension match ignores case (LOGO.PNG). Names without an extension, dot-files, a dot in a
// folder name and unknown extensions all fall back to octet-stream.
TEST(MimeTypes, FollowTheExtension) {
  const struct {
    const char* path;
    const char* type;
  } cases[] = {
      {"/index.html", "text/html"},
      {"/assets/index-4f2a.js", "text/javascript"},
      {"/assets/index-4f2a.css", "text/css"},
      {"/manifest.json", "application/json"},
      {"/favicon.svg", "image/svg+xml"},
      {"/favicon.ico", "image/vnd.microsoft.icon"},
      {"/logo192.png", "image/png"},
      {"/robots.txt", "text/plain"},
      {"/LOGO.PNG", "image/png"},
      {"/assets/font.woff2", "font/woff2"},
      {"/_redirects", "application/octet-stream"},
      {"/.htaccess", "application/octet-stream"},
      {"/assets.d/archive", "application/octet-stream"},
      {"/data.xyz", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_type_for(c.path), c.type) << c.path;
}

}  // namespace
}  // namespace korval::assets
