"""Rules of check_layout that read the code itself rather than its folders.

- Only the X11 seams include X11 or xcb headers or vexil_capture's X11 backends (X11_SEAMS).
- A comment that names a source file (foo.cpp, bar/baz.h) names one that exists, so a comment
  never sends a reader to a file that was renamed or split away.
- A product function is at most MAX_FUNCTION_LINES lines long, in a source file or a header, a
  member function defined in its class and a lambda outside any function alike; the longer ones
  still to be split are listed in LONG_FUNCTIONS with their length, and may not grow.
- No new unscoped enum, nor a numbered case in a switch over a kind (scripts/layout_kinds.py).
"""
import os
import re
import subprocess

import layout_kinds

# Folders and files that may speak X11 directly: the two wrappers, and the two capture files that
# choose the X11 backend behind the content and permission seams. Test fixtures and tests may too.
X11_SEAMS = (
    "libs/vexil_capture/x11/",
    "libs/vexil_ui/x11/",
    "libs/vexil_capture/content.cpp",
    "libs/vexil_capture/permissions.cpp",
)
X11_HEADER = re.compile(r'^\s*#\s*include\s+[<"]((?:X11|xcb)/[^>"]+|vexil_capture/x11/[^>"]+)[>"]', re.M)

MAX_FUNCTION_LINES = 100
# Functions over the limit that are still to be split, with their length today: a listed one may
# shrink (then lower or drop its entry) but not grow, and any other long function fails.
LONG_FUNCTIONS = {}

SOURCE_NAME = re.compile(r"(?<![\w./-])((?:[\w-]+/)*[\w-]+\.(?:cpp|h|c|py|cmake))\b")
LINE_COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def tracked_files(root):
    try:
        out = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"],
                             cwd=root, capture_output=True, text=True, check=True).stdout
        return [f for f in out.split("\n") if f]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for folder, dirs, names in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            files += [os.path.relpath(os.path.join(folder, n), root) for n in names]
        return files


def is_test(rel):
    return rel.endswith("_test.cpp") or "/testing/" in rel


def code_files(files):
    return [f for f in files if f.endswith((".h", ".cpp", ".c"))
            and f.split("/")[0] in ("libs", "native", "app")]


def check_x11_includes(root, files, faults):
    for rel in code_files(files):
        if is_test(rel) or rel.startswith(X11_SEAMS):
            continue
        text = open(os.path.join(root, rel), encoding="utf-8").read()
        for target in X11_HEADER.findall(text):
            faults.append(f"{rel}: includes {target} outside the X11 seams")


def system_header(name):
    return any(os.path.exists(os.path.join(base, name))
               for base in ("/usr/include", "/usr/local/include"))


def check_comment_file_names(root, files, faults):
    names = {os.path.basename(f) for f in files}
    for rel in code_files(files):
        text = open(os.path.join(root, rel), encoding="utf-8").read()
        for comment in LINE_COMMENT.finditer(text):
            for name in SOURCE_NAME.findall(comment.group(0)):
                base = os.path.basename(name)
                if "/" in name:
                    known = any(f.endswith("/" + name) or f == name for f in files)
                else:
                    known = base in names
                if known or system_header(name):
                    continue
                line = text.count("\n", 0, comment.start()) + 1
                faults.append(f"{rel}:{line}: a comment names {name}, which is no file of the tree")


# Comments, raw strings, strings and character literals; a quote between two digits is a digit
# separator (1'000'000), not a character literal.
LITERAL_OR_COMMENT = re.compile(
    r"//[^\n]*|/\*.*?\*/|(?<![\w])R\"([^(\s]*)\(.*?\)\1\"|(?<=[0-9a-fA-F])'(?=[0-9a-fA-F])"
    r"|\"(?:\\.|[^\"\\\n])*\"|'(?:\\.|[^'\\\n])*'", re.S)


def blank_out(text):
    """The text with comments, strings and character literals blanked (line breaks kept)."""
    return LITERAL_OR_COMMENT.sub(lambda m: re.sub(r"[^\n]", " ", m.group(0)), text)


CONTROL = {"if", "for", "while", "switch", "catch", "return", "sizeof", "decltype", "alignof"}
# The last item of a constructor's initialiser list, just before the body: ": a_(x)" or ", b_(y)".
INIT_ITEM_END = re.compile(r"(?:(?<!:):(?!:)|,)\s*\w[\w:]*\s*\([^;{}]*\)\s*$")
SIGNATURE_END = re.compile(r"\)\s*(?:const\s*)?(?:noexcept\s*)?(?:override\s*)?(?:final\s*)?"
                           r"(?:->\s*[\w:<>,\s*&]+)?$")


