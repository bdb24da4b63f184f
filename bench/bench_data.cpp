// korval-bench-data: fills a fresh data folder with a large shop history for
// the benchmarks: 100 accounts, 10,000 clients, 1,000,000 sales spread over
// them in date order, and some products and sale lines. The folder is opened
// with the server's own code (secret, migrations) and filled in one
// transaction; the data is the same on every run (fixed random seed).
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/config.hpp"
#include "app/context.hpp"

namespace {

namespace fs = std::filesystem;

struct Sizes {
  int users = 100;
  int clients = 10'000;
  int sales = 1'000'000;
  int products_per_user = 20;
  int sales_per_item_group = 10;  // every 10th sale carries 1-3 lines
};

// A version-4 UUID drawn from the seeded generator, so reruns give the same ids.
std::string uuid_from(std::mt19937_64& rng) {
  std::uint64_t hi = rng(), lo = rng();
  unsigned char b[16];
  for (int i = 0; i < 8; ++i) {
    b[i] = static_cast<unsigned char>(hi >> (8 * i));
    b[8 + i] = static_cast<unsigned char>(lo >> (8 * i));
  }
  b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);
  b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);
  static const char* hex = "0123456789abcdef";
  std::string out;
  out.reserve(36);
  for (int i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out.push_back('-');
    out.push_back(hex[b[i] >> 4]);
    out.push_back(hex[b[i] & 0x0F]);
  }
  return out;
}

// A prepared INSERT whose parameters are bound in order, then run.
class Insert {
 public:
  Insert(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("prepare: ") + sqlite3_errmsg(db));
  }
  ~Insert() { sqlite3_finalize(stmt_); }
  Insert& text(const std::string& value) {
    sqlite3_bind_text(stmt_, next_++, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Insert& integer(std::int64_t value) {
    sqlite3_bind_int64(stmt_, next_++, value);
    return *this;
  }
  Insert& null() {
    sqlite3_bind_null(stmt_, next_++);
    return *this;
  }
  void run() {
    if (sqlite3_step(stmt_) != SQLITE_DONE) throw std::runtime_error(std::string("insert: ") + sqlite3_errmsg(db_));
    sqlite3_reset(stmt_);
    next_ = 1;
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
  int next_ = 1;
};

void exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error ? error : "unknown error";
    sqlite3_free(error);
    throw std::runtime_error(std::string(sql) + ": " + message);
  }
}

// "YYYY-MM-DD" of day `n` after 2020-01-01.
std::string day_text(int n) {
  using namespace std::chrono;
  year_month_day ymd{sys_days{year{2020} / January / 1} + days{n}};
  char out[16];
  std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                static_cast<unsigned>(ymd.day()));
  return out;
}

std::string timestamp_text(const std::string& day, int seconds_of_day) {
  char out[48];
  std::snprintf(out, sizeof out, "%sT%02d:%02d:%02d.000000+00:00", day.c_str(), seconds_of_day / 3600,
                seconds_of_day / 60 % 60, seconds_of_day % 60);
  return out;
}

