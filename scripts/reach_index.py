"""The call index of check_reach: which functions of the product headers product code reaches.

Each product source file is read with libclang (python3-clang-14), which resolves every call,
address and function passed on to the declaration it names. A file's record (the functions the
product headers declare, what it reaches, the names a template leaves open, the overrides) is
cached beside the digests of the tree's files it read, and read again only when one changed.
"""
import ctypes
import hashlib
import json
import multiprocessing
import os
import re
import subprocess
import sys
import tempfile
import time

try:
    import clang.cindex as ci
except ImportError:  # the bindings are installed for Debian's own Python
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import clang.cindex as ci
    except ImportError:
        raise SystemExit("reach: libclang's Python bindings not found (package python3-clang-14, "
                         "scripts/setup)")

PRODUCT_DIRS = ("libs", "native", "app")
TEST_DIRS = ("bench", "fuzz")
# Bump when the cached record changes shape or the reading of it does.
RECORD_FORMAT = 6
SNAKE = re.compile(r"[a-z][a-z0-9_]*$")
# Packages whose headers product files include (pkg-config names); their folders are searched.
PACKAGES = ["Qt6Widgets", "Qt6Svg", "Qt6DBus", "Qt6Network", "libpng", "freetype2", "harfbuzz",
            "zxing", "lept", "tesseract", "atspi-2", "icu-uc", "xcb", "libavformat"]
# Macros the build defines for single files (the version, the programs' paths): any text will do.
DEFINES = ["VEXIL_APP_VERSION=\"0\"", "VEXIL_GIT_SHA=\"0\"", "VEXIL_BUILD=0",
           "VEXIL_UPDATE_BASE=\"\"", "VEXIL_UPDATE_PUBLIC_KEY=\"\"", "VEXIL_GLIMMET_EXE=\"\"",
           "VEXIL_GLIMMET_AGENT_EXE=\"\""]
FUNCTIONS = {ci.CursorKind.FUNCTION_DECL, ci.CursorKind.CXX_METHOD,
             ci.CursorKind.FUNCTION_TEMPLATE}
BODIES = FUNCTIONS | {ci.CursorKind.CONSTRUCTOR, ci.CursorKind.DESTRUCTOR,
                      ci.CursorKind.CONVERSION_FUNCTION, ci.CursorKind.LAMBDA_EXPR}
REFERENCES = {ci.CursorKind.DECL_REF_EXPR, ci.CursorKind.MEMBER_REF_EXPR}
# Qt calls these by the name a string gives: SLOT(name(...)), SIGNAL(name(...)).
NAMED_BY_STRING = re.compile(r"\b(?:SLOT|SIGNAL)\(\s*([a-z]\w*)\s*\(")


def is_test(root, path):
    rel = os.path.relpath(path, root)
    return (rel.endswith("_test.cpp") or "/testing/" in rel or rel.startswith("testing/")
            or rel.split("/")[0] in TEST_DIRS)


def all_sources(root):
    for top in PRODUCT_DIRS + TEST_DIRS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith((".h", ".cpp")):
                    yield os.path.join(folder, name)


def product_sources(root):
    return [os.path.relpath(p, root) for p in all_sources(root) if not is_test(root, p)]


def precompiled_headers(root):
    """{library folder: the headers its build precompiles}: each of its files is read with them
    first, as the compiler reads it (a file may lean on them for a Qt class)."""
    out = {}
    for lib in sorted(os.listdir(os.path.join(root, "libs"))):
        cmake = os.path.join(root, "libs", lib, "CMakeLists.txt")
        if not os.path.isfile(cmake):
            continue
        text = open(cmake, encoding="utf-8").read()
        used = re.search(r"vexil_library\(\s*" + lib + r"\b[^)]*?\bPCH\s+\$\{(\w+)\}", text)
        listed = used and re.search(r"set\(\s*" + used.group(1) + r"\s([^)]*)\)", text)
        if listed:
            out["libs/" + lib + "/"] = re.findall(r"<([^>]+)>", listed.group(1))
    return out


