#!/usr/bin/env bash
# The real host over the real interface, with no backend configured: it must start its
# own korval-server, reach the sign-in page (a password field painted), and stop the
# server when asked to close. Prints SKIPPED while the interface (or its sign-in page) or
# the server is not built.
# Usage: real_interface.sh <build folder>
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
build="$1"
host="$build/host/korval"
server="$build/server/korval-server"

if [[ ! -f "$repo/web/dist/index.html" ]]; then echo "SKIPPED real interface run: web/dist is not built"; exit 0; fi
if [[ ! -x "$server" ]]; then echo "SKIPPED real interface run: $server is not built"; exit 0; fi
if ! grep -qE 'type:["`]password["`]' "$repo"/web/dist/assets/*.js 2>/dev/null; then
  echo "SKIPPED real interface run: the built interface has no sign-in page (no password field) yet"
  exit 0
fi
if [[ ! -x "$host" ]]; then echo "FAIL real interface run: $host is not built"; exit 1; fi
if ! grep -aq "/assets/" "$host"; then
  echo "FAIL real interface run: $host embeds the placeholder page; rebuild it now that web/dist exists"
  exit 1
fi

root="$(mktemp -d /tmp/korval-host-real.XXXXXX)"
trap 'rm -rf "$root"' EXIT
mkdir -p "$root"/{home,run,data,cache,config}
chmod 700 "$root/run"

env -u DISPLAY -u KORVAL_BACKEND_URL -u KORVAL_ANON_KEY -u KORVAL_PORT -u KORVAL_DATA_DIR -u KORVAL_LISTEN \
  HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" \
  XDG_CONFIG_HOME="$root/config" NO_AT_BRIDGE=1 KORVAL_SERVER_BIN="$server" KORVAL_NO_DIALOGS=1 \
  KORVAL_READY_SELECTOR="${KORVAL_SIGN_IN_SELECTOR:-input[type=\"password\"]}" \
  timeout 90 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash -c '
    "$0" > "$1/host.log" 2>&1 & host=$!
    for _ in $(seq 1 600); do
      grep -q "^korval: page ready" "$1/host.log" && break
      kill -0 $host 2>/dev/null || break
      sleep 0.1
    done
    grep -q "^korval: page ready" "$1/host.log" && echo READY
    kill -TERM $host 2>/dev/null
    wait $host
    echo "host exit $?"' "$host" "$root" > "$root/outcome.txt" 2>&1

cat "$root/outcome.txt"
sleep 0.5
leftover="$(pgrep -f -- "--data $root/data/korval/server" || true)"
if grep -q "^READY" "$root/outcome.txt" && grep -q "^host exit 0" "$root/outcome.txt" && [[ -z "$leftover" ]]; then
  echo "ok   sign-in page reached against a local korval-server, server stopped with the window"
  exit 0
fi
echo "FAIL real interface run"
if [[ -n "$leftover" ]]; then
  echo "korval-server still running: $leftover"
  kill $leftover  # the server this run started, by its process id
fi
tail -30 "$root/host.log"
tail -20 "$root/data/korval/server/korval-server.log" 2>/dev/null
exit 1
