#!/usr/bin/env bash
# The sales list page benchmark: 1,000,000 sales over 10,000 clients and 100
# users. Prints (a) the raw SQL time in-process, (b) korval-server's requests/s
# and latency under wrk over loopback, with and without the exact count,
# (c) the same server answering a fixed body, plus start time and idle memory,
# and the ratios against the goals. Everything is bounded in time; the server
# it starts is stopped at the end. Figures are noisy on a shared machine.
#
# Settings (environment): KORVAL_BUILD_DIR (default build/), KORVAL_BENCH_DATA
# (default $KORVAL_BUILD_DIR/bench-data, generated once and reused),
# KORVAL_BENCH_SECONDS (wrk duration per run, default 10), KORVAL_BENCH_NO_BUILD=1
# (use the programs already built in KORVAL_BUILD_DIR).
set -euo pipefail
export LC_ALL=C

root=$(cd "$(dirname "$0")/.." && pwd)
build=${KORVAL_BUILD_DIR:-$root/build}
data=${KORVAL_BENCH_DATA:-$build/bench-data}
seconds=${KORVAL_BENCH_SECONDS:-10}
email=user000@bench.local
page_query='select=*,clients(name)&order=sale_date.desc&offset=0&limit=10'

command -v wrk >/dev/null || { echo "run.sh: wrk is missing (scripts/install-deps installs it)" >&2; exit 1; }
command -v curl >/dev/null || { echo "run.sh: curl is missing (scripts/install-deps installs it)" >&2; exit 1; }

# ---- build ---------------------------------------------------------------
if [ "${KORVAL_BENCH_NO_BUILD:-0}" != 1 ]; then
  if [ -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -DKORVAL_BUILD_BENCH=ON >/dev/null
  else
    cmake -S "$root" -B "$build" -DKORVAL_BUILD_BENCH=ON -DKORVAL_BUILD_HOST=OFF -DKORVAL_BUILD_TESTS=OFF >/dev/null
  fi
  cmake --build "$build" -j2 --target korval-server korval-bench-data korval-bench-sql >"$build/bench-build.log" 2>&1 ||
    { tail -20 "$build/bench-build.log" >&2; echo "run.sh: the build failed (log: $build/bench-build.log)" >&2; exit 1; }
fi
server=$build/server/korval-server

# ---- data ----------------------------------------------------------------
if [ ! -f "$data/korval.db" ]; then
  rm -rf "$data.partial"
  timeout 300 "$build/bench/korval-bench-data" --data "$data.partial"
  mv "$data.partial" "$data"
else
  echo "reusing the data in $data"
fi

work=$(mktemp -d)
pid=""
cleanup() {
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  exec 3<&- 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

token=$(timeout 30 "$server" mint-token --data "$data" --email "$email" --expires-in 86400)
anon=$(timeout 30 "$server" anon-key --data "$data")

# ---- (a) the SQL in-process ----------------------------------------------
echo
echo "== (a) in-process (korval-bench-sql) =="
timeout 120 "$build/bench/korval-bench-sql" --data "$data" --email "$email" --figures "$work/sql.txt"
# shellcheck disable=SC1090
source "$work/sql.txt"

# ---- start the server ----------------------------------------------------
micros() { local t=$1; echo "${t/./}"; }
mkfifo "$work/stdout"
t_start=$EPOCHREALTIME
"$server" --data "$data" --listen 127.0.0.1 --port 0 --log-level warn >"$work/stdout" 2>"$work/server.log" &
pid=$!
exec 3<"$work/stdout"  # kept open so that the server's stdout stays writable
read -r -t 10 -u 3 line || { echo "run.sh: the server did not start" >&2; cat "$work/server.log" >&2; exit 1; }
t_listening=$EPOCHREALTIME
port=${line##*:}
# First answer, with shell builtins only so that no process start is counted.
exec 4<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /rest/v1/ HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n' >&4
read -r -t 10 -u 4 status_line
exec 4<&-
t_answer=$EPOCHREALTIME
# The first page, which opens the worker's database connection.
exec 4<>"/dev/tcp/127.0.0.1/$port"
printf 'GET /rest/v1/sales?%s HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer %s\r\nConnection: close\r\n\r\n' \
  "$page_query" "$token" >&4
read -r -t 10 -u 4 page_status_line
exec 4<&-
t_page=$EPOCHREALTIME
listening_ms=$(awk -v a="$(micros "$t_start")" -v b="$(micros "$t_listening")" 'BEGIN{printf "%.1f", (b-a)/1000}')
answer_ms=$(awk -v a="$(micros "$t_start")" -v b="$(micros "$t_answer")" 'BEGIN{printf "%.1f", (b-a)/1000}')
page_ms=$(awk -v a="$(micros "$t_start")" -v b="$(micros "$t_page")" 'BEGIN{printf "%.1f", (b-a)/1000}')
case "$status_line" in *" 200 "*) ;; *) echo "run.sh: GET /rest/v1/ answered: $status_line" >&2; exit 1 ;; esac
case "$page_status_line" in *" 200 "*) ;; *) echo "run.sh: the page answered: $page_status_line" >&2; exit 1 ;; esac

