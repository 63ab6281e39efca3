#!/usr/bin/env bash
# Checks the include rules that keep the layers apart, over the tree at ROOT (default: this checkout). BUILD, when
# given, is a build folder: its compile_commands.json gives each source file the include paths and definitions
# the build compiles it with.
#
# The rules, for what a file of each folder includes directly:
#   platform/          includes nothing above it (the engine stands on the platform layer);
#   settings/          includes nothing but settings/ and the platform layer (settings/keys, the table of keys that
#                      both programs link, is part of settings/);
#   engine/            includes nothing of animation/, railway/, tools/ or bench/ (they reach the engine,
#                      never back);
#   animation/         includes nothing above it: only the engine and the platform layer;
#   railway/track/, railway/trains/, railway/scenery/
#                      include nothing of railway/world/ (the World drives them through its seams);
#   railway/scenery/   includes nothing of railway/trains/ (the scenery stands on the track and the engine; the
#                      "DAT" block reader it shares with the stock rig is the engine's);
#   railway/world/ui/  includes no screen and nothing of the World, the track, the trains or the scenery
#                      (screens and the HUD are built on the toolkit, not the other way round);
#   a screen           includes no other screen's own header; the shared screen headers (screen_table.h, the
#                      train screens' pair and the front screens' pair) are for every screen;
#   the programs       (every folder above, and tools/, the data generator and its writers) include nothing of
#                      tests/: only the tests and the benchmarks build on the tests' fixtures.
#
# The includes are read by the compiler's preprocessor (clang), not from the text: every .cpp and .c file of the
# checked folders is preprocessed with its flags from the build (the top of the tree as the include root when the
# build does not list it), and the preprocessor names each file it opens, and each include it skips because the
# file was read already, under the file that includes it. So an include counts in every form the compiler takes
# it (through a macro, over a continued line, with a comment inside the directive, of a file of any name such as
# an .inc), resolved to the file the compiler opens, and an include the preprocessor leaves out (#if 0) does not.
# A header that no source file reaches is preprocessed on its own. System and library headers are not read: an
# include that reaches no file of the tree's folders is none of the check's business.
#
# clang defines __clang__, so it leaves out what "#if !defined(__clang__)" (or the #else of "#ifdef __clang__")
# holds, which GCC, the programs' usual compiler, compiles. So every file that mentions a __clang macro is read a
# second time with clang's own macros undefined: through each source file that reaches it, or on its own when it
# is a header that no source file reaches. An include counts when either compiler would take it.
#
# The compiler proper (clang -cc1) takes every file in one run; the compiler driver would start a process for
# each file, and loading clang takes longer than reading a file.
#
# Prints each offending include as "file -> included file  (rule)" and exits 1 when there is any; exits 2 when
# the compiler is missing or cannot read a file.
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"
root=$(pwd -P)
# The build may name the tree by another path to the same folder (a link): both are the tree.
named_root=$(pwd -L)
build=${2:-}

if ! command -v clang >/dev/null; then
    echo "The layering check reads the includes with clang, which is not installed (scripts/setup.sh installs it)."
    exit 2
fi

tops=(platform engine animation railway tools bench settings tests)
checked=()
for top in platform engine animation railway settings tools; do
    [ -d "$top" ] && checked+=("$top")