def compile_flags(root):
    out = subprocess.run(["pkg-config", "--cflags-only-I"] + PACKAGES, capture_output=True,
                         text=True)
    if out.returncode != 0:
        raise SystemExit("reach: pkg-config cannot find the packages of the product headers:\n"
                         + out.stderr)
    system = [f.replace("-I", "-isystem", 1) for f in out.stdout.split()]
    return (["-x", "c++", "-std=c++20", "-fPIC", "-I" + os.path.join(root, "libs"), "-I" + root]
            + ["-D" + d for d in DEFINES] + system)


def digest(data):
    return hashlib.sha1(data).hexdigest()


_digests = {}


def file_digest(path):
    if path not in _digests:
        try:
            with open(path, "rb") as fh:
                _digests[path] = digest(fh.read())
        except OSError:
            _digests[path] = None
    return _digests[path]


def last_word(cursor):
    words = [t.spelling for t in cursor.get_tokens() if t.kind == ci.TokenKind.IDENTIFIER]
    return words[-1] if words else ""


class Reader:
    """Reads one file of the tree into its record (one per worker process)."""

    def __init__(self, root, flags):
        self.root = root
        self.flags = flags
        self.precompiled = precompiled_headers(root)
        self.fields = {}
        self.index = ci.Index.create()
        lib = ci.conf.lib
        lib.clang_getOverriddenCursors.argtypes = [
            ci.Cursor, ctypes.POINTER(ctypes.POINTER(ci.Cursor)), ctypes.POINTER(ctypes.c_uint)]
        lib.clang_getOverriddenCursors.restype = None
        lib.clang_disposeOverriddenCursors.argtypes = [ctypes.POINTER(ci.Cursor)]
        lib.clang_disposeOverriddenCursors.restype = None

    def tree_file(self, cursor):
        """The cursor's file relative to the tree, or None outside it."""
        where = cursor.location.file
        if where is None:
            return None
        path = os.path.realpath(where.name)
        return os.path.relpath(path, self.root) if path.startswith(self.root + os.sep) else None

    def is_product_header(self, rel):
        return (rel is not None and rel.endswith(".h") and rel.split("/")[0] in PRODUCT_DIRS
                and not is_test(self.root, os.path.join(self.root, rel)))

    def flags_for(self, rel):
        lib = next((lib for lib in self.precompiled if rel.startswith(lib)), None)
        if lib is None:
            return self.flags
        if lib in _compiled:
            return self.flags + ["-include-pch", _compiled[lib]]
        return self.flags + [flag for header in self.precompiled[lib] for flag in ("-include", header)]

    @staticmethod
    def usr(cursor):
        # A call of a template's instance names the template.
        while True:
            pattern = ci.conf.lib.clang_getSpecializedCursorTemplate(cursor)
            if pattern is None or pattern == cursor:
                return cursor.get_usr()
            cursor = pattern

    def overridden(self, cursor):
        found = ctypes.POINTER(ci.Cursor)()
        count = ctypes.c_uint(0)
        ci.conf.lib.clang_getOverriddenCursors(cursor, ctypes.byref(found), ctypes.byref(count))
        bases = [found[i] for i in range(count.value)]
        out = [(self.usr(base), self.tree_file(base) is not None) for base in bases]
        if count.value:
            ci.conf.lib.clang_disposeOverriddenCursors(found)
        return out

    def note_function(self, cursor, record):
        rel = self.tree_file(cursor)
        key = self.usr(cursor)
        if cursor.kind == ci.CursorKind.CXX_METHOD and cursor.is_virtual_method():
            for base, in_tree in self.overridden(cursor):
                record["overrides"].append([key, base, in_tree])
        if not self.is_product_header(rel) or not SNAKE.match(cursor.spelling):
            return
        # What a macro declares (tr and qt_static_metacall from Q_OBJECT) is not ours to call.
        if cursor.spelling not in {t.spelling for t in cursor.get_tokens()}:
            return
        parent = cursor.semantic_parent
        at_top = parent is None or parent.kind == ci.CursorKind.TRANSLATION_UNIT
        owner = "" if at_top else parent.spelling
        record["declarations"].setdefault(key, [cursor.spelling, owner, rel, cursor.location.line])

    def receiver_may_be_ours(self, member, template):
        """Whether an open member's object may be of a type of the tree: one a template leaves
        open may, a library's own (a std::vector<T>) may not. `template` is the class template
        the expression sits in, whose own fields name their types."""
        base = next(iter(member.get_children()), None)
        if base is None:  # this->name() inside a class template
            return True
        of_type = base.type
        if of_type.kind == ci.TypeKind.DEPENDENT and base.referenced is not None:
            of_type = base.referenced.type  # a field or variable: the type it is declared with
        elif (of_type.kind == ci.TypeKind.DEPENDENT and base.kind == ci.CursorKind.MEMBER_REF_EXPR
              and template is not None):
            # A field of the template's own (s_->queue): the type of a field of that name.
            of_type = self.field_type(template, base.spelling or last_word(base)) or of_type
        if of_type.kind in (ci.TypeKind.POINTER, ci.TypeKind.LVALUEREFERENCE,
                            ci.TypeKind.RVALUEREFERENCE):
            of_type = of_type.get_pointee()
        declaration = of_type.get_declaration()
        return (declaration.kind == ci.CursorKind.NO_DECL_FOUND
                or self.tree_file(declaration) is not None)

    def field_type(self, template, name):
        """The type of a field `name` of the class template or a class nested in it, when only
        one type goes by that name."""
        key = (template.hash, name)
        if key not in self.fields:
            types = {c.type.spelling: c.type for c in template.walk_preorder()
                     if c.kind == ci.CursorKind.FIELD_DECL and c.spelling == name}
            self.fields[key] = next(iter(types.values())) if len(types) == 1 else None
        return self.fields[key]

    def walk(self, tu, record, with_uses):
        reached, open_names = set(), set()
        stack = [(c, None, None, None) for c in tu.cursor.get_children() if self.tree_file(c)]
        while stack:
            cursor, body, parent_kind, template = stack.pop()
            try:
                kind = cursor.kind
            except ValueError:  # a kind newer than the bindings: only its children are read
                kind = None
            if kind == ci.CursorKind.CLASS_TEMPLATE and template is None:
                template = cursor
            if kind in FUNCTIONS:
                self.note_function(cursor, record)
            if kind in BODIES and cursor.is_definition() and kind != ci.CursorKind.LAMBDA_EXPR:
                body = self.usr(cursor)
            if with_uses and parent_kind != ci.CursorKind.USING_DECLARATION:
                if kind in REFERENCES:
                    target = cursor.referenced
                    if target is not None and target.kind in FUNCTIONS and self.tree_file(target):
                        key = self.usr(target)
                        if key != body:
                            reached.add(key)
                    elif target is None and (kind == ci.CursorKind.DECL_REF_EXPR
                                             or self.receiver_may_be_ours(cursor, template)):
                        # A name a template leaves open (Codec<T>::read, t.clear()): libclang
                        # may give no spelling, the name is the expression's last word.
                        name = cursor.spelling or last_word(cursor)
                        if name:
                            open_names.add(name)
                elif kind == ci.CursorKind.OVERLOADED_DECL_REF:
                    # A call a template resolves only when instantiated: each candidate counts,
                    # and so does any function of the name the argument types may bring in.
                    if cursor.spelling:
                        open_names.add(cursor.spelling)
                    for i in range(ci.conf.lib.clang_getNumOverloadedDecls(cursor)):
                        target = ci.conf.lib.clang_getOverloadedDecl(cursor, i)
                        if (target is not None and target.kind in FUNCTIONS
                                and self.tree_file(target)):
                            reached.add(self.usr(target))
                elif kind == ci.CursorKind.CALL_EXPR and cursor.referenced is None:
                    callee = next(iter(cursor.get_children()), None)
                    member = callee is not None and callee.kind == ci.CursorKind.MEMBER_REF_EXPR
                    if cursor.spelling and not member:  # a member call is read at its callee
                        open_names.add(cursor.spelling)
            for child in cursor.get_children():
                stack.append((child, body, kind, template))
        record["reached"] = sorted(reached)
        record["open_names"] = sorted(open_names)

    def read(self, rel, with_uses=True):
        record = {"declarations": {}, "overrides": [], "reached": [], "open_names": [],
                  "errors": [], "depends": {}}
        path = os.path.join(self.root, rel)
        tu = self.index.parse(path, self.flags_for(rel))
        self.walk(tu, record, with_uses)
        for d in tu.diagnostics:
            where = d.location.file.name if d.location.file else path
            if d.severity >= ci.Diagnostic.Fatal:
                # A header not found: the rest of the file went unread.
                record["errors"].append(f"{os.path.relpath(where, self.root)}:{d.location.line}: "
                                        f"{d.spelling}")
            elif d.severity >= ci.Diagnostic.Error and d.location.file:
                # What libclang reads differently from the compiler (a paren-initialised
                # aggregate, say, before Clang 16): the calls of that line count by name.
                with open(where, encoding="utf-8", errors="replace") as fh:
                    lines = fh.read().split("\n")
                if d.location.line <= len(lines):
                    record["open_names"] = sorted(set(record["open_names"]) | set(
                        re.findall(r"([a-z]\w*)\s*\(", lines[d.location.line - 1])))
        depends = {rel}
        for inclusion in tu.get_includes():
            target = os.path.realpath(inclusion.include.name)
            if target.startswith(self.root + os.sep):
                depends.add(os.path.relpath(target, self.root))
        record["depends"] = {d: file_digest(os.path.join(self.root, d)) for d in sorted(depends)}
        with open(path, encoding="utf-8") as fh:
            record["named_by_string"] = sorted(set(NAMED_BY_STRING.findall(fh.read())))
        return record


