#!/usr/bin/env python3
"""Groups source files for unity builds (several files compiled as one translation unit).

A test file costs about two CPU seconds before its first test (the test framework's templates,
its precompiled header), a library file about as much for the standard library's templates it
instantiates. Compiled together, a group pays that once.

A unity file includes every member's includes first, so each header is read before any member's
own code, then the members. Files share one only where that cannot change what any of them means:
  - no name a file declares at namespace scope (its helpers, fixtures, constants) occurs in
    another file of the group; no function a project header declares that only another file
    includes is named in it, and no such header declares what the file or its headers declare
    (so no redefinition, and no call silently finding another overload);
  - using-directives nest: a file follows only files whose directives it has too, and has its
    own before its first declaration (a directive stays in force for the files after it);
  - no operator, printer or range function declared at namespace scope (called without its name
    being written), no preprocessor conditionals, definitions or pragmas, and every project
    header it includes has an include guard.
With --library the files are a library's: a definition of a member or of a name qualified by its
namespace (Class::Member) declares nothing new, as its header already says what it is.
Files that fit nowhere are compiled alone. See main() for the arguments.
"""

import os
import re
import sys

IDENT = re.compile(r"[A-Za-z_]\w*")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
ANY_INCLUDE = re.compile(r'^\s*#\s*include\s*([<"][^>"]+[>"])', re.M)
CONDITIONAL = re.compile(r"^\s*#\s*(if|ifdef|ifndef|define|undef|pragma)\b", re.M)
TEST_MACROS = {
    "TEST", "TEST_F", "TEST_P", "TYPED_TEST", "TYPED_TEST_P", "TYPED_TEST_SUITE",
    "TYPED_TEST_SUITE_P", "REGISTER_TYPED_TEST_SUITE_P", "INSTANTIATE_TEST_SUITE_P",
    "INSTANTIATE_TYPED_TEST_SUITE_P", "GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST",
    "static_assert",
}
# Names called without being written at the call: printers of the test framework, range-for.
HIDDEN_CALLS = {"PrintTo", "begin", "end", "swap"}
# Set by --library: qualified definitions belong to declarations made elsewhere.
LIBRARY = False


LEXEMES = re.compile(
    r'(?P<raw>(?<!\w)R"(?P<delim>[^()\\\s]{0,16})\((?s:.*?)\)(?P=delim)")'
    r'|(?P<string>"(?:\\.|[^"\\\n])*")|(?P<char>\'(?:\\.|[^\'\\\n])*\')'
    r"|(?P<comment>//[^\n]*|/\*(?s:.*?)\*/)|(?P<directive>^[ \t]*#(?:\\\n|[^\n])*)", re.M)


def strip_code(text):
    """The text without comments, string and character literals and preprocessor lines."""
    def replace(m):
        lines = "\n" * m.group(0).count("\n")
        if m.group("raw") or m.group("string"):
            return '""' + lines
        if m.group("char"):
            return "0"
        return lines
    return LEXEMES.sub(replace, text)


def matching(text, i, open_c, close_c):
    """Index just past the bracket that closes the one at i."""
    depth = 0
    n = len(text)
    while i < n:
        if text[i] == open_c:
            depth += 1
        elif text[i] == close_c:
            depth -= 1
            if depth == 0:
                return i + 1
        i += 1
    return n


def drop_template_heads(head):
    while True:
        m = re.search(r"\btemplate\s*<", head)
        if not m:
            return head
        j = matching(head, m.end() - 1, "<", ">")
        head = head[:m.start()] + " " + head[j:]


def top_level_index(head, chars):
    depth = 0
    for i, c in enumerate(head):
        if depth == 0 and c in chars:
            return i
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
    return -1