done
[ ${#checked[@]} -gt 0 ] || exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each source file's preprocessor flags from the build, as "file<TAB>flag<US>flag...": the include paths
# (-I, -iquote), the definitions (-D, -U), forced includes and the language standard.
declare -A build_flags=()
if [ -n "$build" ] && [ -f "$build/compile_commands.json" ]; then
    while IFS=$'\t' read -r file flags; do
        build_flags[$file]=$flags
    done < <(awk -v root="$root/" -v named_root="$named_root/" '
        function json(line) {
            sub(/^[^:]*:[[:space:]]*"/, "", line)
            sub(/",?[[:space:]]*$/, "", line)
            gsub(/\\\\/, "\001", line)
            gsub(/\\"/, "\"", line)
            gsub(/\001/, "\\", line)
            return line
        }
        # The command split into words as the shell splits it: quotes and backslashes.
        function words(command, out,    n, i, c, quote, word, any) {
            n = 0; quote = ""; word = ""; any = 0
            for (i = 1; i <= length(command); i++) {
                c = substr(command, i, 1)
                if (quote == "\047") {
                    if (c == "\047") quote = ""; else word = word c
                } else if (c == "\\" && quote == "\"") {
                    c = substr(command, ++i, 1)
                    word = word ((c == "\"" || c == "\\" || c == "$" || c == "`") ? c : "\\" c)
                } else if (c == "\\") {
                    word = word substr(command, ++i, 1); any = 1
                } else if (quote == "\"") {
                    if (c == "\"") quote = ""; else word = word c
                } else if (c == "\"" || c == "\047") {
                    quote = c; any = 1
                } else if (c == " " || c == "\t") {
                    if (any || word != "") out[++n] = word
                    word = ""; any = 0
                } else {
                    word = word c
                }
            }
            if (any || word != "") out[++n] = word
            return n
        }
        function flags(command,    w, n, i, out) {
            n = words(command, w)
            out = ""
            for (i = 1; i <= n; i++) {
                if (w[i] ~ /^-(I|iquote|D|U|include|imacros)$/ && i < n) {
                    out = out "\037" w[i] "\037" w[i + 1]; i++
                } else if (w[i] ~ /^-(I|D|U)./ || w[i] ~ /^-std=/) {
                    out = out "\037" w[i]
                }
            }
            return substr(out, 2)
        }
        /^[[:space:]]*"command"[[:space:]]*:/ { command = json($0) }
        /^[[:space:]]*"file"[[:space:]]*:/ { file = json($0) }
        /^[[:space:]]*}/ {
            if (file != "" && command != "" && index(file, root) == 1)
                print substr(file, length(root) + 1) "\t" flags(command)
            else if (file != "" && command != "" && index(file, named_root) == 1)
                print substr(file, length(named_root) + 1) "\t" flags(command)
            file = ""; command = ""
        }
    ' "$build/compile_commands.json")
fi

# read_includes LIST FLAGS: preprocesses the files named in LIST (paths in the tree, one a line) with FLAGS
# (separated by US) and appends "includer<TAB>included" for each include of a file of the tree to edges. Each
# file is read through a one-line file that includes it, so that the preprocessor's list names it first.
read_includes() {
    local list="$1" flags=() wrappers=() unit
    [ -n "$2" ] && IFS=$'\037' read -r -a flags <<<"$2"
    mkdir -p "$list.units"
    while IFS= read -r unit; do
        wrappers+=("$list.units/${#wrappers[@]}.cpp")
        printf '#include "%s/%s"\n' "$root" "$unit" >"${wrappers[-1]}"
    done <"$list"
    local status=0 parsed=0
    clang -cc1 -Eonly -w -H -fshow-skipped-includes -nostdsysteminc -nobuiltininc \
        -MG -dependency-file /dev/null -MT layering -x c++ "${flags[@]}" "${wrappers[@]}" 2>"$list.out" || status=$?
    : >"$list.errors"
    awk -v root="$root/" -v named_root="$named_root/" -v out="$work/edges" -v errors="$list.errors" '
        function normal(path,    n, parts, kept, i, k) {
            n = split(path, parts, "/")
            k = 0
            for (i = 1; i <= n; i++) {
                if (parts[i] == "" || parts[i] == ".") continue
                if (parts[i] == "..") { if (k > 0) k--; continue }
                kept[++k] = parts[i]
            }
            path = ""
            for (i = 1; i <= k; i++) path = path "/" kept[i]
            return path
        }
        function in_tree(path) {
            if (index(path, root) == 1) return substr(path, length(root) + 1)
            if (index(path, named_root) == 1) return substr(path, length(named_root) + 1)
            return ""
        }
        NR == FNR { units++; next }
        /^\.+ / {
            depth = index($0, " ") - 1
            opened[depth] = normal(substr($0, depth + 2))
            if (depth == 1) { read++; next }
            from = in_tree(opened[depth - 1])
            to = in_tree(opened[depth])
            if (from != "" && to != "") print from "\t" to >>out
            next
        }
        { print >errors }
        END { exit read != units }
    ' "$list" "$list.out" || parsed=$?
    if [ "$status" != 0 ]; then
        cat "$list.errors"
        echo "The compiler could not read the files above, so their includes are not known."
        exit 2
    fi
    if [ "$parsed" != 0 ]; then
        echo "The compiler's list of includes was not in the form this check reads (clang -H)."
        exit 2
    fi
}

# The source files, in groups of the same flags, then the headers none of them reached, each on its own.
: >"$work/edges"
declare -A group_of=()
groups=0
while IFS= read -r -d '' unit; do
    unit=${unit#./}
    flags=${build_flags[$unit]-"-I$root"}
    if [ -z "${group_of[$flags]-}" ]; then
        groups=$((groups + 1))
        group_of[$flags]=$groups
        printf '%s' "$flags" >"$work/group$groups.flags"
    fi
    printf '%s\n' "$unit" >>"$work/group${group_of[$flags]}"
done < <(find "${checked[@]}" -type f \( -name '*.cpp' -o -name '*.c' \) -print0 | sort -z)
for ((group = 1; group <= groups; group++)); do
    read_includes "$work/group$group" "$(cat "$work/group$group.flags")"
done
find "${checked[@]}" -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.inl' -o -name '*.inc' \) | sort |
    awk -F'\t' -v edges="$work/edges" '
        BEGIN { while ((getline line <edges) > 0) { split(line, pair, "\t"); reached[pair[2]] = 1 } }
        !($0 in reached)
    ' >"$work/headers"
[ -s "$work/headers" ] && read_includes "$work/headers" "-I$root"

# The files that mention a __clang macro, and every file that reaches one of them by the includes read so far.
find "${checked[@]}" -type f \( -name '*.cpp' -o -name '*.c' -o -name '*.h' -o -name '*.hpp' -o -name '*.inl' \
    -o -name '*.inc' \) -exec grep -l '__clang' {} + | sed 's|^\./||' | sort >"$work/asks_clang" || true
if [ -s "$work/asks_clang" ]; then
    not_clang=$(clang -cc1 -E -dM -x c++ /dev/null | awk '$1 == "#define" && $2 ~ /^__clang/ { printf "\037-U%s", $2 }')
    awk -F'\t' -v edges="$work/edges" '
        BEGIN { while ((getline line <edges) > 0) { n++; split(line, pair, "\t"); from[n] = pair[1]; to[n] = pair[2] } }
        { asks[$0] = 1 }
        END {
            do {
                grown = 0
                for (i = 1; i <= n; i++)
                    if ((to[i] in asks) && !(from[i] in asks)) { asks[from[i]] = 1; grown = 1 }
            } while (grown)
            for (file in asks) print file
        }
    ' "$work/asks_clang" | sort >"$work/again"
    for ((group = 1; group <= groups; group++)); do
        if grep -Fxf "$work/again" "$work/group$group" >"$work/again$group"; then
            read_includes "$work/again$group" "$(cat "$work/group$group.flags")$not_clang"
        fi
    done
    if [ -s "$work/headers" ] && grep -Fxf "$work/again" "$work/headers" >"$work/again_headers"; then
        read_includes "$work/again_headers" "-I$root$not_clang"
    fi
fi

sort -u "$work/edges" | awk -F'\t' -v tops="${tops[*]}" '
function base(path) { sub(/^.*\//, "", path); return path }
function shared_screen_header(name) {
    return name == "screen_table.h" || name == "train_screens.h" || name == "train_screens_internal.h" ||
           name == "front_screens.h" || name == "front_screens_internal.h"
}
function under(path, top) { return index(path, top "/") == 1 }
function in_tree(path,    i) {
    for (i in top) if (under(path, top[i])) return 1
    return 0
}
function report(rule) {
    printf "%s -> %s  (%s)\n", file, target, rule
    found = 1
}
BEGIN { found = 0; split(tops, top, " ") }
{
    file = $1
    target = $2
    if (!in_tree(target)) next

    if (under(file, "platform") && !under(target, "platform"))
        report("the platform layer includes nothing above it")
    if (under(file, "settings") && !under(target, "settings") && !under(target, "platform"))
        report("settings includes nothing but settings and the platform layer")
    if (under(file, "engine") && (under(target, "animation") || under(target, "railway") ||
                                  under(target, "tools") || under(target, "bench")))
        report("the engine includes nothing of animation, railway, tools or bench")
    if (under(file, "animation") && !under(target, "animation") && !under(target, "engine") &&
        !under(target, "platform"))
        report("animation includes nothing above it")
    if ((under(file, "railway/track") || under(file, "railway/trains")) && under(target, "railway/world"))
        report("the track and the trains include nothing of the World")
    if (under(file, "railway/scenery") && under(target, "railway/world"))
        report("the scenery includes nothing of the World")
    if (under(file, "railway/scenery") && under(target, "railway/trains"))
        report("the scenery includes nothing of the trains")
    if (!under(file, "tests") && !under(file, "bench") && under(target, "tests"))
        report("the programs include nothing of the tests")
    if (under(file, "railway/world/ui") && under(target, "railway") && !under(target, "railway/world/ui"))
        report("the UI toolkit includes nothing above it")
    if (under(file, "railway/world/screens") && under(target, "railway/world/screens")) {
        own = base(file); sub(/\.[^.]*$/, ".h", own)
        if (base(target) != own && !shared_screen_header(base(target)))
            report("a screen includes no other screen\047s own header")
    }
}
END { exit found }
'
