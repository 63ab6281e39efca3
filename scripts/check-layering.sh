#!/usr/bin/env bash
# Checks the include rules that keep the layers apart, over the tree at ROOT (default: this checkout):
#   platform/          includes nothing above it (the engine stands on the platform layer);
#   engine/            includes nothing of animation/, railway/, tools/ or bench/ (they reach the engine,
#                      never back);
#   animation/         includes nothing above it: only the engine and the platform layer;
#   railway/track/, railway/trains/
#                      include nothing of railway/world/ (the World drives them through its seams);
#   railway/world/ui/  includes no screen and nothing of the World, the track, the trains or the scenery
#                      (screens and the HUD are built on the toolkit, not the other way round);
#   a screen           includes no other screen's own header; the shared screen headers (screen_table.h, the
#                      train screens' pair and the front screens' pair) are for every screen.
# Every include form is read: quoted or angled, with or without a space after "include", in .h, .cpp, .inl and
# .hpp files. Each path is resolved as the compiler finds it: a quoted one against the including file's folder
# first, then (like an angled one) against the include root, the top of the tree. An include that resolves to
# no file of the tree is a system or library header and is none of the check's business.
# Prints each offending line as file:line: include -> resolved path (rule), and exits 1 when there is any.
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

tops=()
for top in platform engine animation railway tools bench settings tests; do
    [ -d "$top" ] && tops+=("$top")
done
[ ${#tops[@]} -gt 0 ] || exit 0
checked=()
for top in platform engine animation railway; do
    [ -d "$top" ] && checked+=("$top")
done
[ ${#checked[@]} -gt 0 ] || exit 0

# The files an include can reach, then every include line of the checked folders as "file:line:text".
{
    find "${tops[@]}" -type f
    echo '--'
    grep -rnE --include='*.h' --include='*.cpp' --include='*.inl' --include='*.hpp' \
        '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' "${checked[@]}" || true
} | awk '
function normal(path,    n, parts, out, i, k) {
    n = split(path, parts, "/")
    k = 0
    for (i = 1; i <= n; i++) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k > 0) k--; else return ""; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; i++) path = path (i > 1 ? "/" : "") out[i]
    return path
}
function folder(file) { return sub(/\/[^\/]*$/, "", file) ? file : "" }
function resolve(file, written, quoted,    near) {
    if (quoted) {
        near = normal(folder(file) "/" written)
        if (near in tree) return near
    }
    written = normal(written)
    return (written in tree) ? written : ""
}
function base(path) { sub(/^.*\//, "", path); return path }
function shared_screen_header(name) {
    return name == "screen_table.h" || name == "train_screens.h" || name == "train_screens_internal.h" ||
           name == "front_screens.h" || name == "front_screens_internal.h"
}
function under(path, top) { return index(path, top "/") == 1 }
function report(rule) {
    printf "%s:%s: %s -> %s  (%s)\n", file, line, text, target, rule
    found = 1
}
BEGIN { found = 0; listing = 1 }
listing && $0 == "--" { listing = 0; next }
listing { tree[$0] = 1; next }
{
    file = $0; sub(/:.*/, "", file)
    rest = substr($0, length(file) + 2)
    line = rest; sub(/:.*/, "", line)
    text = substr(rest, length(line) + 2)
    sub(/^[[:space:]]*#[[:space:]]*include[[:space:]]*/, "", text)
    quoted = substr(text, 1, 1) == "\""
    written = substr(text, 2)
    sub(quoted ? "\".*" : ">.*", "", written)
    sub(/[[:space:]]*(\/[\/*].*)?$/, "", text)
    text = "#include " text
    target = resolve(file, written, quoted)
    if (target == "") next

    if (under(file, "platform") && !under(target, "platform"))
        report("the platform layer includes nothing above it")
    if (under(file, "engine") && (under(target, "animation") || under(target, "railway") ||
                                  under(target, "tools") || under(target, "bench")))
        report("the engine includes nothing of animation, railway, tools or bench")
    if (under(file, "animation") && !under(target, "animation") && !under(target, "engine") &&
        !under(target, "platform"))
        report("animation includes nothing above it")
    if ((under(file, "railway/track") || under(file, "railway/trains")) && under(target, "railway/world"))
        report("the track and the trains include nothing of the World")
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
