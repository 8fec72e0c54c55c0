#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing vux need.
# Only missing packages are installed; sudo is used when not running as root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest
  libexpat1-dev libssl-dev openssl ca-certificates
  libsecret-1-dev libsecret-tools gnome-keyring dbus dbus-x11
  libcairo2-dev libpango1.0-dev fonts-dejavu-core
  libsdl2-dev liblitehtml-dev nlohmann-json3-dev libxml2-dev
  prosody python3-slixmpp
  xvfb
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo env DEBIAN_FRONTEND=noninteractive apt-get update
$sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