class Cache:
    """Records by file: one per version of a file, kept while runs read it (a record no run read
    for KEEP_DAYS goes, and so does the folder of another record format)."""
    KEEP_DAYS = 14

    def __init__(self, root, flags):
        base = os.environ.get("XDG_CACHE_HOME") or os.path.join(os.path.expanduser("~"), ".cache")
        self.folder = os.path.join(base, "glimmet", "reach", f"v{RECORD_FORMAT}")
        self.root = root
        # Records name files relative to the tree, so a copy of the tree reads the same cache.
        self.salt = json.dumps([RECORD_FORMAT, [f.replace(root, "<tree>") for f in flags],
                                precompiled_headers(root)]).encode()
        os.makedirs(self.folder, exist_ok=True)

    def path(self, rel, with_uses):
        with open(os.path.join(self.root, rel), "rb") as fh:
            key = digest(self.salt + rel.encode() + bytes([with_uses]) + fh.read())
        return os.path.join(self.folder, key + ".json")

    def load(self, rel, with_uses):
        path = self.path(rel, with_uses)
        try:
            with open(path, encoding="utf-8") as fh:
                record = json.load(fh)
        except (OSError, ValueError):
            return None
        for dep, sha in record["depends"].items():
            if file_digest(os.path.join(self.root, dep)) != sha:
                return None
        os.utime(path)
        return record

    def prune(self):
        # Another branch may use another format at the same time: its folder goes only once
        # nothing in it was read for as long.
        old = time.time() - self.KEEP_DAYS * 86400
        for folder, _, names in os.walk(os.path.dirname(self.folder), topdown=False):
            for name in names:
                path = os.path.join(folder, name)
                try:
                    if os.path.getmtime(path) < old:
                        os.remove(path)
                except OSError:
                    pass  # gone already: another run pruned it
            if folder != self.folder and not os.listdir(folder):
                try:
                    os.rmdir(folder)
                except OSError:
                    pass  # a run began to write into it

    def store(self, rel, with_uses, record):
        path = self.path(rel, with_uses)
        part = f"{path}.{os.getpid()}.tmp"  # runs at the same time write their own
        with open(part, "w", encoding="utf-8") as fh:
            json.dump(record, fh)
        os.replace(part, path)


