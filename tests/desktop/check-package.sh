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

# What the desktop menu starts must be in the package: each entry's program and icon.
root="$out/root"
dpkg-deb -x "$deb" "$root"
for entry in "$root"/usr/share/applications/*.desktop; do
    exec_line=$(sed -n 's/^Exec=//p' "$entry" | head -n1)
    icon=$(sed -n 's/^Icon=//p' "$entry" | head -n1)
    program=${exec_line%% *}
    [ -x "$root/usr/bin/$program" ] || { echo "$(basename "$entry"): Exec=$program is not in the package"; missing=1; }
    ls "$root"/usr/share/icons/hicolor/*/apps/"$icon".png >/dev/null 2>&1 ||
        { echo "$(basename "$entry"): Icon=$icon is not in the package"; missing=1; }
done

# The packaged programs start as installed: the command-line ones list their screens,
# the windows start on the simulated meter and save their pictures.
for cli in quarvel-cli prollen-cli metersim; do
    "$root/usr/bin/$cli" --list >/dev/null 2>"$out/$cli.err" ||
        { echo "packaged $cli does not start:"; cat "$out/$cli.err"; missing=1; }
done
for gui in quarvel prollen; do
    mkdir -p "$out/pictures-$gui"
    QT_QPA_PLATFORM=offscreen HOME="$out/home" XDG_CONFIG_HOME="$out/home/.config" \
        timeout 120 "$root/usr/bin/$gui" --demo --screenshots "$out/pictures-$gui" \
        >/dev/null 2>"$out/$gui.err" && ls "$out/pictures-$gui"/*.png >/dev/null 2>&1 ||
        { echo "packaged $gui does not start:"; cat "$out/$gui.err"; missing=1; }
done

# The manual pages, the shell completion and the Debian documents are in it.
for f in ./usr/share/man/man1/quarvel.1.gz ./usr/share/man/man1/prollen.1.gz \
         ./usr/share/man/man1/quarvel-cli.1.gz ./usr/share/man/man1/prollen-cli.1.gz \
         ./usr/share/man/man1/metersim.1.gz \
         ./usr/share/bash-completion/completions/quarvel-cli \
         ./usr/share/bash-completion/completions/prollen-cli \
         ./usr/share/bash-completion/completions/metersim \
         ./usr/share/doc/quarvel-prollen/copyright ./usr/share/doc/quarvel-prollen/changelog.gz; do
    grep -qxF "$f" <<<"$contents" || { echo "missing from the package: $f"; missing=1; }
done

# Every program answers --version with its name and the package's version, without
# a display.
version=$(dpkg-deb -f "$deb" Version)
for program in quarvel prollen quarvel-cli prollen-cli metersim; do
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
                 "$root/usr/bin/$program" --version 2>&1) && [ "$answer" = "$program $version" ] ||
        { echo "$program --version says \"$answer\", not \"$program $version\""; missing=1; }
done

# Lintian (Debian's package checker) finds no error and no warning.
if command -v lintian >/dev/null; then
    lintian --fail-on error,warning --display-level ">=warning" "$deb" >"$out/lintian.log" 2>&1 ||
        { echo "lintian finds errors or warnings:"; cat "$out/lintian.log"; missing=1; }
else
    echo "lintian is not installed (scripts/setup-deps.sh installs it)"; missing=1
fi

# Every declared dependency can be met from the package archive.
if command -v apt-get >/dev/null; then
    apt-get install --simulate --no-download "$deb" >"$out/apt.log" 2>&1 ||
        { echo "the package's dependencies cannot be met:"; tail -n 20 "$out/apt.log"; missing=1; }
fi
exit $missing
