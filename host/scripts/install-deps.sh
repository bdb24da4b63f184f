#!/usr/bin/env bash
# Installs the Debian packages the desktop host needs to build and to run its tests
# (unit tests and the end-to-end run under a virtual X server). Safe to run again:
# apt-get is only asked to update its lists when a package is missing.
set -euo pipefail

packages=(
  g++ cmake pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libbrotli-dev libssl-dev nlohmann-json3-dev
  libgtest-dev
  xvfb xauth dbus x11-utils
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} > 0)); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
