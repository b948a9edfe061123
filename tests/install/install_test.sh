#!/usr/bin/env bash
# Installs the build into a temporary prefix, as `cmake --install` would for a user,
# and checks what a user and the desktop get from it: programs that start from the
# prefix with and without a display, a valid desktop entry and metainfo, man pages
# that render without warnings, and a bash completion that completes.
#
# install_test.sh BUILD_DIR DESKTOP_ID VERSION SOURCE_DIR
set -uo pipefail
build=$1 id=$2 version=$3 source=$4

source "$(dirname "$0")/checks.sh"
prefix=$work/prefix

if ! cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1; then
    cat "$work/install.log"
    echo "FAIL: cmake --install"
    exit 1
fi
share=$prefix/share

# --- The programs ----------------------------------------------------------------
no_display() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@"; }
with_display() { env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM xvfb-run -a "$@"; }

# expect_run DISPLAY_MODE STATUS OUTPUT_PATTERN PROGRAM ARGS...
expect_run() {
    local mode=$1 status=$2 pattern=$3
    shift 3
    local output code
    output=$("$mode" "$@" 2>&1)
    code=$?
    if [[ $code != "$status" ]]; then
        fail "$mode $* exited $code, not $status: $output"
    elif ! grep -qE -- "$pattern" <<<"$output"; then
        fail "$mode $* printed no '$pattern': $output"
    fi
}

programs=(kelvra kelvra-cli kelvra-sim kelvra-bench kelvra-station)
command -v xvfb-run >/dev/null || fail "xvfb-run is missing (scripts/setup.sh installs xvfb)"
for program in "${programs[@]}"; do
    [[ -x $prefix/bin/$program ]] || { fail "$program is not installed in bin/"; continue; }
    for mode in no_display with_display; do
        expect_run "$mode" 0 "^$program $version\$" "$prefix/bin/$program" --version
        expect_run "$mode" 0 "^Released under the MIT License" "$prefix/bin/$program" --version
        expect_run "$mode" 0 "--help" "$prefix/bin/$program" --help
    done
done
# A bad option is a usage error, also where no window could open.
expect_run no_display 2 "bogus" "$prefix/bin/kelvra" --bogus
expect_run no_display 2 "bogus" "$prefix/bin/kelvra-station" --bogus
# The usage line names the program, not the path it was started by, and a
# usage error points to the help.
for program in kelvra-cli kelvra-sim kelvra-bench; do
    expect_run no_display 0 "^Usage: $program \\[options\\]" "$prefix/bin/$program" --help
    expect_run no_display 2 "^Try '$program --help'\\.\$" "$prefix/bin/$program" --bogus
done
# A job file that is refused says why before any window opens.
expect_run no_display 3 "Cannot read the job file $work/none.ini" "$prefix/bin/kelvra-station" "$work/none.ini"
# The installed command line works beyond its help: it has the built-in parts.
expect_run no_display 0 "^KX8-A " "$prefix/bin/kelvra-cli" parts

