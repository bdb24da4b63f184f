/*
 * Splits a multipart body into parts, using the boundary parameter of its Content-Type. parameter
 * reads key=value pairs from header text. parse_multipart walks the delimiters, reads each part's
 * headers up to the blank line and copies its content up to the next CRLF followed by the
 * delimiter. A bad boundary, a missing CRLF or a missing delimiter returns nullopt instead of a
 * partial list.
 */
#include "storage/multipart.hpp"

#include <cctype>

namespace korval::storage {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of `key=` in a header's parameters, quoted or not.
std::optional<std::string> parameter(std::string_view header, std::string_view key) {
  // Matching runs on a lowercased copy while the value is cut from the original, so keys match in
  // any case and values keep their own case.
  std::string lowered = lower(header);
  std::string needle = std::string(key) + "=";
  std::size_t pos = 0;
  while ((pos = lowered.find(needle, pos)) != std::string::npos) {
    // The key must start a parameter. Searching name= in filename="a"; name="f" skips the hit
    // inside filename, because 'e' precedes it.
    bool boundary_ok = pos == 0 || lowered[pos - 1] == ';' || lowered[pos - 1] == ' ';
    pos += needle.size();
    if (!boundary_ok) continue;
    // A quoted value ends at the next double quote, and an unclosed quote gives nullopt.
    if (pos < header.size() && header[pos] == '"') {
      auto end = header.find('"', pos + 1);
      if (end == std::string_view::npos) return std::nullopt;
      return std::string(header.substr(pos + 1, end - pos - 1));
    }
    auto end = header.find(';', pos);
    std::string value(header.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<FormPart>> parse_multipart(std::string_view content_type, std::string_view body) {
  auto boundary = parameter(content_type, "boundary");
  // The boundary must be 1 to 200 characters long.
  if (!boundary || boundary->empty() || boundary->size() > 200) return std::nullopt;
  std::string delimiter = "--" + *boundary;
  std::vector<FormPart> parts;
  // Anything before the first delimiter is preamble and is skipped.
  auto pos = body.find(delimiter);
  if (pos == std::string_view::npos) return std::nullopt;
  pos += delimiter.size();
  while (true) {
    // After a delimiter, -- closes the body and CRLF starts a new part; anything else is rejected.
    if (body.substr(pos, 2) == "--") return parts;  // closing delimiter
    if (body.substr(pos, 2) != "\r\n") return std::nullopt;
    pos += 2;
    auto headers_end = body.find("\r\n\r\n", pos);
    if (headers_end == std::string_view::npos) return std::nullopt;
    FormPart part;
    std::string_view headers = body.substr(pos, headers_end - pos);
    std::size_t line_start = 0;
    // The <= lets the last header line, which has no trailing CRLF, be read too.
    while (line_start <= headers.size()) {
      auto line_end = headers.find("\r\n", line_start);
      std::string_view line = headers.substr(line_start, line_end == std::string_view::npos ? std::string_view::npos : line_end - line_start);
      auto colon = line.find(':');
      if (colon != std::string_view::npos) {
        std::string name = lower(line.substr(0, colon));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (name == "content-disposition") {
          // A missing name becomes the empty string, while filename stays unset when absent.
          part.name = parameter(value, "name").value_or("");
          part.filename = parameter(value, "filename");
        } else if (name == "content-type") {
          part.content_type = std::string(value);
        }
      }
      if (line_end == std::string_view::npos) break;
      line_start = line_end + 2;
    }
    std::size_t content_start = headers_end + 4;
    // The CRLF before the delimiter belongs to the delimiter, so it is left out of part.body.
    auto next = body.find("\r\n" + delimiter, content_start);
    if (next == std::string_view::npos) return std::nullopt;
    part.body = std::string(body.substr(content_start, next - content_start));
    parts.push_back(std::move(part));
    // Moves just past the delimiter, where the next pass expects -- or CRLF.
    pos = next + 2 + delimiter.size();
  }
}

}  // namespace korval::storage