void fill(sqlite3* db, const Sizes& n) {
  std::mt19937_64 rng(20240601);
  auto below = [&](int bound) { return static_cast<int>(rng() % static_cast<std::uint64_t>(bound)); };

  std::vector<std::string> users;
  {
    Insert user(db, "INSERT INTO auth_users (id, email) VALUES (?, ?)");
    Insert profile(db, "INSERT INTO profiles (id, full_name, username) VALUES (?, ?, ?)");
    for (int u = 0; u < n.users; ++u) {
      char email[64];
      std::snprintf(email, sizeof email, "user%03d@bench.local", u);
      users.push_back(uuid_from(rng));
      user.text(users.back()).text(email).run();
      profile.text(users.back()).text("Boutique " + std::to_string(u)).text(email).run();
    }
  }

  // Clients and products, each owned by one user: user u owns clients
  // u, u + users, u + 2*users, ...
  std::vector<std::string> clients;
  {
    Insert client(db, "INSERT INTO clients (id, user_id, name, phone) VALUES (?, ?, ?, ?)");
    for (int c = 0; c < n.clients; ++c) {
      clients.push_back(uuid_from(rng));
      client.text(clients.back()).text(users[c % n.users]).text("Client " + std::to_string(c))
          .text("+221 77 " + std::to_string(1000000 + c)).run();
    }
  }
  std::vector<std::string> products;
  {
    Insert product(db, "INSERT INTO products (id, user_id, name, quantity, purchase_price, sale_price)"
                       " VALUES (?, ?, ?, ?, ?, ?)");
    for (int p = 0; p < n.users * n.products_per_user; ++p) {
      products.push_back(uuid_from(rng));
      std::int64_t price = 500 + 100 * below(200);
      product.text(products.back()).text(users[p % n.users]).text("Article " + std::to_string(p))
          .integer(below(500)).integer(price).integer(price + price / 4).run();
    }
  }

  // Sales in date order over five years, each user getting the same number,
  // interleaved as they would be in a shared history.
  std::vector<int> owner(static_cast<std::size_t>(n.sales));
  for (int s = 0; s < n.sales; ++s) owner[static_cast<std::size_t>(s)] = s % n.users;
  std::shuffle(owner.begin(), owner.end(), rng);
  const int span_days = 5 * 365;
  const int clients_per_user = n.clients / n.users;
  const int products_per_user = n.products_per_user;
  struct Status {
    const char* name;
    int paid_percent;
  };
  static const Status statuses[] = {{"Payée", 100}, {"Payée", 100}, {"Payée", 100}, {"Partiel", 50}, {"En attente", 0}};

  Insert sale(db, "INSERT INTO sales (id, user_id, client_id, sale_date, total_amount, amount_paid, status, due_date,"
                  " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
  Insert item(db, "INSERT INTO sale_items (id, sale_id, product_id, quantity, unit_price, created_at)"
                  " VALUES (?, ?, ?, ?, ?, ?)");
  for (int s = 0; s < n.sales; ++s) {
    int u = owner[static_cast<std::size_t>(s)];
    std::string id = uuid_from(rng);
    std::string day = day_text(static_cast<int>(static_cast<std::int64_t>(s) * span_days / n.sales));
    std::string stamp = timestamp_text(day, 8 * 3600 + below(11 * 3600));
    std::int64_t total = 500 + 250 * below(400);
    const Status& status = statuses[below(5)];
    std::int64_t paid = total * status.paid_percent / 100;
    sale.text(id).text(users[static_cast<std::size_t>(u)]);
    // One sale in ten is to a walk-in customer, with no client.
    if (below(10) == 0) {
      sale.null();
    } else {
      sale.text(clients[static_cast<std::size_t>(u + n.users * below(clients_per_user))]);
    }
    sale.text(day).integer(total).integer(paid).text(status.name);
    if (paid < total) sale.text(day_text(static_cast<int>(static_cast<std::int64_t>(s) * span_days / n.sales) + 30));
    else sale.null();
    sale.text(stamp).text(stamp).run();

    if (s % n.sales_per_item_group == 0) {
      int lines = 1 + below(3);
      for (int l = 0; l < lines; ++l) {
        const auto& product = products[static_cast<std::size_t>(u + n.users * below(products_per_user))];
        item.text(uuid_from(rng)).text(id).text(product).integer(1 + below(5)).integer(500 + 100 * below(200))
            .text(stamp).run();
      }
    }
  }
}

int usage() {
  std::cerr << "usage: korval-bench-data --data DIR [--sales N]\n"
               "Creates DIR (which must not exist) and fills it with benchmark data.\n"
               "The benchmark user is user000@bench.local.\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  Sizes sizes;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--data" && i + 1 < argc) dir = argv[++i];
    else if (arg == "--sales" && i + 1 < argc) sizes.sales = std::stoi(argv[++i]);
    else return usage();
  }
  if (dir.empty() || sizes.sales < 1) return usage();
  if (fs::exists(dir)) {
    std::cerr << "korval-bench-data: " << dir << " already exists\n";
    return 1;
  }
  try {
    auto started = std::chrono::steady_clock::now();
    korval::app::Config config;
    config.data_dir = dir;
    auto ctx = korval::app::open_context(config);
    sqlite3* db = ctx->database->connection().handle();
    // A bulk load into a new file: no journal, no syncs, and a page cache that
    // holds the whole database. The server's WAL mode is restored at the end.
    exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA cache_size=-1048576; PRAGMA foreign_keys=OFF");
    exec(db, "BEGIN");
    fill(db, sizes);
    exec(db, "COMMIT");
    exec(db, "PRAGMA journal_mode=WAL; PRAGMA foreign_keys=ON");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("korval-bench-data: %d users, %d clients, %d sales in %s (%.1f s, %.0f MB)\n", sizes.users,
                sizes.clients, sizes.sales, dir.c_str(), seconds,
                static_cast<double>(fs::file_size(fs::path(dir) / "korval.db")) / 1e6);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "korval-bench-data: " << e.what() << "\n";
    return 1;
  }
}
