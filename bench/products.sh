#!/usr/bin/env bash
# The inventory benchmark: 20,000 products of one user (with 20 categories
# and 50 suppliers). Times, with the server's own access log, the inventory
# page (12 rows with the category and supplier names embedded, exact count)
# while turning pages and right after a save, and a search page by part of a
# name (ILIKE '%...%', 12 rows, exact count) for a common and a rare text.
# Prints the server time per request and the goal. Figures are noisy on a
# shared machine.
#
# Settings (environment): KORVAL_BUILD_DIR (default build/; the server must be
# built there), KORVAL_BENCH_REQUESTS (requests per case, default 300).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVAL_BUILD_DIR:-$root/build}
server=$build/server/korval-server
requests=${KORVAL_BENCH_REQUESTS:-300}
products=20000
email=inventory@bench.local
goal_ms=20

for tool in curl sqlite3 awk; do
  command -v "$tool" >/dev/null || { echo "products.sh: $tool is missing" >&2; exit 1; }
done
[ -x "$server" ] || { echo "products.sh: no korval-server at $server (build it first)" >&2; exit 1; }

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
data=$work/data

# ---- data: the account, then the rows straight into the database ----------
token=$(timeout 30 "$server" mint-token --data "$data" --email "$email" --expires-in 86400)
anon=$(timeout 30 "$server" anon-key --data "$data")
user_id=$(sqlite3 "$data/korval.db" "SELECT id FROM auth_users WHERE email = '$email'")

# A random version-4-shaped id per row, as the server gives them.
new_id="lower(hex(randomblob(4)) || '-' || hex(randomblob(2)) || '-4' || substr(hex(randomblob(2)), 2)
  || '-a' || substr(hex(randomblob(2)), 2) || '-' || hex(randomblob(6)))"
t0=$EPOCHREALTIME
sqlite3 "$data/korval.db" <<SQL
CREATE TEMP TABLE words(n INTEGER PRIMARY KEY, word TEXT);
INSERT INTO words(word) VALUES ('Riz'), ('Huile'), ('Savon'), ('Sucre'), ('Lait'), ('Farine'), ('Thé'), ('Café'),
  ('Biscuit'), ('Pagne'), ('Tomate'), ('Sardine'), ('Bougie'), ('Cahier'), ('Stylo'), ('Piles'), ('Ciment'),
  ('Tôle'), ('Peinture'), ('Clou');
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20)
INSERT INTO product_categories(id, user_id, name) SELECT $new_id, '$user_id', 'Catégorie ' || i FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50)
INSERT INTO suppliers(id, user_id, name, contact_person, phone, email, address, notes)
  SELECT $new_id, '$user_id', 'Fournisseur ' || i, '', '', '', '', '' FROM n;
CREATE TEMP TABLE category_ids AS SELECT row_number() OVER () AS n, id FROM product_categories;
CREATE TEMP TABLE supplier_ids AS SELECT row_number() OVER () AS n, id FROM suppliers;
-- One product a minute over the last 20,000 minutes; a tenth without a category or supplier.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $products)
INSERT INTO products(id, user_id, name, category_id, is_sellable, quantity, purchase_price, sale_price,
                     supplier_id, purchase_type, created_at, updated_at)
  SELECT $new_id, '$user_id',
         (SELECT word FROM words WHERE words.n = 1 + i % 20) || ' article ' || printf('%05d', i),
         CASE WHEN i % 10 = 0 THEN NULL ELSE (SELECT id FROM category_ids c WHERE c.n = 1 + i % 20) END,
         i % 7 <> 0, i % 40, 100 + i % 900, 150 + i % 1200,
         CASE WHEN i % 10 = 0 THEN NULL ELSE (SELECT id FROM supplier_ids s WHERE s.n = 1 + i % 50) END,
         'Comptant',
         strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now', '-' || ($products - i) || ' minutes'),
         strftime('%Y-%m-%dT%H:%M:%f000+00:00', 'now', '-' || ($products - i) || ' minutes')
  FROM n;
COMMIT;
ANALYZE;
SQL
t1=$EPOCHREALTIME
count=$(sqlite3 "$data/korval.db" "SELECT count(*) FROM products WHERE user_id = '$user_id'")
echo "data: $count products, 20 categories, 50 suppliers for $email in $(awk -v a="${t0/./}" -v b="${t1/./}" 'BEGIN{printf "%.1f", (b-a)/1e6}') s"

# ---- the server, logging each request's time ------------------------------
"$server" --data "$data" --listen 127.0.0.1 --port 0 --threads 1 --log-level info >"$work/server.log" 2>&1 &
pid=$!
port=""
for _ in $(seq 100); do
  port=$(grep -o 'listening on http://[^[:space:]]*' "$work/server.log" | head -n1 | sed 's/.*://' || true)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || { cat "$work/server.log" >&2; echo "products.sh: the server did not start" >&2; exit 1; }
base="http://127.0.0.1:$port/rest/v1/products"

# What the inventory screen asks for (supabase-js's encoding of its query).
select='select=*%2Ccategory%3Aproduct_categories%28name%29%2Csupplier%3Asuppliers%28name%29'
order='order=created_at.desc%2Cid.desc'
page_url() { echo "$base?$select&$order&offset=$(($1 * 12))&limit=12"; }
search_url() { echo "$base?$select&name=ilike.%25${1// /%20}%25&$order&offset=0&limit=12"; }

# The server remembers exact counts until the table changes; each case says
# whether its requests find the count remembered (page turns) or not (a new
# search text, or the first read after a save).

