#!/usr/bin/env bash
# End-to-end run of the desktop host under a virtual X server: the test-page host checks
# its bridge, policy, fall-back, commands, links, printing and downloads from inside the
# window; then the real host with the real interface must reach the sign-in page against
# a real korval-server (skipped while the interface or the server is not built).
# Usage: host/tests/e2e/run.sh [build folder]   (default: <repo>/build)
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo="$(cd "$here/../../.." && pwd)"
build="$(cd "${1:-${KORVAL_BUILD_DIR:-$repo/build}}" && pwd)"
e2e_host="$build/host/korval-e2e-host"
real_host="$build/host/korval"
server="$build/server/korval-server"

passed=0
failed=0
skipped=0
pass() { echo "ok   $1"; passed=$((passed + 1)); }
fail() { echo "FAIL $1"; failed=$((failed + 1)); }
expect() { if eval "$2"; then pass "$1"; else fail "$1"; fi; }

work="$(mktemp -d /tmp/korval-host-e2e.XXXXXX)"
cleanup() { rm -rf "$work"; }
trap cleanup EXIT

# A fresh user: its own folders, its download folder, and a stand-in "default
# application" for web, mail and telephone addresses that records what it is given.
new_user() {
  local root="$1"
  mkdir -p "$root"/{home,run,data/applications,cache,config,downloads}
  chmod 700 "$root/run"
  echo "XDG_DOWNLOAD_DIR=\"$root/downloads\"" > "$root/config/user-dirs.dirs"
  cat > "$root/record-address" <<RECORD
#!/bin/sh
echo "\$1" >> "$root/opened.log"
RECORD
  chmod +x "$root/record-address"
  cat > "$root/data/applications/korval-e2e-opener.desktop" <<DESKTOP
[Desktop Entry]
Type=Application
Name=Korval e2e opener
Exec=$root/record-address %u
MimeType=x-scheme-handler/http;x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;
NoDisplay=true
DESKTOP
  cat > "$root/config/mimeapps.list" <<MIME
[Default Applications]
x-scheme-handler/http=korval-e2e-opener.desktop
x-scheme-handler/https=korval-e2e-opener.desktop
x-scheme-handler/mailto=korval-e2e-opener.desktop
x-scheme-handler/tel=korval-e2e-opener.desktop
MIME
}

# Runs a command as that user inside a private session bus and X server.
as_user() {
  local root="$1"
  shift
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS \
    HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_DATA_HOME="$root/data" XDG_CACHE_HOME="$root/cache" \
    XDG_CONFIG_HOME="$root/config" NO_AT_BRIDGE=1 "$@"
}

in_display() {
  dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" "$@"
}

# --- The test page, twice (the second run sees the first run's local storage) ---------
test_page_run() {
  local root="$1" output="$2"
  as_user "$root" KORVAL_TEST_REPORT=1 KORVAL_BACKEND_URL=http://127.0.0.1:9 KORVAL_ANON_KEY=e2e-key KORVAL_ADMIN_EMAIL=admin@korval.test \
    KORVAL_PRINT_TO_FILE="$root/receipt.pdf" KORVAL_NO_DIALOGS=1 \
    timeout 60 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
    bash -c '
      "$0" & host=$!
      for _ in $(seq 1 100); do
        xwininfo -root -tree 2>/dev/null | grep -F "\"Korval - Gestion d'"'"'entreprise\"" > "$1.window" && break
        sleep 0.1
      done
      wait $host' "$e2e_host" "$output" > "$output" 2>"$output.stderr"
}

if [[ ! -x "$e2e_host" ]]; then
  fail "test-page host built at $e2e_host"
else
  user="$work/user"
  new_user "$user"
  test_page_run "$user" "$work/run1.txt"
  status=$?
  # Seen once on a loaded CI machine: the first run ended at once with no
  # output at all. Say so, keep what it printed, and try once more.
  if [[ $status -ne 0 ]] && ! grep -q " passed, " "$work/run1.txt"; then
    echo "test page run ended with status $status and no report; output follows, retrying once"
    cat "$work/run1.txt" "$work/run1.txt.stderr" | tail -20
    test_page_run "$user" "$work/run1.txt"
    status=$?
  fi
  sed -n '/^\(ok  \|FAIL\)/p' "$work/run1.txt"
  expect "test page reports every check passed (exit $status)" '[[ $status -eq 0 ]] && grep -q " passed, 0 failed" "$work/run1.txt"'
  expect "main window is titled and sized 1280x800" 'grep -q "1280x800" "$work/run1.txt.window"'
  expect "https link opened with the system" 'grep -qx "https://example.com/aide" "$user/opened.log"'
  expect "E.164 telephone link opened with the system" 'grep -qx "tel:+2250700000000" "$user/opened.log"'
  expect "empty mailto: and ftp: links not opened" '! grep -q -e "^mailto:" -e "^ftp:" "$user/opened.log"'
  expect "empty mailto: handed over and refused, ftp: never handed over" \
    'grep -qx "Lien refusé: mailto:" "$work/run1.txt" && ! grep -q "Lien refusé: ftp:" "$work/run1.txt"'
  expect "receipt pop-up printed to a PDF" 'head -c 5 "$user/receipt.pdf" 2>/dev/null | grep -q "%PDF-"'
  expect "download saved under its name in the download folder" 'grep -q "rapport de ventes essai" "$user/downloads/rapport-ventes.pdf"'
  expect "the six commands logged their lines" 'grep -q "^Mode offline défini à: true$" "$work/run1.txt" && grep -q "^Opération marquée comme traitée: op-1$" "$work/run1.txt" && grep -q "^Synchronisation déclenchée$" "$work/run1.txt"'
  expect "web view storage kept in the user data folder" '[[ -d "$user/data/korval/webview" ]]'

  test_page_run "$user" "$work/run2.txt"
  if ! grep -q " passed, " "$work/run2.txt"; then
    echo "second test page run gave no report; output follows, retrying once"
    cat "$work/run2.txt" "$work/run2.txt.stderr" | tail -20
    test_page_run "$user" "$work/run2.txt"
  fi
  expect "local storage persists across restarts" 'grep -q "storage run 2" "$work/run2.txt"'
  expect "second download does not overwrite the first" '[[ -f "$user/downloads/rapport-ventes (1).pdf" ]]'
  if ((failed > 0)); then
    echo "--- host output (first run) ---"; cat "$work/run1.txt" "$work/run1.txt.stderr" | tail -40
  fi
fi

# --- The fatal message when there is no display ---------------------------------------
if [[ -x "$real_host" ]]; then
  as_user "$work/user" KORVAL_BACKEND_URL=http://127.0.0.1:9 KORVAL_ANON_KEY=k timeout 20 "$real_host" \
    > "$work/nodisplay.txt" 2>&1
  status=$?
  expect "without a display the host stops with the fatal message" \
    '[[ $status -eq 1 ]] && grep -q "Échec de l.exécution de l.application Korval" "$work/nodisplay.txt"'
fi

# --- The real interface against a real korval-server -----------------------------------
"$here/real_interface.sh" "$build" > "$work/real.txt" 2>&1
status=$?
cat "$work/real.txt"
if grep -q "^SKIPPED" "$work/real.txt"; then
  skipped=$((skipped + 1))
elif [[ $status -eq 0 ]]; then
  pass "real interface reaches the sign-in page"
else
  fail "real interface reaches the sign-in page"
fi

echo "$passed passed, $failed failed, $skipped skipped"
[[ $failed -eq 0 ]]
