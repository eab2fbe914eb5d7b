#!/usr/bin/env bash
# Installs what is missing, builds Release, installs the VST3 and LV2 bundles
# into the user's plug-in folders and starts the Standalone.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
scripts/install-deps.sh

build="${PLIX_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DPLIX_SANITIZE=OFF -DPLIX_BUILD_TESTS=OFF -DPLIX_BUILD_BENCHMARKS=OFF
cmake --build "$build" --parallel "$(nproc)" --target Plix562_VST3 Plix562_LV2 Plix562_Standalone PlixBundleData

artefacts="$build/Plix562_artefacts/Release"
mkdir -p "$HOME/.vst3" "$HOME/.lv2"
rm -rf "$HOME/.vst3/Plix-562.vst3" "$HOME/.lv2/Plix-562.lv2"
cp -r "$artefacts/VST3/Plix-562.vst3" "$HOME/.vst3/"
cp -r "$artefacts/LV2/Plix-562.lv2" "$HOME/.lv2/"
# Each bundle carries its data folder (the factory preset archive and the skins), so the
# copies find it without a system-wide installation.
echo "Installed Plix-562 into ~/.vst3 and ~/.lv2"

# Needs a display; without one JUCE reports that it cannot open a window.
exec "$artefacts/Standalone/Plix-562"
