/*
 * Builds a plain-text mail with its headers, saves it as an .eml file in the outbox and, when an
 * SMTP host is set, hands the same bytes to libcurl for delivery. render produces the
 * CRLF-terminated message; send writes the file before trying the network, so a copy exists
 * whatever SMTP does; send_smtp streams the rendered text to libcurl through read_payload, which
 * advances the offset in an UploadState.
 */
#include "mail/mailer.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "auth/password.hpp"
#include "common/time.hpp"
#include "observe/log.hpp"

namespace korval::mail {
namespace {

namespace fs = std::filesystem;

// RFC 2047 encoded-word, so French subjects survive every mail reader.
std::string encode_header(const std::string& text) {
  // Standard Base64 alphabet; the result is "=?UTF-8?B?", the Base64 of the raw bytes, then "?=".
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Whole three-byte groups become four characters each; a 4-byte subject gives one group, then
  // its last byte as two characters plus "==".
  for (; i + 2 < text.size(); i += 3) {
    unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8) |
                 static_cast<unsigned char>(text[i + 2]);
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(n >> shift) & 63];
  }
  if (i + 1 == text.size()) {
    unsigned n = static_cast<unsigned char>(text[i]) << 16;
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += "==";
  } else if (i + 2 == text.size()) {
    unsigned n = (static_cast<unsigned char>(text[i]) << 16) | (static_cast<unsigned char>(text[i + 1]) << 8);
    out += alphabet[(n >> 18) & 63];
    out += alphabet[(n >> 12) & 63];
    out += alphabet[(n >> 6) & 63];
    out += '=';
  }
  return "=?UTF-8?B?" + out + "?=";
}

struct UploadState {
  const std::string* data;
  std::size_t offset = 0;
};

// libcurl read callback: copies at most size*count bytes from the current offset; returning 0 once
// everything is sent ends the upload.
std::size_t read_payload(char* buffer, std::size_t size, std::size_t count, void* user) {
  auto* state = static_cast<UploadState*>(user);
  std::size_t room = size * count;
  std::size_t left = state->data->size() - state->offset;
  std::size_t n = std::min(room, left);
  std::copy_n(state->data->data() + state->offset, n, buffer);
  state->offset += n;
  return n;
}

std::string rfc5322_date() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[64];
  // Built from UTC, so the zone is always written as +0000.
  std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S +0000", &utc);
  return buffer;
}

}  // namespace

Mailer::Mailer(const app::Config& config, std::string outbox_dir) : config_(config), outbox_(std::move(outbox_dir)) {}

std::string Mailer::render(const Message& message) const {
  // render falls back to a fixed sender when none is configured.
  std::string sender = config_.smtp_sender.empty() ? "Korval <no-reply@korval.invalid>" : config_.smtp_sender;
  std::string body = message.text;
  std::string crlf_body;
  for (char c : body) {
    // Mail lines end in CRLF, so each newline of the body becomes "\r\n".
    if (c == '\n') crlf_body += "\r\n";
    else crlf_body += c;
  }
  return "From: " + sender + "\r\nTo: " + message.to + "\r\nSubject: " + encode_header(message.subject) +
         "\r\nDate: " + rfc5322_date() + "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
         "Content-Transfer-Encoding: 8bit\r\n\r\n" + crlf_body + "\r\n";
}

bool Mailer::send(const Message& message) const {
  std::string rendered = render(message);
  // Created on demand and narrowed to owner-only on each send, since the files hold whole
  // messages.
  fs::create_directories(outbox_);
  fs::permissions(outbox_, fs::perms::owner_all, fs::perm_options::replace);
  // Named from the time in microseconds plus a random token, so two mails in the same microsecond
  // still get distinct files.
  fs::path file = fs::path(outbox_) / (std::to_string(now_micros()) + "-" + auth::random_token(6) + ".eml");
  {
    std::ofstream out(file, std::ios::binary);
    out << rendered;
  }
  // The file is created with default permissions, then narrowed to owner read and write.
  fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::replace);
  observe::log(observe::Level::info, "mail \"" + message.subject + "\" written to " + file.string());
  // Without an SMTP host the outbox file is the delivery and counts as success.
  if (config_.smtp_host.empty()) return true;
  return send_smtp(message, rendered);
}

bool Mailer::send_smtp(const Message& message, const std::string& rendered) const {
  CURL* curl = curl_easy_init();
  if (!curl) return false;
  std::string url = "smtp://" + config_.smtp_host + ":" + std::to_string(config_.smtp_port);
  std::string from = config_.smtp_sender;
  // "Name <addr>" becomes "<addr>"; a bare "addr" is wrapped as "<addr>".
  if (auto lt = from.find('<'); lt != std::string::npos) from = from.substr(lt, from.find('>') - lt + 1);
  else from = "<" + from + ">";
  curl_slist* recipients = curl_slist_append(nullptr, ("<" + message.to + ">").c_str());
  UploadState state{&rendered};
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  // CURLUSESSL_ALL makes libcurl require TLS, upgraded with STARTTLS, and fail rather than send in
  // the clear.
  curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_ALL));
  if (!config_.smtp_user.empty()) {
    curl_easy_setopt(curl, CURLOPT_USERNAME, config_.smtp_user.c_str());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, config_.smtp_password.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
  curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
  curl_easy_setopt(curl, CURLOPT_READFUNCTION, read_payload);
  curl_easy_setopt(curl, CURLOPT_READDATA, &state);
  // Upload mode makes libcurl pull the message through read_payload.
  curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
  // Limits the whole transfer to 20 seconds.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 20L);
  CURLcode rc = curl_easy_perform(curl);
  // Freed on success and failure alike; a failure is then logged and returned as false.
  curl_slist_free_all(recipients);
  curl_easy_cleanup(curl);
  if (rc != CURLE_OK) {
    observe::log(observe::Level::error, std::string("mail to SMTP server failed: ") + curl_easy_strerror(rc));
    return false;
  }
  return true;
}

}  // namespace korval::mail
