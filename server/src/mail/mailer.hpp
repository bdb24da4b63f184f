// Outgoing mail: every message is written to the data folder's outbox as an
// .eml file (owner-only), and sent by SMTP with STARTTLS when a server is
// configured. The log says a message went out, never the link inside it.
#pragma once

#include <string>

#include "app/config.hpp"

namespace korval::mail {

struct Message {
  std::string to;
  std::string subject;
  std::string text;   // plain text body, UTF-8
};

class Mailer {
 public:
  Mailer(const app::Config& config, std::string outbox_dir);
  // Returns false when an SMTP delivery failed (the outbox copy is kept).
  bool send(const Message& message) const;

 private:
  std::string render(const Message& message) const;
  bool send_smtp(const Message& message, const std::string& rendered) const;

  const app::Config& config_;
  std::string outbox_;
};

}  // namespace korval::mail