# Writes the curl config of a case: one request per line of "METHOD URL".
curl_config() {
  local first=1 method url
  while read -r method url; do
    [ "$first" = 1 ] || echo 'next'
    first=0
    printf 'url = "%s"\noutput = "/dev/null"\nwrite-out = "%%{time_total} %s\\n"\n' "$url" "$method"
    printf 'header = "apikey: %s"\nheader = "Authorization: Bearer %s"\n' "$anon" "$token"
    if [ "$method" = PATCH ]; then
      printf 'request = "PATCH"\nheader = "Content-Type: application/json"\ndata = "{\\"quantity\\": 7}"\n'
    else
      printf 'header = "Prefer: count=exact"\n'
    fi
  done
}

# Case texts alike in cost but distinct, so that no count is remembered:
# the same letters in other cases ("savon art", "SAVON ART", "sAvon art"...).
case_variants() {
  awk -v text="$1" -v n="$2" 'BEGIN {
    for (k = 0; k < n; k++) {
      out = ""; bit = 0
      for (i = 1; i <= length(text); i++) {
        c = substr(text, i, 1)
        if (c ~ /[a-z]/) { if (int(k / 2 ^ bit) % 2) c = toupper(c); bit++ }
        out = out c
      }
      print out
    }
  }'
}

one_product=$(sqlite3 "$data/korval.db" "SELECT id FROM products LIMIT 1")
requests_of() {
  case $1 in
    turns) for i in $(seq 0 $((requests - 1))); do echo "GET $(page_url $((i % 50)))"; done ;;
    saved) for _ in $(seq "$requests"); do echo "PATCH $base?id=eq.$one_product"; echo "GET $(page_url 0)"; done ;;
    search) case_variants 'savon art' "$requests" | while read -r text; do echo "GET $(search_url "$text")"; done ;;
    rare) case_variants 'article 12345' "$requests" | while read -r text; do echo "GET $(search_url "$text")"; done ;;
  esac
}

# Checks the first request of a case: status, rows and Content-Range.
check() {
  local label=$1 url
  url=$(awk '$1 == "GET" { print $2; exit }' "$work/requests-$2.txt")
  local headers rows
  headers=$(curl -s --max-time 10 -o "$work/body.json" -D - -H "apikey: $anon" -H "Authorization: Bearer $token" \
    -H "Prefer: count=exact" "$url" | tr -d '\r')
  rows=$(grep -o '"category":' "$work/body.json" | wc -l)
  printf '  %-34s %s, %s rows, %s\n' "$label" "$(echo "$headers" | head -n1)" "$rows" \
    "$(echo "$headers" | grep -i '^content-range:' || echo 'no Content-Range')"
}

labels=(
  "turns:inventory page, count remembered"
  "saved:inventory page after a save"
  "search:search '%savon art%', 1,000 hits"
  "rare:search '%article 12345%', 1 hit"
)

for entry in "${labels[@]}"; do requests_of "${entry%%:*}" >"$work/requests-${entry%%:*}.txt"; done
echo
echo "== answers =="
for entry in "${labels[@]}"; do check "${entry#*:}" "${entry%%:*}"; done

# Runs one case on one keep-alive connection, then reads the server's time of
# each GET from its access log (the PATCHes of "saved" are left out).
run_case() {
  local name=$1 before
  curl_config <"$work/requests-$name.txt" >"$work/curl-$name.txt"
  before=$(wc -l <"$work/server.log")
  curl -s --max-time 300 -K "$work/curl-$name.txt" | awk '$2 == "GET" { print $1 }' >"$work/client-$name.txt"
  sleep 0.2
  tail -n +"$((before + 1))" "$work/server.log" | grep '"GET /rest/v1/products"' |
    sed -n 's/.* \([0-9][0-9]*\)us$/\1/p' >"$work/server-$name.txt"
}

# Count, median, p90, p99 and mean of a column of numbers, scaled to milliseconds.
stats() {
  local file=$1 scale=$2
  sort -n "$file" | awk -v scale="$scale" '{ v[NR] = $1 * scale; sum += $1 * scale }
    END { if (NR == 0) { print "0 0 0 0 0"; exit }
          printf "%d %.2f %.2f %.2f %.2f\n", NR, v[int((NR + 1) / 2)], v[int(NR * 0.9 + 0.5)], v[int(NR * 0.99 + 0.5)], sum / NR }'
}

run_case turns >/dev/null  # warms the connection's statements and the page cache
for entry in "${labels[@]}"; do run_case "${entry%%:*}"; done

kill -TERM "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done

echo
echo "== figures: $requests requests per case, one after another, keep-alive, one server thread, exact count =="
printf '%-40s %5s %9s %9s %9s %9s   %s\n' "request" "n" "median ms" "p90 ms" "p99 ms" "mean ms" "goal: median < $goal_ms ms"
for entry in "${labels[@]}"; do
  name=${entry%%:*}
  read -r n median p90 p99 mean <<<"$(stats "$work/server-$name.txt" 0.001)"
  verdict=$(awk -v m="$median" -v g="$goal_ms" 'BEGIN{print (m > 0 && m < g) ? "met" : "NOT met"}')
  printf '%-40s %5d %9s %9s %9s %9s   %s\n' "${entry#*:}" "$n" "$median" "$p90" "$p99" "$mean" "$verdict"
  read -r n median p90 p99 mean <<<"$(stats "$work/client-$name.txt" 1000)"
  printf '%-40s %5d %9s %9s %9s %9s\n' "  (the same seen by curl)" "$n" "$median" "$p90" "$p99" "$mean"
done
echo "(server time: the microseconds korval-server logs per request; curl adds loopback and its own work)"
