#!/usr/bin/env bash
# Builds the Debian package from this build folder with cpack and checks what a
# packager and a desktop need of it: every file in its place and owned by root,
# the dependencies that the program's libraries and its run-time helpers need,
# a stripped binary, and a desktop entry, metainfo and man page that validate.
set -euo pipefail
build=$1
version=$2
id=io.github.kavrun.Kavrun
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

faults=0
fault() {
    echo "FAULT: $*" >&2
    faults=$((faults + 1))
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
    cat "$work/cpack.log" >&2
    exit 1
}
debs=("$work"/out/kavrun_"$version"_*.deb)
if [ ! -f "${debs[0]}" ]; then
    echo "FAULT: no kavrun_${version}_<arch>.deb in $(ls "$work/out")" >&2
    exit 1
fi
deb=${debs[0]}

dpkg-deb --contents "$deb" >"$work/contents"
expected=(
    ./usr/bin/kavrun
    ./usr/share/applications/$id.desktop
    ./usr/share/metainfo/$id.metainfo.xml
    ./usr/share/icons/hicolor/scalable/apps/$id.svg
    ./usr/share/man/man1/kavrun.1.gz
    ./usr/share/doc/kavrun/copyright
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
for path in "${expected[@]}"; do
    grep -q -- " $path\$" "$work/contents" || fault "the package lacks $path"
done
awk '$2 != "root/root" { print }' "$work/contents" >"$work/not-root"
[ ! -s "$work/not-root" ] || fault "entries not owned by root: $(cat "$work/not-root")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = kavrun ] || fault "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fault "Version is '$(field Version)', not $version"
# CPack's own default section would be "devel".
[ "$(field Section)" = utils ] || fault "Section is '$(field Section)', not utils"
for name in Priority Maintainer Description; do
    [ -n "$(field "$name")" ] || fault "the control file has no $name"
done
depends=$(field Depends)
for package in libqt6widgets6 libsqlite3-0 libcurl4 shared-mime-info xdg-utils fonts-wqy-zenhei; do
    grep -Eq "(^|[ ,|])$package( |,|\$)" <<<"$depends" || fault "Depends lacks $package: $depends"
done
grep -q qt6-translations-l10n <<<"$(field Recommends)" || fault "qt6-translations-l10n is not recommended"

dpkg-deb --extract "$deb" "$work/root"
root=$work/root
file "$root/usr/bin/kavrun" | grep -q ', stripped' || fault "the binary is not stripped: $(file -b "$root/usr/bin/kavrun")"

for size in 16 22 24 32 48 64 128 256; do
    png=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
    [ -f "$png" ] || continue
    file -b "$png" | grep -q "PNG image data, $size x $size," ||
        fault "the ${size}x$size icon is $(file -b "$png")"
done

desktop=$root/usr/share/applications/$id.desktop
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
if [ -f "$desktop" ]; then
    desktop-file-validate "$desktop" >"$work/desktop.log" 2>&1 && [ ! -s "$work/desktop.log" ] ||
        fault "desktop-file-validate: $(cat "$work/desktop.log")"
    grep -qx 'Exec=kavrun %f' "$desktop" || fault "the desktop entry does not start 'kavrun %f'"
    grep -qx "Icon=$id" "$desktop" || fault "the desktop entry's icon is not $id"
    grep -q '^Keywords=' "$desktop" || fault "the desktop entry has no Keywords"
fi
if [ -f "$metainfo" ]; then
    appstreamcli validate --no-net "$metainfo" >"$work/metainfo.log" 2>&1 ||
        fault "appstreamcli validate: $(cat "$work/metainfo.log")"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fault "the metainfo does not launch $id.desktop"
    newest=$(grep -o '<release version="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f2)
    [ "$newest" = "$version" ] || fault "the metainfo's newest release is '$newest', not $version"
fi

man=$root/usr/share/man/man1/kavrun.1.gz
if [ -f "$man" ]; then
    zcat "$man" | grep -q "^\.TH KAVRUN 1 .*\"kavrun $version\"" ||
        fault "the man page's heading does not name kavrun $version"
    LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings --local-file "$man" >"$work/man.txt" 2>"$work/man.log" &&
        [ ! -s "$work/man.log" ] || fault "the man page does not format cleanly: $(cat "$work/man.log")"
    for option in --help --version --lookup --export --readable --encoding --import --policy --database; do
        grep -q -- "$option" "$work/man.txt" || fault "the man page does not describe $option"
    done
fi
grep -q 'Permission is hereby granted' "$root/usr/share/doc/kavrun/copyright" ||
    fault "the copyright file is not the MIT licence"

if [ "$faults" -ne 0 ]; then
    echo "$faults fault(s) in $(basename "$deb")" >&2
    exit 1
fi
echo "$(basename "$deb"): contents, dependencies, stripping and validation all sound"