def function_name(text, brace):
    """The name of the function whose body opens at `brace`, or None for any other block."""
    pre = text[max(0, brace - 2000):brace]
    pre = pre[pre.rfind(";") + 1:]  # a signature or an initialiser list holds no ';'
    if re.search(r"\bnamespace\b[\w\s:]*$|\b(class|struct|union|enum)\b[^;{}()]*$", pre):
        return None
    close = None
    if SIGNATURE_END.search(pre) and not INIT_ITEM_END.search(pre):
        close = pre.rstrip().rfind(")")
    else:
        # A constructor's initialiser list: Name(args) : a_(x), b_{y} {
        starts = [m.start() for m in re.finditer(r"\)\s*:(?!:)\s*[\w:]+\s*[({]", pre)
                  if re.fullmatch(r"[^;{}]*(?:\{[^;{}]*\}[^;{}]*)*", pre[m.end():])]
        if not starts:
            return None
        close = starts[0]
    depth = 0
    for k in range(close, -1, -1):
        if pre[k] == ")":
            depth += 1
        elif pre[k] == "(":
            depth -= 1
            if depth == 0:
                m = re.search(r"([~\w:]+)\s*$", pre[:k])
                if not m:
                    return None
                name = m.group(1).split("::")[-1]
                before = pre[:m.start()].rstrip()
                if name in CONTROL or before.endswith(("]", "=", "(", ",")):
                    return None  # a statement, a lambda or a call
                return name
    return None


# A lambda's head just before its body: the introducer (after "=", "(", ",", "{" or "return", so
# not an array's size) and its optional parameters and specifiers.
LAMBDA_HEAD = re.compile(r"(?:^|[=(,{]|\breturn)\s*\[[^\[\];{}]*\]\s*"
                         r"(?:\((?:[^()]|\([^()]*\))*\)\s*)?(?:mutable\s*)?(?:constexpr\s*)?"
                         r"(?:noexcept\s*)?(?:->\s*[\w:<>,\s*&]+)?$")


def lambda_name(text, brace):
    """For a lambda's body opening at `brace`: the variable it initialises, or "a lambda"."""
    pre = text[max(0, brace - 2000):brace]
    pre = pre[pre.rfind(";") + 1:]
    m = LAMBDA_HEAD.search(pre)
    if not m:
        return None
    var = re.search(r"(\w+)\s*$", pre[:m.start()]) if pre[m.start():m.start() + 1] == "=" else None
    return var.group(1) if var else "a lambda"


def long_functions(text, limit):
    """(name, first line, length) of each function body longer than `limit` lines that no other
    function holds: functions, member functions defined in a class, and lambdas outside any
    function (which are functions of their own)."""
    found = []
    stack = []
    for m in re.finditer(r"[{}]", text):
        if m.group() == "{":
            inside = any(name for _, name in stack)
            name = None
            if not inside:
                name = function_name(text, m.start()) or lambda_name(text, m.start())
            stack.append((m.start(), name))
        elif stack:
            start, name = stack.pop()
            if name:
                first = text.count("\n", 0, start) + 1
                length = text.count("\n", 0, m.start()) + 1 - first - 1
                if length > limit:
                    found.append((name, first, length))
    return found


def check_function_lengths(root, files, faults):
    seen = set()
    for rel in code_files(files):
        if is_test(rel):
            continue
        text = blank_out(open(os.path.join(root, rel), encoding="utf-8").read())
        for name, line, length in long_functions(text, MAX_FUNCTION_LINES):
            known = LONG_FUNCTIONS.get((rel, name))
            seen.add((rel, name))
            if known is None:
                faults.append(f"{rel}:{line}: {name} is {length} lines long, over "
                              f"{MAX_FUNCTION_LINES} (split it by step)")
            elif length > known:
                faults.append(f"{rel}:{line}: {name} grew to {length} lines; it is listed at "
                              f"{known} to be split, not to grow")
    for rel, name in sorted(set(LONG_FUNCTIONS) - seen):
        faults.append(f"{rel}: {name} is no longer over {MAX_FUNCTION_LINES} lines; drop it from "
                      "LONG_FUNCTIONS in scripts/layout_code.py")


def check_code(root, faults):
    files = tracked_files(root)
    check_x11_includes(root, files, faults)
    check_comment_file_names(root, files, faults)
    check_function_lengths(root, files, faults)
    layout_kinds.check_kinds(root, code_files(files), faults, is_test, blank_out)
