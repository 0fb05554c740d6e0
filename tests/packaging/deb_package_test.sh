#!/usr/bin/env bash
# Builds the Debian package from this build folder with cpack and checks what a
# packager and a desktop need of it: every file in its place and owned by root,
# the dependencies that the program's libraries (its window module's too) and
# its run-time helpers need, a stripped and hardened binary and module, the
# installed program running a command without Qt Gui/Widgets and its window
# from the installed module, a changelog, a desktop entry, metainfo (with the
# window's screenshot) and man page that validate, no placeholder address,
# and lintian without an error, a hardening tag or a call of ldconfig.
# Usage: deb_package_test.sh BUILD_FOLDER VERSION SOURCE_FOLDER
set -euo pipefail
build=$1
version=$2
source=$3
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
    ./usr/share/doc/kavrun/changelog.gz
    ./usr/share/lintian/overrides/kavrun
)
for size in 16 22 24 32 48 64 128 256; do
    expected+=("./usr/share/icons/hicolor/${size}x$size/apps/$id.png")
done
for path in "${expected[@]}"; do
    grep -q -- " $path\$" "$work/contents" || fault "the package lacks $path"
done
# The window module, in the program's own folder under the library folder.
module_path=$(grep -Eo ' \./usr/lib/([^/]+/)?kavrun/modules/libkavrun_window\.so$' "$work/contents" | tr -d ' ' || true)
[ -n "$module_path" ] || fault "the package lacks the window module (usr/lib/kavrun/modules/libkavrun_window.so)"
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
for package in qt6-translations-l10n qt6-wayland; do
    grep -Eq "(^|[ ,|])$package( |,|\$)" <<<"$(field Recommends)" || fault "$package is not recommended"
done

