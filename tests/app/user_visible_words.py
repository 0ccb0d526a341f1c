#!/usr/bin/env python3
"""Fails when a text of the program speaks of a Mac, macOS, Mac key glyphs, or
the places and programs of that platform (the menu bar, the Finder, the Dock,
Login Items, Preview, Notes, Xcode...).

Every string literal of the sources of both programs (app/, host/, bridge/,
common/) is read with comments left out; adjacent literals count as one text,
escapes such as \\u2318 are decoded, and literals that are dotted identifiers
(bundle identifiers, object names) are skipped. The desktop entry, the MIME
description and README.md are read line by line. A literal that a store, a
backup or another program relies on stays as it is and is listed in ALLOWED
with its file; an entry that no longer matches anything fails too, so the list
stays exact.

Usage: user_visible_words.py SOURCE_DIR
"""

import pathlib
import re
import sys

# Names of that platform's programs that are also ordinary words ("Notes" is
# a session's field, "Preview" a verb): they count as a program only where
# the text uses them as one, after "switch to", "open in" and the like,
# before "app", or listed beside another such program.
PROGRAM_WORDS = r"(?:Preview|Notes|Pages|Numbers|Mail|Messages|Photos|Reminders|Calendar|Keynote|Xcode|TextEdit|Safari)"
PROGRAM_USE = re.compile(
    r"\b(?:to|in|into|open|opens|opening|with|from|like|using|use|Apple)\s+(?:the\s+)?%(p)s\b"
    r"|\b%(p)s\s+apps?\b"
    r"|\b%(p)s(?:,\s*|,?\s+or\s+|,?\s+and\s+)%(p)s\b" % {"p": PROGRAM_WORDS}
)

FORBIDDEN = [
    ("the word Mac", re.compile(r"\bMac\b")),
    ("the word MAC", re.compile(r"\bMAC\b")),
    ("macOS", re.compile(r"\bmacos\b", re.IGNORECASE)),
    ("System Settings", re.compile(r"System Settings")),
    ("System Preferences", re.compile(r"System Preferences")),
    ("a Mac key glyph", re.compile("[\u2318\u2325\u2303\u21e7]")),
    ("the menu bar", re.compile(r"\b[Mm]enu[ -][Bb]ar\b")),
    ("the Finder", re.compile(r"\bFinder\b")),
    ("the Dock", re.compile(r"\bDock\b")),
    ("the App Store", re.compile(r"\bApp Store\b")),
    ("that platform's Login Items", re.compile(r"\bLogin Items\b")),
    ("a place of that desktop", re.compile(r"\b(?:Launchpad|Spotlight|Mission Control|Control Cent(?:er|re)|Notification Cent(?:er|re)|Keychain|iCloud)\b")),
    ("a program of that platform", re.compile(r"\b(?:Xcode|Keynote|TextEdit|iMessage|FaceTime)\b")),
    ("a program of that platform", PROGRAM_USE),
]

# (file relative to SOURCE_DIR, the whole literal): stored or exchanged values.
ALLOWED = {
    # A system description from elsewhere is still accepted by the sanitiser.
    ("app/diagnostics/SetupDiagnostics.cpp", "macOS "),
    # Names of the built-in table's rows that stored rules and backups carry;
    # the starter list on this desktop does not show these rows.
    ("app/model/BuiltInClassifications.cpp", "Keynote"),
    ("app/model/BuiltInClassifications.cpp", "Xcode"),
}

SOURCE_ROOTS = ["app", "host", "bridge", "common"]
SOURCE_SUFFIXES = {".cpp", ".h", ".hpp", ".cc"}
PROSE_FILES = ["README.md"]
PROSE_GLOBS = ["app/resources/*.desktop", "app/resources/*.xml"]

IDENTIFIER = re.compile(r"^[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+)+$")
PREFIX = re.compile(r"(u8|u|U|L)?(R)?\"")
SUFFIX = re.compile(r"_[A-Za-z]+")
INCLUDE = re.compile(r"#\s*include\b")


def decode_escapes(body):
    def replace(match):
        text = match.group(0)
        if text[1] in "uU":
            return chr(int(text[2:], 16))
        return {"n": "\n", "t": "\t", "\\": "\\", '"': '"', "'": "'"}.get(text[1], text[1:])

    return re.sub(r"\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|.)", replace, body)


