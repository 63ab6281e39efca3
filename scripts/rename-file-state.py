#!/usr/bin/env python3
"""Renames the mutable file-scope state of railway/ to the house style's one scheme (STYLE.md, Names):
`s` and CamelCase for the state of one file (static or in an unnamed namespace), `g` and CamelCase for a
global. Constants (const or constexpr) keep their `k` names and are left alone.

Usage: scripts/rename-file-state.py [--dry-run] [ROOT]

Universal Ctags finds the variables defined at namespace scope (locals, members and extern declarations are
other kinds to it); each finding is checked against its source: the declaration's text up to the name decides
whether it is a constant (constexpr, or const on the variable itself rather than on what it points at) and
`static` or the unnamed namespace whether it belongs to one file. A new name is the old one without its scheme's
prefix (g, s, k, g_, s_), its snake_case words joined, its first letter raised, under the scheme's prefix.

Uses are rewritten as whole words in code and, for a name that cannot be an English word (it holds a capital or
an underscore), in comments (not as a file's name there); never in string literals, nor after `.` or `->` (a
member of the same name), nor on a line that declares a member of the same name. The state of one file is
rewritten in that file only, a global in railway/, tests/, bench/ and tools/. Nothing is written when a new name
is already taken: in the files rewritten or, for one file's state, in any header.

It can be run again on a later tree: state already under the scheme keeps its name. It prints the variables
found under each scheme before and after. Build and run the tests after it: the compiler is the final check
(a misread declaration renames a name the code does not know, and the build fails).
"""
import argparse
import collections
import json
import os
import re
import subprocess
import sys

REWRITTEN = ("railway", "tests", "bench", "tools")
EVERY_TOP = ("railway", "tests", "bench", "tools", "engine", "platform", "animation", "settings")
SOURCE = re.compile(r"\.(cpp|h|inc)$")


def sources(root, tops):
    for top in tops:
        for folder, _, names in os.walk(os.path.join(root, top)):
            for name in sorted(names):
                if SOURCE.search(name):
                    yield os.path.relpath(os.path.join(folder, name), root)


def split_code(text):
    """Yields (kind, piece) over text, kind being "code", "comment" or "string" (string and char literals)."""
    pattern = re.compile(
        r'//[^\n]*|/\*.*?\*/|R"([^(\s]*)\(.*?\)\1"|"(?:\\.|[^"\\\n])*"|(?<![\w])\'(?:\\.|[^\'\\\n])*\'', re.S
    )
    at = 0
    for match in pattern.finditer(text):
        yield "code", text[at : match.start()]
        piece = match.group(0)
        yield ("comment" if piece.startswith("/") else "string"), piece
        at = match.end()
    yield "code", text[at:]


def blank_non_code(text):
    """The text with comments and literals blanked (same length, newlines kept), for reading declarations."""
    return "".join(p if k == "code" else re.sub(r"[^\n]", " ", p) for k, p in split_code(text))


def declaration_head(code, line, name):
    """The declaration's text from its start to the name, a type defined in place (`struct {...} name;`) without
    its braces' contents."""
    lines = code.split("\n")
    at = line - 1
    head = lines[at][: re.search(r"\b%s\b" % re.escape(name), lines[at]).start()]
    depth = head.count("}") - head.count("{")
    # Back over the lines of the declaration, to the line after the last statement's end or a directive.
    while at > 0 and (depth > 0 or not re.search(r"[;{}]\s*$|^\s*#", lines[at - 1])):
        at -= 1
        depth += lines[at].count("}") - lines[at].count("{")
        head = lines[at] + "\n" + head
    while re.search(r"\{[^{}]*\}", head):
        head = re.sub(r"\{[^{}]*\}", " ", head)
    return head


def is_constant(head):
    if re.search(r"\bconstexpr\b", head):
        return True
    after_pointer = head.rsplit("*", 1)[1] if "*" in head else head
    return re.search(r"\bconst\b", after_pointer) is not None


def scheme(name, internal):
    if re.match(r"[gs][A-Z]", name):
        if (name[0] == "s") == internal:
            return "s for one file's state, g for a global, and CamelCase"
        return "%s and CamelCase for %s" % (name[0], "one file's state" if internal else "a global")
    if re.match(r"k[A-Z]", name):
        return "k and CamelCase, not constant"
    if re.match(r"[gs]_", name):
        return name[:2] + " and camelCase"
    if "_" in name:
        return "snake_case"
    return "camelCase or one lowercase word"


def new_name(name, internal):
    bare = re.sub(r"^([gsk](?=[A-Z])|[gs]_)", "", name)
    bare = "".join(word[:1].upper() + word[1:] for word in bare.split("_") if word)
    return ("s" if internal else "g") + bare


def tags(root, kinds, folders):
    """Universal Ctags' findings of the kinds (v variables, m members) in the folders."""
    folders = [f for f in folders if os.path.isdir(os.path.join(root, f))]
    try:
        out = subprocess.run(
            ["ctags", "-R", "--languages=C++", "--langmap=C++:+.h.inc", "--kinds-C++=" + kinds, "--fields=+nKZsE",
             "--output-format=json", "-f", "-"] + folders,
            cwd=root, check=True, capture_output=True, text=True).stdout
    except FileNotFoundError:
        sys.exit("Universal Ctags (ctags) is needed to find the variables: apt-get install universal-ctags")
    return [row for row in map(json.loads, out.splitlines()) if row.get("_type") == "tag"]


