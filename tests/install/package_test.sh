#!/usr/bin/env bash
# Makes the Debian package from the build, as scripts/package.sh does, and checks its
# contents with dpkg-deb: everything under /usr, dependencies found by dpkg-shlibdeps,
# stripped programs that start, and the documents Debian asks for, compressed; and
# with lintian, as Debian's archive checks a package.
#
# package_test.sh BUILD_DIR DESKTOP_ID VERSION
set -uo pipefail
build=$1 id=$2 version=$3

source "$(dirname "$0")/checks.sh"

if ! cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log"
    echo "FAIL: cpack -G DEB"
    exit 1
fi
deb=$work/out/kelvra_${version}_$(dpkg --print-architecture).deb
[[ -f $deb ]] || { ls "$work/out"; echo "FAIL: no $deb"; exit 1; }

field() { dpkg-deb --field "$deb" "$1"; }
[[ $(field Package) == kelvra ]] || fail "the package is called '$(field Package)'"
[[ $(field Version) == "$version" ]] || fail "the package's version is '$(field Version)'"
depends=$(field Depends)
for library in libqt6core6 libqt6gui6 libqt6widgets6 libqt6serialport6 libc6; do
    [[ $depends == *"$library "* ]] || fail "Depends lacks $library (dpkg-shlibdeps): $depends"
done
[[ -n $(field Maintainer) && -n $(field Description) ]] || fail "no Maintainer or Description"

dpkg-deb --contents "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files"
outside=$(grep -v -e '^/$' -e '^/usr/' "$work/files")
[[ -z $outside ]] || fail "files outside /usr: $outside"
programs=(kelvra kelvra-cli kelvra-sim kelvra-bench kelvra-station)
expected=()
for program in "${programs[@]}"; do
    expected+=("/usr/bin/$program" "/usr/share/man/man1/$program.1.gz")
    grep -qE -- "(^| )$program([ ,.]|$)" <<<"$(field Description)" ||
        fail "the package's description leaves out $program"
done
for file in "${expected[@]}" \
    /usr/share/applications/$id.desktop /usr/share/applications/${id}Station.desktop \
    /usr/share/metainfo/$id.metainfo.xml \
    /usr/share/icons/hicolor/scalable/apps/$id.svg /usr/share/icons/hicolor/256x256/apps/$id.png \
    /usr/share/icons/hicolor/scalable/apps/${id}Station.svg /usr/share/icons/hicolor/256x256/apps/${id}Station.png \
    /usr/share/doc/kelvra/copyright /usr/share/doc/kelvra/changelog.gz \
    /usr/share/kelvra/70-kelvra-serial.rules /usr/share/kelvra/ser2net.yaml \
    /usr/share/kelvra/kelvra-cli-results.schema.json \
    /usr/share/bash-completion/completions/kelvra-cli /usr/share/kelvra/kelvra-cli-words \
    /usr/share/zsh/vendor-completions/_kelvra-cli /usr/share/fish/vendor_completions.d/kelvra-cli.fish; do
    grep -qx "$file" "$work/files" || fail "the package lacks $file"
done

dpkg-deb --extract "$deb" "$work/root"
for file in "$work"/root/usr/share/man/man1/*.gz "$work/root/usr/share/doc/kelvra/changelog.gz"; do
    gzip -t "$file" 2>/dev/null || fail "${file#"$work/root"} is not gzip-compressed"
done
for program in "${programs[@]}"; do
    binary=$work/root/usr/bin/$program
    readelf -S "$binary" | grep -q '\.debug_info' && fail "$program is not stripped"
    output=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$binary" --version 2>&1)
    [[ $(head -1 <<<"$output") == "$program $version" && $output == *"MIT License"* ]] ||
        fail "the packaged $program --version printed: $output"
done

# Every tag, down to the pedantic and informational ones. The hardening tags depend on
# Debian's build flags, which scripts/package.sh gives and a test build may lack, and
# a spelling tag in a binary can be bytes of machine code, which the flags change:
# those count only for a build with the flags.
if command -v lintian >/dev/null; then
    lintian --display-info --pedantic "$deb" >"$work/lintian.log" 2>&1
    tags=$(grep -E '^[EWIPX]: ' "$work/lintian.log")
    grep -q -- '-D_FORTIFY_SOURCE' "$build/CMakeCache.txt" ||
        tags=$(grep -vE ': (hardening-no-|spelling-error-in-binary )' <<<"$tags")
    [[ -z $tags ]] || fail "lintian: $tags"
else
    fail "lintian is missing (scripts/setup.sh installs it)"
fi

finish "$(basename "$deb") is complete."