_reader = None


def _read_in_worker(job):
    global _reader
    root, flags, rel, with_uses = job
    if _reader is None:
        _reader = Reader(root, flags)
    record = _reader.read(rel, with_uses)
    Cache(root, flags).store(rel, with_uses, record)
    return rel, record


class Declaration:
    def __init__(self, name, owner, where, line):
        self.name = name
        self.key = f"{owner}::{name}" if owner else name
        self.where = f"{where}:{line}"


class Index:
    def __init__(self):
        self.declarations = {}
        self.reached = set()
        self.open_names = set()
        self.overrides = []
        self.errors = []

    def add(self, record, with_uses):
        for usr, (name, owner, where, line) in record["declarations"].items():
            self.declarations.setdefault(usr, Declaration(name, owner, where, line))
        self.overrides += record["overrides"]
        self.errors += record["errors"]
        if with_uses:
            self.reached.update(record["reached"])
            self.open_names.update(record["open_names"])
            self.open_names.update(record["named_by_string"])

    def unreached(self):
        """The declarations nothing in product code reaches, by file and line."""
        family = {}

        def head(usr):
            while family.get(usr, usr) != usr:
                usr = family[usr]
            return usr

        library_bases = set()
        for usr, base, base_in_tree in self.overrides:
            family[head(usr)] = head(base)
            if not base_in_tree:
                library_bases.add(base)
        reached_families = {head(u) for u in self.reached | library_bases}
        out = [d for usr, d in self.declarations.items()
               if usr not in self.reached and d.name not in self.open_names
               and head(usr) not in reached_families]
        return sorted(out, key=lambda d: (d.where, d.key))