def find_state(root):
    """The mutable file-scope variables of railway/, as records with name, path, line and internal."""
    found, code = [], {}
    for row in tags(root, "v", ["railway"]):
        path, name, line = row["path"], row["name"], row["line"]
        if any(v["name"] == name and v["path"] == path for v in found):
            continue  # defined again under another #if branch
        if path not in code:
            with open(os.path.join(root, path), encoding="utf-8") as source:
                code[path] = blank_non_code(source.read())
        if not re.search(r"\b%s\b" % re.escape(name), code[path].split("\n")[line - 1]):
            sys.exit("%s:%d: ctags names %s, which the line does not hold; nothing was renamed" % (path, line, name))
        head = declaration_head(code[path], line, name)
        if is_constant(head):
            continue
        internal = "__anon" in row.get("scope", "") or re.search(r"\bstatic\b", head) is not None
        found.append({"name": name, "path": path, "line": line, "internal": internal})
    return found


def report(title, state):
    counts = collections.Counter(scheme(v["name"], v["internal"]) for v in state)
    print("%s: %d variables in %d scheme%s" % (title, len(state), len(counts), "" if len(counts) == 1 else "s"))
    for form, count in counts.most_common():
        print("  %4d  %s" % (count, form))


def main():
    parser = argparse.ArgumentParser(description="Renames railway/'s file-scope state to one scheme.")
    parser.add_argument("--dry-run", action="store_true", help="print the renames, write nothing")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    args = parser.parse_args()
    root = args.root
    state = find_state(root)
    report("Before", state)

    rewritten = list(sources(root, REWRITTEN))
    headers = [p for p in sources(root, EVERY_TOP) if p.endswith(".h")]
    texts, names = {}, {}

    def read(path):
        if path not in texts:
            with open(os.path.join(root, path), encoding="utf-8") as source:
                texts[path] = source.read()
            names[path] = set(re.findall(r"\w+", "".join(p for k, p in split_code(texts[path]) if k == "code")))
        return texts[path]

    def words(path):
        """The names in the code of the file as it was read (comments and literals left out)."""
        read(path)
        return names[path]

    # Each rename and the files it rewrites: one file's state its file, a global (or a header's) every file.
    renames, refusals, taken = [], [], {}
    for v in state:
        new = new_name(v["name"], v["internal"])
        if new == v["name"]:
            continue
        one_file = v["internal"] and not v["path"].endswith(".h")
        files = [v["path"]] if one_file else rewritten
        holder = next((p for p in (files + headers if one_file else files) if new in words(p)), None)
        if holder:
            refusals.append("%s:%d: %s would become %s, which %s holds already" % (
                v["path"], v["line"], v["name"], new, holder))
        for path in files:
            if taken.setdefault((new, path), v["name"]) != v["name"]:
                refusals.append("%s and %s would both become %s in %s" % (taken[new, path], v["name"], new, path))
        renames.append((v, new, [p for p in files if v["name"] in read(p)]))
    if refusals:
        print("\n".join(refusals))
        sys.exit("Nothing was renamed.")

    # The lines that declare a member of a structure (a member of the same name keeps it).
    members = collections.defaultdict(set)
    for row in tags(root, "m", REWRITTEN) if renames else []:
        members[row["path"], row["name"]].add(row["line"])

    def rewrite(path, v, new):
        use = re.compile(r"(?<!\.)(?<!->)\b%s\b" % re.escape(v["name"]))
        # In a comment a name can also be a file's (ui_services.cpp, world/hud.h), which keeps it.
        in_comment = re.compile(r"(?<![./])(?<!->)\b%s\b(?!\.(cpp|h|inc)\b)" % re.escape(v["name"]))
        in_comments = re.search(r"[A-Z_]", v["name"]) is not None
        keep, pieces, line = members[path, v["name"]], [], 1
        for kind, piece in split_code(texts[path]):
            if kind == "code" or (kind == "comment" and in_comments):
                at, words_of = line, use if kind == "code" else in_comment
                piece = words_of.sub(
                    lambda m: m.group(0) if at + piece.count("\n", 0, m.start()) in keep else new, piece)
            pieces.append(piece)
            line += piece.count("\n")
        return "".join(pieces)

    changed = set()
    for v, new, files in renames:
        print("  %s:%d  %s -> %s" % (v["path"], v["line"], v["name"], new))
        for path in files:
            text = rewrite(path, v, new)
            if text != texts[path]:
                texts[path] = text
                changed.add(path)
    if args.dry_run:
        print("%d variables renamed in %d files (dry run: nothing written)" % (len(renames), len(changed)))
        return
    for path in sorted(changed):
        with open(os.path.join(root, path), "w", encoding="utf-8") as out:
            out.write(texts[path])
    print("%d variables renamed in %d files" % (len(renames), len(changed)))
    print("".join("  %s\n" % p for p in sorted(changed)), end="")
    report("After", find_state(root))


if __name__ == "__main__":
    main()
