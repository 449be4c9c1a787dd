#!/usr/bin/env python3
"""Checks that every text the programs hand to translation is in its block
of "resources/Languages.xml".

The front end's texts belong to the block "Screensaver Settings Dialog",
the renderer's to "Screensaver". A text is collected where the source hands
it over: a string literal, or a named constant ("kName" defined in the same
program's files), at a translating call; the rows of the renderer's tables
that it translates row by row (its start-up errors marked translated, the
help's key rows, the tray menu's items); and the captions and control texts
of the front end's dialogs (texts with fewer than two letters, or with a
link, are set by the code).

Usage: check-texts.py [ROOT] [--expect FILE]
ROOT defaults to the project folder. Exits 1 when a text is missing,
printing one line per text; with --expect, exits 0 only when the lines are
exactly those of FILE (the check's own test on a planted tree).
"""

import glob
import os
import re
import sys
import xml.etree.ElementTree as ElementTree

LITERALS = r'((?:"(?:[^"\\]|\\.)*"\s*)+)'
ARGUMENT = r'(' + LITERALS[1:-1] + r'|[A-Za-z_][\w:]*)'

# Each program: its block, its source files, the calls that translate their
# first argument, and the table rows it translates (patterns whose first
# group is the text).
PROGRAMS = [
    {
        "block": "Screensaver Settings Dialog",
        "sources": ["frontend/*.cpp", "frontend/*.h", "src/Frontend/*.cpp", "src/Frontend/*.h"],
        "calls": ["Translate", "TranslateFormat"],
        "rows": [],
        "dialogs": ["frontend/*.rc"],
    },
    {
        "block": "Screensaver",
        "sources": [
            "src/D3DApplication/*.cpp",
            "src/D3DApplication/*.h",
            "include/Engine/D3DApplication/*.h",
            "screensaver/*.cpp",
            "screensaver/*.h",
        ],
        "calls": ["TranslateText", "translate", "ShowTrayBalloon"],
        "rows": [
            # Start-up errors: {code, true, "text"}.
            r'\{\s*[\w:]+,\s*true,\s*' + LITERALS + r'\}',
            # Help key rows: {key, "label", "text"}.
            r'HotKeyRow\s+\w+\s*=\s*\{[^,{}]+,\s*"[^"]*",\s*' + LITERALS + r'\}',
            # Tray menu items: add(flags, id, "text").
            r'\badd\([^;()]*(?:\([^()]*\)[^;()]*)*,\s*' + LITERALS + r'\)',
        ],
        "dialogs": [],
    },
]

CONSTANT = re.compile(r'\b(k\w+)(?:\[\])?\s*=\s*' + LITERALS + r';')
DIALOG_TEXT = re.compile(
    r'^\s*(?:CAPTION|LTEXT|RTEXT|CTEXT|PUSHBUTTON|DEFPUSHBUTTON|GROUPBOX|CHECKBOX|AUTOCHECKBOX|'
    r'RADIOBUTTON|AUTORADIOBUTTON|CONTROL)\s+"((?:[^"\\]|"")*)"', re.MULTILINE)
ESCAPES = {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'", "r": "\r"}


def unquote(literals):
    """The text of adjacent C string literals."""
    text = ""
    for body in re.findall(r'"((?:[^"\\]|\\.)*)"', literals):
        text += re.sub(r'\\(.)', lambda m: ESCAPES.get(m.group(1), m.group(1)), body)
    return text


def without_comments(source):
    source = re.sub(r'/\*.*?\*/', ' ', source, flags=re.DOTALL)
    return re.sub(r'//[^\n]*', ' ', source)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as file:
        return file.read()


def files(root, patterns):
    found = []
    for pattern in patterns:
        found.extend(sorted(glob.glob(os.path.join(root, pattern))))
    return found


def table_blocks(root):
    """Each block's Var tags."""
    with open(os.path.join(root, "resources", "Languages.xml"), encoding="utf-8-sig") as file:
        tree = ElementTree.fromstring(file.read())
    return {
        block.get("Tag"): {var.get("Tag") for var in block.findall("Var")}
        for block in tree.iter("TextBlock")
    }


def program_texts(root, program):
    """(text, where) pairs the program hands to translation."""
    sources = [(path, without_comments(read(path))) for path in files(root, program["sources"])]
    constants = {}
    for _, source in sources:
        for name, literals in CONSTANT.findall(source):
            constants[name] = unquote(literals)
    call = re.compile(r'\b(?:' + "|".join(program["calls"]) + r')\(\s*' + ARGUMENT + r'\s*[,)]')
    rows = [re.compile(pattern) for pattern in program["rows"]]
    texts = []
    for path, source in sources:
        where = os.path.relpath(path, root)
        for argument in call.findall(source):
            if argument.startswith('"'):
                texts.append((unquote(argument), where))
            elif argument.split("::")[-1] in constants:
                texts.append((constants[argument.split("::")[-1]], where))
        for row in rows:
            texts.extend((unquote(literals), where) for literals in row.findall(source))
    for path in files(root, program["dialogs"]):
        where = os.path.relpath(path, root)
        for text in DIALOG_TEXT.findall(read(path)):
            text = text.replace('""', '"')
            if len(re.findall(r'[A-Za-z]', text)) >= 2 and "<a>" not in text:
                texts.append((text, where))
    return texts


def findings(root):
    blocks = table_blocks(root)
    lines = set()
    for program in PROGRAMS:
        tags = blocks.get(program["block"], set())
        for text, where in program_texts(root, program):
            if text not in tags:
                lines.add('%s: "%s" is not in the block "%s"' % (where, text.replace("\n", "\\n"), program["block"]))
    return sorted(lines)


def main(arguments):
    expect = None
    if "--expect" in arguments:
        index = arguments.index("--expect")
        expect = arguments[index + 1]
        del arguments[index:index + 2]
    root = arguments[0] if arguments else os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    lines = findings(root)
    for line in lines:
        print(line)
    if expect is not None:
        with open(expect, encoding="utf-8") as file:
            wanted = [line.rstrip("\n") for line in file if line.strip()]
        if lines != sorted(wanted):
            print("expected:\n" + "\n".join(sorted(wanted)))
            return 1
        return 0
    return 1 if lines else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