def jobs():
    return int(os.environ.get("VEXIL_REACH_JOBS") or os.cpu_count() or 1)


def read_all(root, flags, cache, files, with_uses, index):
    """Adds each file's record to `index`, reading those the cache does not hold."""
    todo = []
    seen = set()
    for rel in files:
        record = cache.load(rel, with_uses)
        if record is None:
            todo.append((root, flags, rel, with_uses))
        else:
            index.add(record, with_uses)
            seen.update(record["depends"])
    if todo:
        with multiprocessing.Pool(min(jobs(), len(todo))) as pool:
            for _, record in pool.imap_unordered(_read_in_worker, todo):
                index.add(record, with_uses)
                seen.update(record["depends"])
    return seen


# {library folder: its precompiled headers compiled once for this run}, which the workers read
# every file of the library with: reading the Qt headers again for each file was most of the time.
_compiled = {}


def compile_headers(root, flags, folder):
    """Compiles each library's precompiled headers into `folder` (with the Clang of libclang);
    a library whose compile fails keeps reading them as text."""
    for lib, headers in precompiled_headers(root).items():
        name = lib.strip("/").replace("/", "_")
        header = os.path.join(folder, name + ".h")
        with open(header, "w", encoding="utf-8") as fh:
            fh.write("".join(f"#include <{h}>\n" for h in headers))
        out = header + ".pch"
        flags_h = [f if f != "c++" else "c++-header" for f in flags]
        made = subprocess.run(["clang++-14"] + flags_h + [header, "-o", out], capture_output=True)
        if made.returncode == 0:
            _compiled[lib] = out


def build(root):
    root = os.path.realpath(root)
    flags = compile_flags(root)
    with tempfile.TemporaryDirectory(prefix="vexil-reach-") as folder:
        compile_headers(root, flags, folder)
        return build_with(root, flags)


def build_with(root, flags):
    cache = Cache(root, flags)
    index = Index()
    sources = product_sources(root)
    seen = read_all(root, flags, cache, [f for f in sources if f.endswith(".cpp")], True, index)
    # A header no product file includes: its functions are declared, and reached by nothing.
    alone = [f for f in sources if f.endswith(".h") and f not in seen]
    read_all(root, flags, cache, alone, False, index)
    cache.prune()
    return index
