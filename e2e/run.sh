#!/usr/bin/env bash
# Runs the end-to-end tests: starts korval-server on 127.0.0.1 (a free port,
# a fresh data folder, serving web/dist), drives Debian's Chromium against it
# with playwright-core, then stops the server. Builds nothing: web/dist and
# build/server/korval-server must exist, and `npm ci` must have run here.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)

server_bin="${KORVAL_SERVER_BIN:-$root/build/server/korval-server}"
web_dir="${KORVAL_WEB_DIR:-$root/web/dist}"
export KORVAL_E2E_CHROMIUM="${KORVAL_E2E_CHROMIUM:-/usr/bin/chromium}"
export KORVAL_E2E_ADMIN_EMAIL="admin@korval.test"

fail() { echo "e2e: $*" >&2; exit 1; }
[ -x "$server_bin" ] || fail "no korval-server at $server_bin (build it first)"
[ -f "$web_dir/index.html" ] || fail "no built interface at $web_dir (run npm run build in web/)"
[ -x "$KORVAL_E2E_CHROMIUM" ] || fail "no Chromium at $KORVAL_E2E_CHROMIUM (apt-get install -y chromium)"
[ -d "$here/node_modules/playwright-core" ] || fail "playwright-core is not installed (npm ci in e2e/)"

work=$(mktemp -d "${TMPDIR:-/tmp}/korval-e2e-XXXXXX")
server_pid=""
cleanup() {
  if [ -n "$server_pid" ] && kill -0 "$server_pid" 2>/dev/null; then
    kill "$server_pid" 2>/dev/null || true
    wait "$server_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

export KORVAL_E2E_DATA="$work/data"
# Sign-ups of a local installation are confirmed at once.
KORVAL_EMAIL_CONFIRMATION=off "$server_bin" --port 0 --data "$KORVAL_E2E_DATA" --web-dir "$web_dir" \
  --admin-email "$KORVAL_E2E_ADMIN_EMAIL" --log-level warn >"$work/server.log" 2>&1 &
server_pid=$!

for _ in $(seq 1 100); do
  KORVAL_E2E_URL=$(grep -o 'listening on http://[^[:space:]]*' "$work/server.log" | head -n1 | cut -d' ' -f3 || true)
  [ -n "$KORVAL_E2E_URL" ] && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log" >&2; fail "korval-server stopped at start"; }
  sleep 0.1
done
[ -n "$KORVAL_E2E_URL" ] || { cat "$work/server.log" >&2; fail "korval-server did not start"; }
export KORVAL_E2E_URL
echo "e2e: korval-server at $KORVAL_E2E_URL"

status=0
(cd "$here" && node --test --test-concurrency=1 tests/*.test.mjs) || status=$?
if [ "$status" -ne 0 ]; then
  echo "e2e: server log:" >&2
  tail -n 50 "$work/server.log" >&2
fi
exit "$status"