rss_kib() { awk '/^VmRSS/{print $2}' "/proc/$pid/status"; }
cpu_ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{print $12 + $13}'; }
sleep 0.5
rss_start=$(rss_kib)

base="http://127.0.0.1:$port"
url_page="$base/rest/v1/sales?$page_query"
url_trivial="$base/rest/v1/"

# Checks one answer before loading it: status and Content-Range.
check() {
  local label=$1 url=$2; shift 2
  local out
  out=$(curl -s --max-time 10 -o /dev/null -D - "$@" -H "apikey: $anon" -H "Authorization: Bearer $token" "$url" |
    tr -d '\r' | awk 'NR==1{s=$2} tolower($1)=="content-range:"{r=$2} END{print s, r}')
  echo "  $label: HTTP $out"
}
echo
echo "== server on port $port =="
check "page with count   " "$url_page" -H "Prefer: count=exact"
check "page without count" "$url_page"
check "fixed body        " "$url_trivial"

# wrk NAME URL [headers...]: one keep-alive run; leaves NAME_rps, NAME_p50,
# NAME_p99 (ms), NAME_requests, NAME_errors and NAME_cpu_us (server CPU per request).
load() {
  local name=$1 url=$2; shift 2
  local before after out
  before=$(cpu_ticks)
  out=$(timeout $((seconds + 30)) wrk -t2 -c64 -d"${seconds}s" --latency \
    -H "apikey: $anon" -H "Authorization: Bearer $token" "$@" "$url")
  after=$(cpu_ticks)
  echo "$out" >"$work/wrk-$name.txt"
  local figures
  figures=$(echo "$out" | awk -v ticks=$((after - before)) -v hz="$(getconf CLK_TCK)" '
    function ms(v) {
      if (v ~ /us$/) return substr(v, 1, length(v) - 2) / 1000
      if (v ~ /ms$/) return substr(v, 1, length(v) - 2) + 0
      if (v ~ /s$/) return substr(v, 1, length(v) - 1) * 1000
      return v + 0
    }
    /^ +50%/ { p50 = ms($2) }
    /^ +99%/ { p99 = ms($2) }
    /requests in/ { requests = $1 }
    /^Requests\/sec:/ { rps = $2 }
    /Non-2xx/ { errors += $NF }
    /Socket errors/ { errors += 0 }
    END { printf "%s %s %s %s %d %.1f\n", rps, p50, p99, requests, errors, requests ? ticks / hz * 1e6 / requests : 0 }')
  read -r rps p50 p99 requests errors cpu_us <<<"$figures"
  printf -v "${name}_rps" '%s' "$rps"
  printf -v "${name}_p50" '%s' "$p50"
  printf -v "${name}_p99" '%s' "$p99"
  printf -v "${name}_requests" '%s' "$requests"
  printf -v "${name}_errors" '%s' "$errors"
  printf -v "${name}_cpu_us" '%s' "$cpu_us"
}

echo
echo "== (b), (c) wrk -t2 -c64 -d${seconds}s, keep-alive, loopback =="
load count "$url_page" -H "Prefer: count=exact"
load nocount "$url_page"
load trivial "$url_trivial"
sleep 1
rss_idle=$(rss_kib)

# ---- stop ----------------------------------------------------------------
kill -TERM "$pid"
for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$pid" 2>/dev/null; then echo "run.sh: the server did not stop on SIGTERM" >&2; fi

# ---- figures -------------------------------------------------------------
awk -v sc_med="$sql_count_median_us" -v sc_p99="$sql_count_p99_us" -v sc_mean="$sql_count_mean_us" \
  -v sn_med="$sql_nocount_median_us" -v sn_p99="$sql_nocount_p99_us" -v sn_mean="$sql_nocount_mean_us" \
  -v hc_mean="$handler_count_mean_us" -v hn_mean="$handler_nocount_mean_us" \
  -v c_rps="$count_rps" -v c_p50="$count_p50" -v c_p99="$count_p99" -v c_n="$count_requests" -v c_err="$count_errors" -v c_cpu="$count_cpu_us" \
  -v n_rps="$nocount_rps" -v n_p50="$nocount_p50" -v n_p99="$nocount_p99" -v n_n="$nocount_requests" -v n_err="$nocount_errors" -v n_cpu="$nocount_cpu_us" \
  -v t_rps="$trivial_rps" -v t_p50="$trivial_p50" -v t_p99="$trivial_p99" -v t_n="$trivial_requests" -v t_err="$trivial_errors" -v t_cpu="$trivial_cpu_us" \
  -v listening="$listening_ms" -v answer="$answer_ms" -v page="$page_ms" \
  -v rss_start="$rss_start" -v rss_idle="$rss_idle" -v cores=2 -v secs="$seconds" '
  function verdict(ok) { return ok ? "met" : "NOT met" }
  BEGIN {
    print ""
    print "== figures =="
    printf "%-44s %10s %10s %10s %12s\n", "(a) in-process SQL, per request", "median us", "p99 us", "mean us", "ceiling r/s"
    printf "%-44s %10.1f %10.1f %10.1f %12.0f\n", "rows + exact count", sc_med, sc_p99, sc_mean, cores * 1e6 / sc_med
    printf "%-44s %10.1f %10.1f %10.1f %12.0f\n", "rows only", sn_med, sn_p99, sn_mean, cores * 1e6 / sn_med
    printf "%-44s %10s %10s %10.1f %12.0f\n", "whole handler in-process, with count", "", "", hc_mean, cores * 1e6 / hc_mean
    printf "%-44s %10s %10s %10.1f %12.0f\n", "whole handler in-process, no count", "", "", hn_mean, cores * 1e6 / hn_mean
    print ""
    printf "%-44s %10s %10s %10s %12s %8s\n", "wrk, " secs " s", "req/s", "p50 ms", "p99 ms", "server CPU us", "non-2xx"
    printf "%-44s %10.0f %10.2f %10.2f %12.1f %8d\n", "(b) page with count", c_rps, c_p50, c_p99, c_cpu, c_err
    printf "%-44s %10.0f %10.2f %10.2f %12.1f %8d\n", "(b) page without count", n_rps, n_p50, n_p99, n_cpu, n_err
    printf "%-44s %10.0f %10.2f %10.2f %12.1f %8d\n", "(c) fixed body (GET /rest/v1/)", t_rps, t_p50, t_p99, t_cpu, t_err
    print "(server CPU us: the server process'"'"'s CPU time per answered request; wrk shares the same cores)"
    print ""
    printf "%-44s %10.1f ms\n", "start → listening line", listening
    printf "%-44s %10.1f ms\n", "start → first answer (GET /rest/v1/)", answer
    printf "%-44s %10.1f ms\n", "start → first page answered", page
    printf "%-44s %10.1f MB\n", "RSS after start", rss_start / 1024
    printf "%-44s %10.1f MB\n", "RSS idle after the runs", rss_idle / 1024
    print "(ceilings and ratios use the median SQL time: the mean takes in the other work of a shared machine)"
    print ""
    print "== goals =="
    r1 = n_cpu / sn_med
    r1w = (cores * 1e6 / n_rps) / sn_med
    printf "no count: server time per request / SQL time   %5.2fx by server CPU, %5.2fx by wall (2 cores / req/s); goal <= 1.5x: %s\n", r1, r1w, verdict(r1 <= 1.5)
    r1h = hn_mean / sn_med
    printf "no count: request handling in the server / SQL %5.2fx (parse, token, plan, SQL, JSON; no socket); goal <= 1.5x: %s\n", r1h, verdict(r1h <= 1.5)
    printf "          (the socket round trip alone, (c), costs %.1f us of server CPU = %.2fx the SQL)\n", t_cpu, t_cpu / sn_med
    r2 = c_rps / (cores * 1e6 / sc_med)
    r2c = sc_med / c_cpu
    printf "count: req/s / raw-SQL ceiling                 %5.2f measured, %5.2f if the server had both cores (by its CPU); goal >= 0.85: %s\n", r2, r2c, verdict(r2 >= 0.85)
    printf "ready to serve: first answer %.1f ms after start; goal < 50 ms: %s\n", answer, verdict(answer < 50)
    printf "idle RSS: %.1f MB after start, %.1f MB after the runs; goal < 20 MB: %s\n", rss_start / 1024, rss_idle / 1024, verdict(rss_idle / 1024 < 20)
  }'
