#!/usr/bin/env bash
# Prints start-up time (process start to the awaited element painted) and total memory
# (PSS summed over the host and every process it started) for the real host and for
# the bare-page host, with and without WEBKIT_DISABLE_COMPOSITING_MODE=1. Not a test.
# Usage: host/bench/measure.sh [build folder] [runs] [ready selector for the interface]
set -uo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
build="$(cd "${1:-$here/../../build}" && pwd)"
runs="${2:-5}"
interface_selector="${3:-input[type=\"password\"]}"

work="$(mktemp -d /tmp/korval-host-bench.XXXXXX)"
trap 'rm -rf "$work"' EXIT

# One run inside a virtual display: prints "<milliseconds> <pss kB>".
measure_once() {
  local binary="$1" selector="$2" compositing_off="$3" root="$work/run"
  rm -rf "$root"
  mkdir -p "$root"/{home,run,data,cache,config}
  chmod 700 "$root/run"
  local extra=()
  [[ "$compositing_off" == 1 ]] && extra=(WEBKIT_DISABLE_COMPOSITING_MODE=1)
  env -u DISPLAY HOME="$root/home" XDG_RUNTIME_DIR="$root/run" XDG_DATA_HOME="$root/data" \
    XDG_CACHE_HOME="$root/cache" XDG_CONFIG_HOME="$root/config" NO_AT_BRIDGE=1 KORVAL_NO_DIALOGS=1 \
    KORVAL_BACKEND_URL=http://127.0.0.1:9 KORVAL_ANON_KEY=bench "KORVAL_READY_SELECTOR=$selector" "${extra[@]}" \
    timeout 90 dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" bash -c '
      descendants() { local p; for p in $(pgrep -P "$1"); do echo "$p"; descendants "$p"; done; }
      start=$(date +%s%N)
      "$0" > "$1/host.log" 2>&1 & host=$!
      for _ in $(seq 1 1200); do
        grep -q "^korval: page ready" "$1/host.log" && break
        sleep 0.02
      done
      ready=$(date +%s%N)
      if ! grep -q "^korval: page ready" "$1/host.log"; then echo "not-ready"; kill -TERM $host; wait $host; exit 0; fi
      sleep 2
      pss=0
      for p in $host $(descendants $host); do
        kb=$(awk "/^Pss:/ {print \$2}" /proc/$p/smaps_rollup 2>/dev/null)
        pss=$((pss + ${kb:-0}))
      done
      echo "$(( (ready - start) / 1000000 )) $pss"
      kill -TERM $host
      wait $host' "$binary" "$root" 2>/dev/null | tail -1
}

median() { sort -n | awk '{a[NR]=$1} END {if (NR) print a[int((NR+1)/2)]; else print "n/a"}'; }

report() {
  local label="$1" binary="$2" selector="$3" compositing_off="$4" times=() memory=()
  for _ in $(seq 1 "$runs"); do
    read -r ms kb < <(measure_once "$binary" "$selector" "$compositing_off")
    [[ "$ms" == "not-ready" || -z "$ms" ]] && { echo "$label: page never became ready"; return; }
    times+=("$ms"); memory+=("$kb")
  done
  local t_med t_best m_med
  t_med=$(printf '%s\n' "${times[@]}" | median)
  t_best=$(printf '%s\n' "${times[@]}" | sort -n | head -1)
  m_med=$(printf '%s\n' "${memory[@]}" | median)
  printf '%-44s start→ready %5s ms (best %5s)   PSS %6s MB\n' "$label" "$t_med" "$t_best" "$((m_med / 1024))"
}

echo "median of $runs runs; interface awaited: $interface_selector"
for off in 0 1; do
  suffix=$([[ $off == 1 ]] && echo " (compositing off)" || echo "")
  report "korval, embedded interface$suffix" "$build/host/korval" "$interface_selector" "$off"
  report "bare page, same host$suffix" "$build/host/korval-bare-host" 'input[type="password"]' "$off"
done
