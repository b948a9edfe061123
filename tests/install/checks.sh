# Sourced by the install and package tests: a scratch folder that is removed at
# the end, a home and settings folder inside it so that nothing of the user's is
# touched, and a count of the checks that failed.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config
mkdir -p "$HOME" "$XDG_CONFIG_HOME"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Ends the test: with the number of failed checks, or with the text of success.
finish() {
    if ((failures)); then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1"
}
