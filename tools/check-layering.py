#!/usr/bin/env python3
"""Checks the include layering of the source tree.

A file of a library may include public headers ("Engine/<Library>/X.h") of
its own library and of the libraries below it, and private headers
("<Library>/X.h" below src/, or beside its sources) of its own library only;
a public header includes no private header at all, since whoever includes it
would reach that header too.
Also lists public headers that no other library uses: those belong beside
their sources. Tests may include anything and do not count as users.

Usage: check-layering.py [ROOT] [--expect FILE]
ROOT defaults to the project folder. Exits 1 when it finds anything,
printing one line per finding; with --expect, exits 0 only when the findings
are exactly the lines of FILE (the check's own test on a planted tree).
"""

import os
import re
import sys

# Each library with the libraries it may use. A new library takes its place
# here.
ALLOWED = {
    "Utils": set(),
    "Graphics": {"Utils"},
    "Scene": {"Utils", "Graphics"},
    "Reporting": {"Utils", "Graphics"},
    "Sound": {"Utils"},
    "D3DApplication": {"Utils", "Graphics", "Scene", "Reporting", "Sound"},
    "Frontend": {"Utils", "Graphics", "Reporting"},
    "Screensaver": {"Utils", "Graphics", "Scene", "Reporting", "Sound", "D3DApplication", "Frontend"},
}

# Folders of code and the library each belongs to; tools are programs of the
# build machine and count as users of whatever they include.
CODE_FOLDERS = {
    "src/Utils": "Utils",
    "src/Graphics": "Graphics",
    "src/Scene": "Scene",
    "src/Reporting": "Reporting",
    "src/Sound": "Sound",
    "src/D3DApplication": "D3DApplication",
    "frontend": "Frontend",
    "screensaver": "Screensaver",
}
PRIVATE_ROOTS = {folder.split("/", 1)[1]: lib for folder, lib in CODE_FOLDERS.items() if folder.startswith("src/")}
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".c", ".inl", ".rc", ".rc.in")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def library_of(path):
    """The library a file of the tree belongs to, "tools", "tests" or None."""
    if path.startswith("include/Engine/"):
        parts = path.split("/")
        return parts[2] if len(parts) > 3 else None
    for folder, lib in CODE_FOLDERS.items():
        if path.startswith(folder + "/"):
            return lib
    if path.startswith("tools/"):
        return "tools"
    if path.startswith("tests/"):
        return "tests"
    return None


def source_files(root):
    for base in ("include", "src", "frontend", "screensaver", "tools", "tests"):
        top = os.path.join(root, base)
        for folder, dirs, files in os.walk(top):
            dirs[:] = [d for d in dirs if d not in ("build", "fixture")]
            for name in files:
                if name.endswith(SOURCE_ENDINGS):
                    full = os.path.join(folder, name)
                    yield os.path.relpath(full, root).replace(os.sep, "/")


def target_of(include):
    """(library, public?) of an included name, or None for a name outside the libraries."""
    parts = include.split("/")
    if parts[0] == "Engine":
        if len(parts) >= 3 and parts[1] in ALLOWED:
            return parts[1], True
        return "?", True
    if len(parts) >= 2 and parts[0] in PRIVATE_ROOTS:
        return PRIVATE_ROOTS[parts[0]], False
    return None


def check(root):
    findings = []
    users = {}  # public header -> set of libraries (and "tools") including it
    includes_of = {}
    public_headers = set()
    for path in source_files(root):
        owner = library_of(path)
        if path.startswith("include/Engine/"):
            if owner not in ALLOWED:
                findings.append(f"{path}: public header outside a library folder")
                continue
            public_headers.add(path)
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        names = INCLUDE.findall(text)
        includes_of[path] = names
        for name in names:
            target = target_of(name)
            if target is None:
                continue
            lib, public = target
            if lib == "?":
                findings.append(f'{path}: includes "{name}", which names no library folder')
                continue
            if public:
                users.setdefault(f"include/{name}", set()).add(owner)
            if not public and path.startswith("include/"):
                findings.append(f'{path}: public header includes "{name}", a private header of {lib}')
                continue
            if owner in ("tests", "tools") or owner is None:
                continue
            if not public and lib != owner:
                findings.append(f'{path}: {owner} includes "{name}", a private header of {lib}')
            elif lib != owner and lib not in ALLOWED[owner]:
                findings.append(f'{path}: {owner} includes "{name}" of {lib}, a library above it')
    # A public header included by a public header that another library uses
    # is used by that library too.
    changed = True
    while changed:
        changed = False
        for header in public_headers:
            own = library_of(header)
            if not any(u not in (own, "tests") for u in users.get(header, ())):
                continue
            for name in includes_of.get(header, ()):
                key = f"include/{name}"
                if key in public_headers and library_of(key) == own and "outside" not in users.get(key, ()):
                    users.setdefault(key, set()).add("outside")
                    changed = True
    for header in sorted(public_headers):
        own = library_of(header)
        if not any(u not in (own, "tests") for u in users.get(header, ())):
            findings.append(f"{header}: public, but no other library uses it")
    return findings


def main():
    args = sys.argv[1:]
    expected = None
    if "--expect" in args:
        at = args.index("--expect")
        with open(args[at + 1], encoding="utf-8") as f:
            expected = [line.rstrip("\n") for line in f if line.strip()]
        del args[at : at + 2]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    findings = check(os.path.abspath(root))
    for line in findings:
        print(line)
    print(f"layering: {len(findings)} finding(s)")
    if expected is not None:
        if sorted(findings) != sorted(expected):
            print("layering: expected instead:\n" + "\n".join(expected))
            return 1
        return 0
    return 1 if findings else 0


if __name__ == "__main__":
    sys.exit(main())
