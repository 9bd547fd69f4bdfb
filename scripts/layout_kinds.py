"""Rules of check_layout about kinds: a kind, mode, tab, slot or edge is an enum class, and a
switch over one names its cases.

- No product file declares an unscoped enum (`enum Name` rather than `enum class Name`): its
  names leak into the enclosing scope and its values turn into numbers silently.
- No switch over a kind (a name in its subject is, or ends in, a word of KIND_WORDS) has a
  numbered case (`case 3:`): the number says nothing, and a new kind shifts the old ones. A switch
  over a number from outside (a key code, a code point, a percentage) may count.

Those the tree has today are listed in scripts/kinds_baseline.txt ("<file> enum <Name>" or
"<file> case on <subject>") while they are replaced; any other fails, and so does an entry that
no longer matches anything, so the list only shrinks.
"""
import os
import re

BASELINE = os.path.join("scripts", "kinds_baseline.txt")
UNSCOPED_ENUM = re.compile(r"(?<!\busing\s)(?<!\w)enum\s+(?!class\b|struct\b)(\w*)\s*"
                           r"(?::\s*[\w:\s]+?)?\s*\{\s*(\w*)")
SWITCH = re.compile(r"\bswitch\s*\(")
NUMBERED_CASE = re.compile(r"\bcase\s+[-+]?(?:0[xX][0-9a-fA-F']+|\d[\d']*)[uUlL]*\s*"
                           r"(?::(?!:)|\.\.\.)")
KIND_WORDS = {"kind", "kinds", "mode", "style", "tool", "tab", "slot", "type", "action", "head",
              "shape", "edge", "index", "page", "side", "corner", "choice", "role", "step",
              "phase", "easing", "preset", "field", "zone", "drag", "which", "tier", "variant",
              "anchor", "effect", "section", "item", "option", "axis", "handle", "turn", "slider",
              "group", "lane", "cap", "join"}


def closing(text, start, open_char, close_char):
    """The index of the bracket that closes the one at `start` (the text's end when none)."""
    depth = 0
    for k in range(start, len(text)):
        if text[k] == open_char:
            depth += 1
        elif text[k] == close_char:
            depth -= 1
            if depth == 0:
                return k
    return len(text)


def is_kind(subject):
    words = {w for name in re.findall(r"[A-Za-z_]\w*", subject) for w in name.lower().split("_")}
    return bool(words & KIND_WORDS)


def kinds_in(text):
    """The baseline entries (without the file) of a blanked text: its unscoped enums, and the
    subjects of its switches over a kind that have a numbered case."""
    found = []
    for m in UNSCOPED_ENUM.finditer(text):
        found.append((text.count("\n", 0, m.start()) + 1,
                      "enum " + (m.group(1) or f"{{{m.group(2)}, ...}}")))
    switches = []
    for m in SWITCH.finditer(text):
        close = closing(text, m.end() - 1, "(", ")")
        body = text.find("{", close)
        if body >= 0:
            subject = " ".join(text[m.end():close].split())
            switches.append((body, closing(text, body, "{", "}"), subject))
    for m in NUMBERED_CASE.finditer(text):
        around = [s for s in switches if s[0] < m.start() < s[1]]
        if around and is_kind(max(around)[2]):
            found.append((text.count("\n", 0, m.start()) + 1, "case on " + max(around)[2]))
    return found


def read_baseline(root):
    path = os.path.join(root, BASELINE)
    entries = set()
    if os.path.exists(path):
        for line in open(path, encoding="utf-8"):
            line = line.strip()
            if line and not line.startswith("#"):
                entries.add(line)
    return entries


def check_kinds(root, files, faults, is_test, blank_out):
    baseline = read_baseline(root)
    seen = set()
    for rel in files:
        if is_test(rel):
            continue
        text = blank_out(open(os.path.join(root, rel), encoding="utf-8").read())
        for line, what in kinds_in(text):
            entry = f"{rel} {what}"
            if entry in baseline:
                seen.add(entry)
            elif what.startswith("enum"):
                faults.append(f"{rel}:{line}: {what} is an unscoped enum: make it an enum class")
            else:
                faults.append(f"{rel}:{line}: a numbered case in a switch {what[len('case '):]}: "
                              "name the kind's values with an enum class")
    for entry in sorted(baseline - seen):
        faults.append(f"{BASELINE}: '{entry}' is gone from the tree: drop it from the list")
