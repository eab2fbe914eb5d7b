#!/usr/bin/env bash
# Installs every Debian package the build and the tests need (run as root).
set -euo pipefail
packages=(
    build-essential cmake ninja-build pkg-config git ccache
    juce-modules-source juce-tools
    libflac-dev libvorbis-dev libogg-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    liblilv-dev lilv-utils lv2-dev sordi
    xvfb xauth imagemagick libx11-dev libxtst-dev
    fonts-dejavu-extra
)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