def declared_names(head, body, facts):
    """Records what the declaration `head` (up to its body or ';') puts into namespace scope."""
    head = re.sub(r"\[\[.*?\]\]", " ", head)
    head = drop_template_heads(head).strip()
    if not head:
        return
    words = IDENT.findall(head)
    if not words or words[0] in TEST_MACROS:
        return
    if "operator" in words or HIDDEN_CALLS & set(words):
        facts["operator"] = True
    m = re.match(r"using\s+namespace\s+([\w:]+)", head)
    if m:
        if facts["declared"]:
            facts["late_directive"] = True
        facts["directives"].add(m.group(1))
        return
    m = re.match(r"(?:using|namespace)\s+(\w+)\s*=", head)
    if m:
        facts["declared"].add(m.group(1))
        return
    m = re.match(r"using\s+([\w:]+)", head)
    if m:
        facts["declared"].add(m.group(1).split("::")[-1])
        return
    m = re.match(r"enum\b(\s+(?:class|struct)\b)?\s*(\w*)", head)
    if m:
        if m.group(2):
            facts["declared"].add(m.group(2))
        if not m.group(1) and body:
            # Unscoped enumerators belong to the enclosing scope.
            facts["declared"].update(re.findall(r"(?:^|,)\s*([A-Za-z_]\w*)", body))
        return
    if re.match(r"(struct|class|union)\s+\w+\s*::", head):
        return  # a nested class defined outside its class
    m = re.match(r"(?:typedef\b.*?|.*?\b(?:struct|class|union)\s+)(\w+)", head)
    if m and re.match(r"(typedef|struct|class|union)\b", head):
        if head.startswith("typedef"):
            facts["declared"].add(words[-1])
        elif body is None and re.match(r"(struct|class|union)\b", head):
            facts["forward"].add(m.group(1))  # the same class may be declared anywhere
        else:
            facts["declared"].add(m.group(1))
        return
    eq = top_level_index(head, "=")
    paren = top_level_index(head, "(")
    if paren >= 0 and (eq < 0 or paren < eq):
        before = IDENT.findall(head[:paren])
        # A qualified definition (Fixture::Member) declares both parts.
        qualified = re.search(r"([\w:]+)\s*$", head[:paren])
        names = [p for p in qualified.group(1).split("::") if p] if qualified else before[-1:]
        if LIBRARY and qualified and "::" in qualified.group(1):
            return
        facts["declared"].update(names)
        facts["functions"].update(names[-1:])
        return
    # Variables: one or more declarators separated by commas.
    depth = 0
    piece = ""
    pieces = []
    for c in head:
        if c in "(<[{":
            depth += 1
        elif c in ")>]}":
            depth -= 1
        if c == "," and depth == 0:
            pieces.append(piece)
            piece = ""
        else:
            piece += c
    pieces.append(piece)
    for p in pieces:
        cut = top_level_index(p, "=[{")
        names = IDENT.findall(p if cut < 0 else p[:cut])
        if names:
            facts["declared"].add(names[-1])


