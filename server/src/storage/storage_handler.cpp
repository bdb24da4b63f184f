/*
 * Serves the storage routes: the path is split into a bucket and an object key, checked against
 * bucket settings read once from the embedded policy JSON, then sent either to an upload that
 * writes a row of storage_objects or to a download that reads one back. Uploads need an
 * authenticated caller, and in owner-folder buckets the first path segment must equal the caller's
 * id. The body is read as multipart or raw, then checked for size, allowed type and leading bytes
 * before the insert. Downloads serve only public buckets and answer 304 when If-None-Match equals
 * the stored ETag. Most failures go out as HTTP 400 with the real status string in the JSON body;
 * 405 and 500 use their own status, and any exception becomes a logged 500.
 */
#include "storage/storage_handler.hpp"

#include <algorithm>

#include "app/router.hpp"
#include "auth/password.hpp"
#include "auth/request_auth.hpp"
#include "common/uuid.hpp"
#include "common/time.hpp"
#include "db/database.hpp"
#include "db/migrations.hpp"
#include "observe/log.hpp"
#include "storage/multipart.hpp"

namespace korval::storage {
namespace {

using nlohmann::json;

// One bucket's settings, filled from the "buckets" object of the embedded policies; the defaults
// below apply to keys that entry leaves out.
struct Bucket {
  std::string name;
  bool is_public = false;
  bool owner_folder = true;
  // Zero means no size limit, since upload only checks size when this is non-zero.
  std::size_t max_bytes = 0;
  // Base types compared after base_type; an empty list lets any type through.
  std::vector<std::string> allowed_types;
};

// Storage errors travel as HTTP 400 with the real status in the body, as the
// storage client expects.
struct StorageFailure {
  // The status the HTTP response really carries, usually 400; status_code is the status the client
  // reads from the body.
  int http_status;
  std::string status_code;
  std::string error;
  std::string message;
};

http::Response failure_response(const StorageFailure& f) {
  json body = {{"statusCode", f.status_code}, {"error", f.error}, {"message", f.message}};
  return http::json_response(f.http_status, body.dump());
}

// Parsed once, on first call, by a function-local static; a document without "buckets" gives an
// empty list, so every request then ends in "Bucket not found".
const std::vector<Bucket>& buckets() {
  static const std::vector<Bucket> all = [] {
    std::vector<Bucket> out;
    auto document = json::parse(db::embedded_policies());
    const json configured = document.contains("buckets") ? document["buckets"] : json::object();
    for (const auto& [name, node] : configured.items()) {
      out.push_back(Bucket{name, node.value("public", false), node.value("owner_folder", true),
                           node.value("max_bytes", std::size_t{0}),
                           node.value("allowed_types", std::vector<std::string>{})});
    }
    return out;
  }();
  return all;
}

// Linear search; the pointer stays valid because the static vector is never changed after it is
// built.
const Bucket* find_bucket(const std::string& name) {
  for (const auto& b : buckets())
    if (b.name == name) return &b;
  return nullptr;
}

// "a//b/" → "a/b"; refuses dot segments, control characters and huge names.
std::optional<std::string> normalize_object_path(const std::string& decoded) {
  // Empty segments are dropped, so "a//b/" becomes "a/b"; "a/../b" or "./a" returns nullopt rather
  // than being resolved.
  std::string out;
  std::size_t start = 0;
  // Using <= lets a trailing slash produce one last empty segment, which is then skipped.
  while (start <= decoded.size()) {
    auto slash = decoded.find('/', start);
    std::string segment = decoded.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    if (segment == "." || segment == "..") return std::nullopt;
    if (!segment.empty()) out += (out.empty() ? "" : "/") + segment;
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  // Limits are checked after joining, so a key that was only slashes is refused as empty.
  if (out.empty() || out.size() > 1024) return std::nullopt;
  if (std::any_of(out.begin(), out.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; })) return std::nullopt;
  return out;
}

// "Image/PNG; charset=x" becomes "image/png": parameters cut at ';', spaces removed, lower-cased.
std::string base_type(std::string type) {
  type = type.substr(0, type.find(';'));
  type.erase(std::remove(type.begin(), type.end(), ' '), type.end());
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return type;
}

// The bytes must be what the declared type says.
bool content_matches(const std::string& type, const std::string& bytes) {
  // Each known image type must start with its fixed leading bytes, checked by rfind at position 0;
  // types not listed here always pass.
  if (type == "image/png") return bytes.rfind("\x89PNG\r\n\x1a\n", 0) == 0;
  if (type == "image/jpeg") return bytes.size() > 3 && bytes.rfind("\xFF\xD8\xFF", 0) == 0;
  if (type == "image/svg+xml") {
    // Only the first 4096 bytes are lower-cased and searched, so "<SVG" counts, but a tag further
    // in does not.
    std::string head = bytes.substr(0, 4096);
    std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return head.find("<svg") != std::string::npos;
  }
  return true;
}

struct Upload {
  std::string bytes;
  std::string mimetype;
  std::string cache_control;
};

// Chooses the reader by the request's own Content-Type: multipart takes the file part and form
// fields, anything else takes the whole body as the object.
std::optional<Upload> read_upload(const http::Request& request) {
  std::string content_type = request.header("content-type");
  if (base_type(content_type) == "multipart/form-data") {
    auto parts = parse_multipart(content_type, request.body);
    if (!parts) return std::nullopt;
    Upload upload;
    // Kept as text until the end, so a cacheControl field can arrive before or after the file
    // part.
    std::string seconds = "3600";
    bool found = false;
    for (auto& part : *parts) {
      // Only the first part with a filename is the file; a later one with a filename is read as a
      // field if its name matches.
      if (part.filename && !found) {
        upload.bytes = std::move(part.body);
        upload.mimetype = part.content_type.empty() ? "application/octet-stream" : part.content_type;
        found = true;
      } else if (part.name == "cacheControl") {
        seconds = part.body;
      } else if (part.name == "contentType") {
        // An explicit contentType field overrides the file part's own type, whichever comes first.
        upload.mimetype = part.body;
      }
    }
    if (!found) return std::nullopt;
    // Fewer than 10 digits: "86400" gives "max-age=86400", while "", "1h" or "-5" fall back to
    // "max-age=3600".
    bool digits = !seconds.empty() && seconds.size() < 10 && std::all_of(seconds.begin(), seconds.end(), ::isdigit);
    upload.cache_control = "max-age=" + (digits ? seconds : std::string("3600"));
    return upload;
  }
  std::string cache = request.header("cache-control");
  // A raw upload keeps its Cache-Control only in the form "max-age=<digits>" under 20 characters,
  // e.g. "max-age=600"; a bare "max-age=" is refused by size > 8.
  bool valid_cache = cache.rfind("max-age=", 0) == 0 && cache.size() < 20 &&
                     std::all_of(cache.begin() + 8, cache.end(), ::isdigit) && cache.size() > 8;
  return Upload{request.body, content_type.empty() ? "text/plain;charset=UTF-8" : content_type,
                valid_cache ? cache : "max-age=3600"};
}

http::Response upload(const http::Request& request, const Bucket& bucket, const std::string& path,
                      const app::ServerContext& ctx) {
  auto auth = auth::authenticate(request, ctx);
  // An invalid token is reported as InvalidJWT with status "400" in the body.
  if (!auth.ok()) return failure_response({400, "400", "InvalidJWT", auth.error().message});
  const auto& caller = auth.value();
  const StorageFailure refused{400, "403", "Unauthorized", "new row violates row-level security policy"};
  if (caller.role != policy::Role::authenticated) return failure_response(refused);
  // With owner_folder, path "u1/logo.png" passes only for user_id "u1"; a path with no slash
  // compares as a whole, so "u1" alone also passes.
  if (bucket.owner_folder && path.substr(0, path.find('/')) != caller.user_id) return failure_response(refused);

  auto content = read_upload(request);
  if (!content) return failure_response({400, "400", "InvalidRequest", "The upload could not be read as a file"});
  // Size is checked on the decoded file bytes, not on the raw multipart body.
  if (bucket.max_bytes && content->bytes.size() > bucket.max_bytes)
    return failure_response({400, "413", "Payload too large", "The object exceeded the maximum allowed size"});
  std::string type = base_type(content->mimetype);
  bool allowed = bucket.allowed_types.empty() ||
                 std::find(bucket.allowed_types.begin(), bucket.allowed_types.end(), type) != bucket.allowed_types.end();
  // The stored mimetype is the base type, so parameters given by the client are never saved.
  if (!allowed || !content_matches(type, content->bytes))
    return failure_response({400, "415", "invalid_mime_type", "mime type " + type + " is not supported"});

  // PUT always overwrites; POST overwrites only with x-upsert: true, otherwise a second upload to
  // the same name fails as a duplicate.
  bool upsert = request.method == "PUT" || request.header("x-upsert") == "true";
  std::string id = new_uuid();
  // A quoted 32-character prefix of the content's SHA-256 hex; the same bytes always give the same
  // ETag, which download compares with If-None-Match.
  std::string etag = "\"" + auth::sha256_hex(content->bytes).substr(0, 32) + "\"";
  db::SqlFragment q;
  q.append("INSERT INTO storage_objects (bucket, name, owner, content, mimetype, cache_control, etag, id) VALUES (")
      .bind(bucket.name).append(", ").bind(path).append(", ").bind(caller.user_id).append(", ")
      .bind(db::Blob{content->bytes}).append(", ").bind(type).append(", ").bind(content->cache_control).append(", ")
      .bind(etag).append(", ").bind(id).append(")");
  if (upsert) {
    // On conflict the id, owner and bucket of the existing row are kept; only content, type,
    // caching, ETag and updated_at change.
    q.append(" ON CONFLICT (bucket, name) DO UPDATE SET content = excluded.content, mimetype = excluded.mimetype, "
             "cache_control = excluded.cache_control, etag = excluded.etag, updated_at = ")
        .bind(now_timestamp());
  }
  q.append(" RETURNING id");
  auto& conn = ctx.database->connection();
  db::Transaction transaction(conn, true);
  std::vector<std::string> ids;
  db::SqliteFailure failure;
  // A failed query or a failed commit both land here; a UNIQUE constraint message maps to 409,
  // anything else to a real HTTP 500.
  if (!db::query_texts(conn, q, ids, failure) || !transaction.commit(failure)) {
    if (failure.message.find("UNIQUE") != std::string::npos)
      return failure_response({400, "409", "Duplicate", "The resource already exists"});
    return failure_response({500, "500", "internal", "The object could not be stored"});
  }
  // The id comes from the returned row, which after an upsert update is the existing row's; the
  // generated id is only the fallback.
  return http::json_response(200, json{{"Id", ids.empty() ? id : ids.front()}, {"Key", bucket.name + "/" + path}}.dump());
}

http::Response download(const http::Request& request, const Bucket& bucket, const std::string& path,
                        const app::ServerContext& ctx) {
  db::SqlFragment q;
  // Both values are bound parameters, so the key never becomes part of the SQL text.
  q.append("SELECT content, mimetype, cache_control, etag FROM storage_objects WHERE bucket = ").bind(bucket.name)
      .append(" AND name = ").bind(path);
  auto& statement = ctx.database->connection().prepare(q.sql);
  statement.bind_all(q.params);
  db::SqliteFailure failure;
  // No row, or a failed step, is reported as not found.
  if (!statement.step(failure)) return failure_response({400, "404", "not_found", "Object not found"});
  http::Response response;
  std::string etag(statement.column_text(3));
  std::string mimetype(statement.column_text(1));
  response.set("Content-Type", mimetype);
  response.set("Cache-Control", std::string(statement.column_text(2)));
  response.set("ETag", etag);
  // nosniff makes browsers keep the stored type instead of guessing from the bytes.
  response.set("X-Content-Type-Options", "nosniff");
  // A logo may be SVG: it must never run script, wherever it is opened.
  if (mimetype == "image/svg+xml") response.set("Content-Security-Policy", "sandbox; default-src 'none'; style-src 'unsafe-inline'");
  // Exact string match against the quoted stored ETag; a 304 carries the caching headers but no
  // body.
  if (request.header("if-none-match") == etag) {
    response.status = 304;
    statement.reset();
    return response;
  }
  response.status = 200;
  // The blob is copied before reset, since column data is only valid until the statement is reset.
  response.body = std::string(statement.column_blob(0));
  statement.reset();
  return response;
}

}  // namespace

http::Response handle_storage_request(const http::Request& request, const std::string& route,
                                      const app::ServerContext& ctx) {
  try {
    std::string rest;
    bool is_public = false;
    // "/object/public/b/u1/a.png" gives rest "b/u1/a.png"; "/object/b/u1/a.png" gives the same
    // with is_public false.
    if (route.rfind("/object/public/", 0) == 0) {
      rest = route.substr(15);
      is_public = true;
    } else if (route.rfind("/object/", 0) == 0) {
      rest = route.substr(8);
    } else {
      return failure_response({400, "404", "not_found", "Not found"});
    }
    std::string decoded;
    // Decoding happens before splitting, so an encoded slash also separates bucket and key.
    if (!app::percent_decode_path(rest, decoded)) return failure_response({400, "400", "InvalidKey", "Invalid key"});
    auto slash = decoded.find('/');
    const Bucket* bucket = find_bucket(decoded.substr(0, slash));
    if (!bucket) return failure_response({400, "404", "Bucket not found", "Bucket not found"});
    // A route naming only the bucket, with no slash after it, has no key and is refused as
    // InvalidKey.
    auto path = slash == std::string::npos ? std::nullopt : normalize_object_path(decoded.substr(slash + 1));
    if (!path) return failure_response({400, "400", "InvalidKey", "Invalid key"});

    const std::string& m = request.method;
    // Uploads are only accepted on the non-public route; POST or PUT on /object/public/ falls
    // through to 405.
    if (!is_public && (m == "POST" || m == "PUT")) return upload(request, *bucket, *path, ctx);
    if (m == "GET" || m == "HEAD") {
      // Reads are allowed on either route, but only for public buckets; a private bucket answers
      // as if the object did not exist.
      if (!bucket->is_public) return failure_response({400, "404", "not_found", "Object not found"});
      return download(request, *bucket, *path, ctx);
    }
    return failure_response({405, "405", "method_not_allowed", "Method not allowed"});
  } catch (const std::exception& e) {
    observe::log(observe::Level::error, std::string("storage: ") + e.what());
    return failure_response({500, "500", "internal", "internal error"});
  }
}

}  // namespace korval::storage
