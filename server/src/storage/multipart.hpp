// A minimal multipart/form-data reader: the parts of a browser's FormData
// upload, each with its name, file name, type and bytes.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korval::storage {

struct FormPart {
  std::string name;
  std::optional<std::string> filename;
  std::string content_type;
  std::string body;
};

// nullopt when the body is not well-formed multipart for that Content-Type.
std::optional<std::vector<FormPart>> parse_multipart(std::string_view content_type, std::string_view body);

}  // namespace korval::storage