def analyse(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = strip_code(text)
    # Declarations a function-like macro of the file writes, as in NAME(Declared);
    macro_made = set()
    for name in re.findall(r"^\s*#\s*define\s+(\w+)\(", text, re.M):
        macro_made.update(re.findall(r"\b%s\s*\(\s*(\w+)" % name, code))
    facts = {"declared": set(), "forward": set(), "functions": set(), "directives": set(),
             "operator": False,
             "tokens": set(IDENT.findall(code)), "includes": INCLUDE.findall(text),
             "all_includes": ANY_INCLUDE.findall(text), "preprocessor": bool(CONDITIONAL.search(text)),
             "guarded": bool(re.search(r"^\s*#\s*(pragma\s+once|ifndef)\b", text, re.M)),
             "late_directive": False}
    facts["declared"] |= macro_made
    facts["functions"] |= macro_made
    i, n = 0, len(code)
    head_start = 0
    while i < n:
        c = code[i]
        if c == ";":
            declared_names(code[head_start:i], None, facts)
            head_start = i + 1
        elif c == "{":
            head = code[head_start:i]
            if re.match(r"\s*(inline\s+)?namespace\b[\w\s:]*$", head) or re.match(
                    r"\s*extern\s*\"\"\s*$", head):
                head_start = i + 1  # namespace blocks hold declarations like the file does
            else:
                j = matching(code, i, "{", "}")
                declared_names(head, code[i + 1:j - 1], facts)
                # A class body may be followed by declarators; the rest up to ';' is no new head.
                k = j
                while k < n and code[k] in " \t\n":
                    k += 1
                if k < n and code[k] == ";":
                    j = k + 1
                elif re.match(r"\s*(struct|class|union|enum)\b", drop_template_heads(head)):
                    e = code.find(";", j)
                    e = n if e < 0 else e
                    facts["declared"].update(IDENT.findall(code[j:e]))
                    j = e + 1
                elif top_level_index(head, "=") >= 0:
                    e = code.find(";", j)  # an initializer or lambda runs on to its ';'
                    j = n if e < 0 else e + 1
                i = j
                head_start = j
                continue
        elif c == "}":
            head_start = i + 1  # end of a namespace block
        i += 1
    return facts


def resolve(path, inc, include_dirs):
    for base in [os.path.dirname(path)] + include_dirs:
        cand = os.path.normpath(os.path.join(base, inc))
        if os.path.isfile(cand):
            return cand
    return None


class Tree:
    def __init__(self, include_dirs):
        self.include_dirs = include_dirs
        self.facts = {}
        self.closures = {}

    def of(self, path):
        if path not in self.facts:
            self.facts[path] = analyse(path)
        return self.facts[path]

    def closure(self, path):
        """The project headers a file includes, directly or not; None if one is not found."""
        if path in self.closures:
            return self.closures[path]
        self.closures[path] = set()
        found = set()
        for inc in self.of(path)["includes"]:
            h = resolve(path, inc, self.include_dirs)
            sub = self.closure(h) if h else None
            if sub is None or not self.of(h)["guarded"]:
                self.closures[path] = None
                return None
            found.add(h)
            found |= sub
        self.closures[path] = found
        return found


def group_files(tree, sources, max_files):
    def alone(s):
        f = tree.of(s)
        return (f["operator"] or f["preprocessor"] or f["late_directive"]
                or tree.closure(s) is None)

    def brought(a, b, kind):
        """Namespace-scope names of the headers that only file a includes."""
        names = set()
        for h in tree.closure(a) - tree.closure(b):
            names |= tree.of(h)[kind]
        return names

    memo = {}

    headers_declare = {}

    def declared_by_headers(f):
        if f not in headers_declare:
            names = set()
            for h in tree.closure(f):
                names |= tree.of(h)["declared"]
            headers_declare[f] = names
        return headers_declare[f]

    def one_way(a, b):
        """Whether what file a brings leaves the meaning of file b as it is."""
        fa, fb = tree.of(a), tree.of(b)
        new_names = brought(a, b, "declared")
        forward = brought(a, b, "forward")
        # Through a using-directive of b a name a's headers bring may meet the directive's own
        # (library files include far more headers than test files, which name what they test).
        seen_through = (new_names | forward) if LIBRARY and fb["directives"] else set()
        return not (fa["declared"] & fb["tokens"]
                    or fb["declared"] & (new_names | forward)
                    or fb["tokens"] & (brought(a, b, "functions") | seen_through)
                    or new_names & declared_by_headers(b))

    def fits(a, b):
        key = (a, b) if a < b else (b, a)
        if key not in memo:
            da, db = tree.of(a)["directives"], tree.of(b)["directives"]
            memo[key] = (da <= db or db <= da) and one_way(a, b) and one_way(b, a)
        return memo[key]

    # The files that fit with the fewest others are placed first: fewer groups in the end.
    candidates = [s for s in sorted(sources) if not alone(s)]
    misfits = {s: sum(1 for o in candidates if o != s and not fits(s, o)) for s in candidates}
    groups = []
    for s in sorted(candidates, key=lambda s: (-misfits[s], s)):
        for g in groups:
            if len(g) < max_files and all(fits(s, o) for o in g):
                g.append(s)
                break
        else:
            groups.append([s])
    # A using-directive holds for the files after it: those with fewer directives come first.
    return [sorted(g, key=lambda f: (len(tree.of(f)["directives"]), f)) for g in groups if len(g) > 1]


def include_name(tree, path):
    """The name the include directories find path by (the same text in every clone of the tree,
    so a compiler cache shared between clones can reuse the group), else the path itself."""
    for base in tree.include_dirs:
        rel = os.path.relpath(path, base)
        if not rel.startswith(".."):
            found = [os.path.join(d, rel) for d in tree.include_dirs
                     if os.path.isfile(os.path.join(d, rel))]
            return rel if found[0] == path else path
    return path


def unity_text(tree, group):
    """Every file's includes first, so each header is read before any file's own code."""
    lines = []
    for f in group:
        for inc in tree.of(f)["all_includes"]:
            if inc.startswith('"'):
                inc = '"' + include_name(tree, resolve(f, inc[1:-1], tree.include_dirs)) + '"'
            line = "#include " + inc
            if line not in lines:
                lines.append(line)
    lines += ['#include "%s"' % include_name(tree, f) for f in group]
    return "// Generated by unity_groups.py.\n" + "\n".join(lines) + "\n"


def main(argv):
    """Arguments: [--library] LIST_FILE OUT_DIR MAX_FILES INCLUDE_DIR...; the list file holds
    one "program source" pair a line. Writes OUT_DIR/<program>_<n>.cpp (only when changed) and
    prints "program|unity file|member|member..." a group."""
    global LIBRARY
    if len(argv) > 1 and argv[1] == "--library":
        LIBRARY = True
        argv = argv[:1] + argv[2:]
    list_file, out_dir, max_files = argv[1], argv[2], int(argv[3])
    tree = Tree([os.path.abspath(d) for d in argv[4:]])
    programs = {}
    with open(list_file, encoding="utf-8") as f:
        for line in f:
            if line.strip():
                prog, src = line.strip().split(" ", 1)
                programs.setdefault(prog, []).append(os.path.abspath(src))
    os.makedirs(out_dir, exist_ok=True)
    written = set()
    for prog, sources in sorted(programs.items()):
        for n, group in enumerate(group_files(tree, sources, max_files)):
            path = os.path.join(out_dir, "%s_%d.cpp" % (prog, n))
            text = unity_text(tree, group)
            old = None
            if os.path.exists(path):
                with open(path, encoding="utf-8") as f:
                    old = f.read()
            if old != text:
                with open(path, "w", encoding="utf-8") as f:
                    f.write(text)
            written.add(os.path.basename(path))
            print("|".join([prog, path] + group))
    for name in os.listdir(out_dir):
        if name not in written:
            os.remove(os.path.join(out_dir, name))


if __name__ == "__main__":
    main(sys.argv)