dpkg-deb --extract "$deb" "$work/root"
root=$work/root
file "$root/usr/bin/kavrun" | grep -q ', stripped' || fault "the binary is not stripped: $(file -b "$root/usr/bin/kavrun")"
module=$root/${module_path#./}
if [ -n "$module_path" ]; then
    file "$module" | grep -q ', stripped' || fault "the window module is not stripped: $(file -b "$module")"
fi

# The installed program: a command without the window's libraries, and the
# window from the installed module (it runs until the timeout ends it).
needed=$(readelf -d "$root/usr/bin/kavrun")
if grep -Eq 'NEEDED.*libQt6(Gui|Widgets)' <<<"$needed"; then
    fault "the program links Qt Gui or Widgets; only its window module may"
fi
"$root/usr/bin/kavrun" --version | grep -qx "kavrun $version" || fault "the installed program's --version"
mkdir -m 700 "$work/run"
status=0
XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" QT_QPA_PLATFORM=offscreen \
    timeout 5 "$root/usr/bin/kavrun" --database "$work/window.edb" >"$work/window.log" 2>&1 || status=$?
[ "$status" -eq 124 ] || fault "the installed window did not start (status $status): $(cat "$work/window.log")"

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
    released=$(grep -o '<release version="[^"]*" date="[^"]*"' "$metainfo" | head -n 1 | cut -d'"' -f4)
    # The screenshot: a PNG kept in packaging/ (made by the program under Xvfb),
    # of the size the metainfo gives.
    image=$(grep -o '<image type="source"[^>]*>[^<]*</image>' "$metainfo" | head -n 1 || true)
    if [ -z "$image" ]; then
        fault "the metainfo has no screenshot"
    else
        url=$(sed 's/.*>\([^<]*\)<.*/\1/' <<<"$image")
        width=$(grep -o 'width="[0-9]*"' <<<"$image" | cut -d'"' -f2)
        height=$(grep -o 'height="[0-9]*"' <<<"$image" | cut -d'"' -f2)
        kept="$source/packaging/${url##*/packaging/}"
        [[ "$url" == https://*/packaging/*.png ]] || fault "the screenshot's address is $url"
        if [ -f "$kept" ]; then
            file -b "$kept" | grep -q "^PNG image data, $width x $height," ||
                fault "the screenshot is $(file -b "$kept"), not $width x $height"
        else
            fault "the screenshot $url is not kept in packaging/"
        fi
    fi
fi

changelog=$root/usr/share/doc/kavrun/changelog.gz
if [ -f "$changelog" ]; then
    zcat "$changelog" | head -n 1 | grep -q "^kavrun ($version) " ||
        fault "the changelog's newest entry is not kavrun $version: $(zcat "$changelog" | head -n 1)"
    signed=$(zcat "$changelog" | grep -m 1 '^ -- ' | sed 's/.*>  //')
    [ "$(date -u -d "$signed" +%F 2>/dev/null)" = "${released:-}" ] ||
        fault "the changelog's date ($signed) is not the metainfo's release date (${released:-none})"
fi

# Addresses a user or a packager would write to or open.
placeholders=$( (dpkg-deb --field "$deb"; cat "$metainfo" "$desktop"; zcat "$changelog") 2>/dev/null |
    grep -Eo '[^ <>"]*example\.(org|com|net)[^ <>"]*' || true)
[ -z "$placeholders" ] || fault "placeholder addresses: $placeholders"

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

# The distribution's hardening, seen in the build and in the binary: every
# source of the program compiled with fortify and the strong stack protector,
# the program linked with relro and bindnow, as a PIE.
commands=$build/compile_commands.json
if [ -f "$commands" ]; then
    unhardened=$(/usr/bin/python3 - "$commands" <<'PY'
import json, sys
for entry in json.load(open(sys.argv[1])):
    if "/src/" in entry["file"] and "/src/window/icon_pixels_gen" not in entry["file"]:
        flags = entry.get("command", " ".join(entry.get("arguments", []))).split()
        if "-D_FORTIFY_SOURCE=2" not in flags or "-fstack-protector-strong" not in flags:
            print(entry["file"])
PY
)
    [ -z "$unhardened" ] || fault "compiled without fortify or the stack protector: $unhardened"
else
    fault "no $commands to check the compile flags in"
fi
program=$root/usr/bin/kavrun
# Read whole before grep: grep -q ending a pipe early would fail it.
dynamic=$(readelf -d "$program")
segments=$(readelf -lW "$program")
header=$(readelf -h "$program")
imports=$(nm -D --undefined-only "$program")
grep -Eq 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fault "the program is not linked with bindnow"
grep -q GNU_RELRO <<<"$segments" || fault "the program is not linked with relro"
grep -q 'DYN (Position-Independent Executable' <<<"$header" || fault "the program is not a PIE"
grep -q __stack_chk_fail <<<"$imports" || fault "the program has no stack protector"
if [ -n "$module_path" ]; then
    dynamic=$(readelf -d "$module")
    segments=$(readelf -lW "$module")
    imports=$(nm -D --undefined-only "$module")
    grep -Eq 'FLAGS.*BIND_NOW|FLAGS_1.*NOW' <<<"$dynamic" || fault "the window module is not linked with bindnow"
    grep -q GNU_RELRO <<<"$segments" || fault "the window module is not linked with relro"
    grep -q __stack_chk_fail <<<"$imports" || fault "the window module has no stack protector"
fi

# lintian: no error and no hardening tag. Its one override (a fortified build
# without a checked call, verified above) is shown and must be the only one.
if command -v lintian >/dev/null; then
    status=0
    lintian --display-info --pedantic --show-overrides --allow-root "$deb" >"$work/lintian.log" 2>&1 ||
        status=$?
    cat "$work/lintian.log"
    # 1 is tags of the failing level (found below); more is lintian failing.
    [ "$status" -le 1 ] || fault "lintian could not check the package (exit $status)"
    # A private module needs no ldconfig run at installation.
    errors=$(grep -E '^E: |^[EWIPX]: [^ ]+: (hardening-|maintscript-calls-ldconfig)' "$work/lintian.log" || true)
    [ -z "$errors" ] || fault "lintian: $errors"
    overridden=$(grep -E '^O: ' "$work/lintian.log" | grep -v ': hardening-no-fortify-functions \[usr/bin/kavrun\]$' || true)
    [ -z "$overridden" ] || fault "lintian tags overridden: $overridden"
else
    fault "lintian is not installed (scripts/ensure-packages.sh installs it)"
fi

if [ "$faults" -ne 0 ]; then
    echo "$faults fault(s) in $(basename "$deb")" >&2
    exit 1
fi
echo "$(basename "$deb"): contents, dependencies, stripping, hardening, validation and lintian all sound"