def literals(source):
    """The runs of adjacent string literals of a C++ source as (line, text)."""
    found = []
    run, run_line = [], 0
    i, n, line = 0, len(source), 1

    def end_run():
        if run:
            found.append((run_line, "".join(run)))
            run.clear()

    while i < n:
        c = source[i]
        if c.isspace():
            line += c == "\n"
            i += 1
        elif source.startswith("//", i) or INCLUDE.match(source, i):
            end = source.find("\n", i)
            i = n if end < 0 else end
        elif source.startswith("/*", i):
            end = source.find("*/", i + 2)
            end = n if end < 0 else end + 2
            line += source.count("\n", i, end)
            i = end
        elif (prefix := PREFIX.match(source, i)) and not (i > 0 and (source[i - 1].isalnum() or source[i - 1] == "_")):
            if not run:
                run_line = line
            if prefix.group(2):
                opening = source.find("(", prefix.end())
                terminator = ")" + source[prefix.end() : opening] + '"'
                end = source.find(terminator, opening)
                body = source[opening + 1 : end]
                line += body.count("\n")
                i = end + len(terminator)
            else:
                j = prefix.end()
                while j < n and source[j] != '"':
                    j += 2 if source[j] == "\\" else 1
                body = decode_escapes(source[prefix.end() : j])
                i = j + 1
            run.append(body)
            # A user-defined suffix such as _s or _qs belongs to the literal.
            if suffix := SUFFIX.match(source, i):
                i = suffix.end()
        elif c == "'" and not (i > 0 and source[i - 1].isalnum()):
            # A character literal; after a digit the quote separates digits.
            j = i + 1
            while j < n and source[j] != "'":
                j += 2 if source[j] == "\\" else 1
            end_run()
            i = j + 1
        else:
            end_run()
            i += 1
    end_run()
    return found


def problems(text):
    return [name for name, pattern in FORBIDDEN if pattern.search(text)]


def self_check():
    sample = "\n".join(
        [
            '#include "app/Mac.h"',
            "// A comment may say Mac, macOS and \u2318.",
            "/* So may a block: System Settings */",
            'auto a = QStringLiteral("On this Mac");',
            'auto b = u"No extra " "macOS permission"_s;',
            'auto c = QStringLiteral("\\u2318S");',
            "auto d = QStringLiteral(\"com.example.Mac\");",
            'auto e = R"(Open System Settings)";',
            "char f = '\"'; auto g = QStringLiteral(\"Ctrl+Shift+S on this computer\");",
            'auto h = "MAC UNAVAILABLE";',
            'auto i = u8"Mac\\"s keys";',
            "auto j = OnThisMac;",
            'auto k = u"Start hidden in the menu bar"_s;',
            'auto l = QStringLiteral("menuBar");',
            'auto m = u"Switch to Notes, Preview, or another app"_s;',
            'auto n = u"Edit Subject, Goal, and Notes"_s;',
            'auto o = u"Restore Preview"_s; auto p = u"Notes"_s;',
            'auto q = u"Show in Finder"_s; auto r = u"Open it in Preview"_s;',
            'auto s = u"Keep it in the Dock"_s; auto t = u"Get it from the App Store"_s;',
        ]
    )
    found = [(line, text) for line, text in literals(sample) if problems(text) and not IDENTIFIER.match(text)]
    expected = [
        (4, "On this Mac"),
        (5, "No extra macOS permission"),
        (6, "\u2318S"),
        (8, "Open System Settings"),
        (10, "MAC UNAVAILABLE"),
        (11, 'Mac"s keys'),
        (13, "Start hidden in the menu bar"),
        (15, "Switch to Notes, Preview, or another app"),
        (18, "Show in Finder"),
        (18, "Open it in Preview"),
        (19, "Keep it in the Dock"),
        (19, "Get it from the App Store"),
    ]
    if found != expected:
        sys.exit("the literal reader is wrong: found %r, expected %r" % (found, expected))


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    self_check()
    root = pathlib.Path(sys.argv[1])
    failures, used = [], set()
    files = []
    for top in SOURCE_ROOTS:
        files += sorted(p for p in (root / top).rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file())
    if len(files) < 100:
        sys.exit("only %d source files under %s: is it the source folder?" % (len(files), root))
    for path in files:
        relative = path.relative_to(root).as_posix()
        for line, text in literals(path.read_text(encoding="utf-8")):
            found = problems(text)
            if not found or IDENTIFIER.match(text):
                continue
            if (relative, text) in ALLOWED:
                used.add((relative, text))
                continue
            failures.append("%s:%d: %r speaks of %s" % (relative, line, text, ", ".join(found)))
    prose = [root / name for name in PROSE_FILES]
    for pattern in PROSE_GLOBS:
        prose += sorted(root.glob(pattern))
    for path in prose:
        relative = path.relative_to(root).as_posix()
        for number, text in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            found = problems(text)
            if found:
                failures.append("%s:%d: %r speaks of %s" % (relative, number, text.strip(), ", ".join(found)))
    for relative, text in sorted(ALLOWED - used):
        failures.append("%s: the allowed literal %r is no longer there; remove it from ALLOWED" % (relative, text))
    if failures:
        print(
            "Texts a person reads speak of this computer and its keys (Ctrl, Alt, Shift, Super), of the tray or"
            " panel, the file manager and the desktop's settings, and of programs a Linux user has:"
        )
        print("\n".join(failures))
        sys.exit(1)
    print("%d source files and %d other files read; no text speaks of a Mac, its places or its programs" % (len(files), len(prose)))


if __name__ == "__main__":
    main()
