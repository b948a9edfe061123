#!/usr/bin/env bash
# Runs every shell block of the README and of docs/ that is marked to run (a fenced
# block whose info string is "sh test"), in the order of its file, each file's blocks
# in a scratch folder of their own that holds the tree's docs/ and build/, with the
# build's programs first on PATH, as a reader at the top of a built tree runs them.
# Blocks that need hardware, root or a display are left unmarked. Then follows every
# relative link of those files to its file and, where it names one, its heading.
#
# docs_test.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build=$(realpath "$1") source=$(realpath "$2")

source "$source/tests/install/checks.sh"
export PATH=$build/bin:$PATH

documents=("$source/README.md" "$source"/docs/*.md)

# blocks FILE: writes each marked block of FILE to $work/blocks/NAME-N.sh, its first
# line a comment with the block's line in FILE, and prints the scripts' paths in order.
blocks() {
    local file=$1 name
    name=$(basename "$file" .md)
    mkdir -p "$work/blocks"
    awk -v out="$work/blocks/$name" -v file="${file#"$source"/}" '
        /^```sh test$/ { n++; script = out "-" n ".sh"; print "# " file ":" NR + 1 > script; inside = 1; print script; next }
        inside && /^```$/ { inside = 0; close(script); next }
        inside { print > script }' "$file"
}

ran=0
for document in "${documents[@]}"; do
    folder=$work/run/$(basename "$document" .md)
    mkdir -p "$folder"
    ln -s "$source/docs" "$folder/docs"
    ln -s "$build" "$folder/build"
    while read -r script; do
        [[ -n $script ]] || continue
        where=$(head -1 "$script" | cut -c3-)
        # Each block in a session of its own, so that what it starts in the
        # background ends with it, also when it fails.
        (cd "$folder" && setsid timeout 120 bash -e -o pipefail "$script" >"$script.out" 2>&1) &
        session=$!
        wait "$session"
        status=$?
        kill -- -"$session" 2>/dev/null
        ran=$((ran + 1))
        ((status == 0)) || fail "the block at $where ended with exit $status:
$(sed 's/^/    /' "$script") 
  and printed:
$(tail -20 "$script.out" | sed 's/^/    /')"
    done < <(blocks "$document")
done
((ran >= 5)) || fail "only $ran marked blocks ran: are the blocks still marked 'sh test'?"

# The Quick start's test command is the one CI runs.
ci_command=$(grep -v '^#' "$source/.ci/run" | grep -E '^bash ' | tail -1)
grep -q "^$ci_command " "$source/README.md" || fail "the README's Quick start does not show CI's command '$ci_command'"

# Every relative link leads to a file, and an anchor to a heading of it.
links=$(python3 - "${documents[@]}" <<'PYTHON'
import os, re, sys

def anchors(path):
    found, text = set(), open(path, encoding="utf-8").read()
    text = re.sub(r"^```.*?^```", "", text, flags=re.S | re.M)
    for heading in re.findall(r"^#+ (.*)$", text, flags=re.M):
        slug = re.sub(r"[^\w\- ]", "", heading.strip().lower()).replace(" ", "-")
        n = 0
        while (slug if n == 0 else f"{slug}-{n}") in found:
            n += 1
        found.add(slug if n == 0 else f"{slug}-{n}")
    return found

for document in sys.argv[1:]:
    text = open(document, encoding="utf-8").read()
    text = re.sub(r"^\s*```.*?^\s*```", "", text, flags=re.S | re.M)
    for target in re.findall(r"\]\(([^)\s]+)\)", text):
        if re.match(r"[a-z]+:", target):
            continue
        path, _, anchor = target.partition("#")
        resolved = os.path.normpath(os.path.join(os.path.dirname(document), path)) if path else document
        if not os.path.exists(resolved):
            print(f"{document}: the link {target} leads to no file")
        elif anchor and resolved.endswith(".md") and anchor not in anchors(resolved):
            print(f"{document}: the link {target} leads to no heading")
PYTHON
)
[[ -z $links ]] || fail "$links"

finish "The documents' $ran marked blocks ran and their links lead somewhere."
