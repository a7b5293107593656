#!/usr/bin/env bash
# Builds the Debian package from a finished build folder and checks what it holds.
set -euo pipefail
build=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
missing=0
for f in ./usr/bin/quarvel ./usr/bin/prollen ./usr/bin/quarvel-cli ./usr/bin/prollen-cli \
         ./usr/bin/metersim ./usr/share/applications/quarvel.desktop \
         ./usr/share/applications/prollen.desktop \
         ./usr/share/icons/hicolor/256x256/apps/quarvel.png \
         ./usr/share/icons/hicolor/256x256/apps/prollen.png; do
    grep -qxF "$f" <<<"$contents" || { echo "missing from the package: $f"; missing=1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libqt6core6 qt6-translations-l10n; do
    grep -q "$d" <<<"$depends" || { echo "not declared: $d (Depends: $depends)"; missing=1; }
done
exit $missing