# --- The desktop entries, their icons and the metainfo ------------------------------
metainfo=$share/metainfo/$id.metainfo.xml
# Each entry has an icon of its own, of its own name; the station opens the job file given.
for entry in "$id:kelvra:kelvra" "${id}Station:kelvra-station:kelvra-station %f"; do
    entry_id=${entry%%:*} rest=${entry#*:}
    program=${rest%%:*} exec=${rest#*:}
    desktop=$share/applications/$entry_id.desktop
    desktop-file-validate "$desktop" >"$work/validate.log" 2>&1 ||
        fail "desktop-file-validate $desktop: $(cat "$work/validate.log")"
    grep -qx "Icon=$entry_id" "$desktop" || fail "the desktop entry $desktop does not name the icon $entry_id"
    grep -qx "Exec=$exec" "$desktop" || fail "the desktop entry $desktop does not start '$exec'"
    grep -qx "StartupWMClass=$program" "$desktop" || fail "the desktop entry $desktop is not for the windows of $program"
    [[ -s $share/icons/hicolor/scalable/apps/$entry_id.svg ]] || fail "no scalable icon $entry_id.svg"
    png=$share/icons/hicolor/256x256/apps/$entry_id.png
    # A PNG's size is in its header: width and height, four bytes each, from byte 16.
    size=$(od -An -tu1 -j16 -N8 "$png" 2>/dev/null | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
    [[ $size == 256x256 ]] || fail "the PNG icon $entry_id.png is ${size:-missing}, not 256x256"
done
cmp -s "$share/icons/hicolor/scalable/apps/$id.svg" "$share/icons/hicolor/scalable/apps/${id}Station.svg" &&
    fail "the station's icon is the main program's"
appstreamcli validate --no-net "$metainfo" >"$work/validate.log" 2>&1 ||
    fail "appstreamcli validate --no-net $metainfo: $(cat "$work/validate.log")"
grep -q "<project_license>MIT</project_license>" "$metainfo" || fail "the metainfo's project_license is not MIT"
grep -q "<release version=\"$version\"" "$metainfo" ||
    fail "the metainfo has no release $version: add it to packaging/kelvra.metainfo.xml.in"


# --- The man pages ------------------------------------------------------------------
for page in "${programs[@]}"; do
    file=$share/man/man1/$page.1.gz
    [[ -s $file ]] || { fail "no man page $page.1.gz"; continue; }
    rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings=w -l "$file" 2>"$work/man.err")
    [[ $? == 0 && ! -s $work/man.err ]] || fail "man -l $page.1.gz: $(cat "$work/man.err")"
    grep -q "^NAME" <<<"$rendered" || fail "man -l $page.1.gz rendered no NAME section"
    grep -q "Kelvra $version" <<<"$rendered" || fail "the man page $page.1 does not give version $version"
    warnings=$(zcat "$file" | groff -man -Tutf8 -ww -z 2>&1)
    [[ -z $warnings ]] || fail "groff warns on $page.1: $warnings"
done

# --- The documentation folder --------------------------------------------------------
doc=$share/doc/kelvra
for file in copyright changelog.gz; do
    [[ -s $doc/$file ]] || fail "no $file in share/doc/kelvra"
done
changelog_version=$(zcat "$doc/changelog.gz" | dpkg-parsechangelog -l- -SVersion 2>&1)
[[ $changelog_version == "$version" ]] ||
    fail "the changelog's latest entry is '$changelog_version', not $version: add one to packaging/debian/changelog"
# The files that the README's and the guide's commands copy into /etc, where they look for them.
data=$share/kelvra
for file in 70-kelvra-serial.rules ser2net.yaml; do
    [[ -s $data/$file ]] || fail "no $file in share/kelvra"
    grep -q "share/kelvra/$file " "$source/README.md" "$source/docs/guide.md" ||
        fail "neither the README nor docs/guide.md copies share/kelvra/$file"
done
grep -q 'ID_MM_DEVICE_IGNORE}="1"' "$data/70-kelvra-serial.rules" || fail "the udev rule leaves ModemManager in"
grep -q 'nodelay=true' "$data/ser2net.yaml" || fail "the ser2net configuration leaves Nagle's algorithm on"
[[ -s $data/kelvra-cli-results.schema.json ]] || fail "no kelvra-cli-results.schema.json in share/kelvra"
# The copyright file in Debian's machine-readable form: every file under MIT, with
# the licence's own text, word for word that of LICENSE.
copyright=$doc/copyright
[[ $(head -1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
    fail "the copyright file is not in the machine-readable format"
awk '/^Files: \*$/ { files = 1 } files && /^License: / { print; exit }' "$copyright" | grep -qx "License: MIT" ||
    fail "the copyright file does not put every file under License: MIT"
licence_text=$(awk '/^License: MIT$/ { n++; next } n == 2 && /^ / { sub(/^ /, ""); print ($0 == "." ? "" : $0) }' "$copyright")
[[ $licence_text == "$(sed -n '/^Permission/,$p' "$source/LICENSE")" ]] ||
    fail "the copyright file's MIT text differs from LICENSE"

# --- The completions for bash, zsh and fish ----------------------------------------------
completion=$share/bash-completion/completions/kelvra-cli
# complete_words WORD... : what the bash completion offers for the last word, on one line.
complete_words() {
    PATH=$prefix/bin:$PATH bash -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        _kelvra_cli
        echo "${COMPREPLY[*]}"' complete "$completion" kelvra-cli "$@"
}
# The same from zsh's completion function, with zsh's own builtins for adding the
# words replaced by ones that print them, and from fish's own completion.
complete_words_zsh() {
    PATH=$prefix/bin:$PATH zsh -f -c '
        fpath=($1 $fpath); shift
        autoload -Uz +X _kelvra-cli
        compadd() { [[ $1 == -a ]] && print -r -- ${(P)2} }
        compset() { [[ $1 == -P ]] && PREFIX=${PREFIX#*=} }
        _files() { print -r -- files }
        words=(kelvra-cli "$@"); CURRENT=$#words; PREFIX=$words[-1]
        _kelvra-cli' complete "$share/zsh/vendor-completions" "$@"
}
complete_words_fish() {
    local IFS=' '
    PATH=$prefix/bin:$PATH fish --no-config -c '
        source $argv[1]
        complete -C $argv[2]' "$share/fish/vendor_completions.d/kelvra-cli.fish" "kelvra-cli $*" | paste -sd ' '
}
# expect_completion EXPECTED WORD... : the bash completion offers exactly EXPECTED.
expect_completion() {
    local expected=$1 offered
    shift
    offered=$(complete_words "$@")
    [[ $offered == "$expected" ]] || fail "completing 'kelvra-cli $*' offers '$offered', not '$expected'"
}
expect_completion "program protect" pr
expect_completion "--part --port" --p
expect_completion "KX16-A KX16-B" --part KX16
expect_completion "KX32-A KX32-B" --port Com1 --part = KX32
expect_completion "all 0 1 2 3 4" --part KX8-A erase ""
expect_completion "--no-verify" --sim --part KX8-A program --no
# Each command offers its own options: read writes a file, program does not.
expect_completion "--osc --output" read --o
expect_completion "--operator --osc" program --o
expect_completion "--job" verify --jo
expect_completion "parts ports program protect" help p
expect_completion "hex bin" --format ""
rates="1200 2400 4800 9600 19200 38400 57600 115200 auto"
expect_completion "$rates" --baud ""
expect_completion "1200 19200 115200" --baud = 1
# bash splits a network port at its colons; it is left alone, and the command after it completes.
expect_completion "" --port rfc2217 : //board1 : ""
expect_completion "program protect" --port tcp : //board1 : 2000 pr
[[ $(complete_words "") == *"program"* ]] || fail "completing a command offers no program"

# zsh and fish offer what bash does, and each completes the value after "--option=".
for shell in zsh fish; do
    command -v $shell >/dev/null || { fail "$shell is missing (scripts/setup.sh installs it)"; continue; }
    for case in "program protect|pr" "KX16-A KX16-B|--part KX16" "$rates|--baud " \
        "--osc --output|read --o" "all 0 1 2 3 4|--part KX8-A erase " "parts ports program protect|help p"; do
        read -ra typed <<<"${case#*|}"
        [[ $case == *" " ]] && typed+=("")
        offered=$(complete_words_$shell "${typed[@]}")
        [[ $offered == "${case%%|*}" ]] || fail "$shell: completing 'kelvra-cli ${case#*|}' offers '$offered', not '${case%%|*}'"
    done
done
[[ $(complete_words_zsh --part=KX32) == "KX32-A KX32-B" ]] || fail "zsh does not complete --part=KX32"
[[ $(complete_words_fish --part=KX32) == "--part=KX32-A --part=KX32-B" ]] || fail "fish does not complete --part=KX32"
[[ $(complete_words_zsh read -o "") == files ]] || fail "zsh offers no file name after -o"

# Completing writes nothing: not the settings file that kelvra-cli's first `parts`
# creates, for a user who has none. A parts table the user edited is what it offers.
fresh=$work/fresh-config
mkdir "$fresh"
XDG_CONFIG_HOME=$fresh complete_words --part "" >/dev/null
XDG_CONFIG_HOME=$fresh complete_words_zsh --part "" >/dev/null
XDG_CONFIG_HOME=$fresh complete_words_fish --part "" >/dev/null
[[ -z $(ls -A "$fresh" | grep -v '^fish$') ]] || fail "completing --part wrote into the settings folder: $(ls -R "$fresh")"
settings=$XDG_CONFIG_HOME/Kelvra/Kelvra.conf
sed -i 's/^Number=KX8-A$/Number=KX8-Z/' "$settings"
expect_completion "KX8-Z KX8-B" --part KX8
sed -i 's/^Number=KX8-Z$/Number=KX8-A/' "$settings"

finish "The installed tree is complete."
