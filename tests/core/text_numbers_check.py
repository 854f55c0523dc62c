#!/usr/bin/python3
"""Every text number the code asks for has an English text.

Scans the C++ sources under a folder for the ways the code asks for a text by
number and checks each number against the English language file (ENU.xml,
found under the same folder). Fails, naming the number and where it is used,
when its text is empty or missing, and fails on a way of asking that it
cannot read (so that a new form is taught here rather than skipped).

The ways of asking it understands (and nothing else):

Calls
  C1  a lookup function with a number: languageText(12), wText(12), uiText(12)
      (also as a member: hooks.languageText(12))
  C2  a forwarder: a function or lambda with an int parameter that it hands
      straight to a lookup (void toast(int text) { ...languageText(text)... });
      its calls count as lookups, in its own file and in the files that share
      its base name or include its header
The number in a call may be
  N1  a literal, or a ternary of forms N1..N6 (cond ? 12 : 13)
  N2  a named constant: constexpr/const int, an enum member, a #define
  N3  a variable or member given numbers by assignment in the same file
      (m_tip = 12; int t = busy ? 12 : 13;)
  N4  a function of the same file whose return statements give numbers
  N5  a row field of a table: for (const auto &r : kRows) ... r.text,
      kRows[i].text, auto *r = &kRows[i]; r->text, a pair's .first/.second;
      the table is a brace list (array, std::array, QVector, QList, or a
      static list returned by a function), its row type a struct whose
      members give the field's position
  N6  a range: BASE + i, with a marker comment on the call's line or the
      line above, naming the numbers: "// texts: 1500-1504"

A marker comment "// texts: 10 12-14" also adds numbers to any call it stands
beside whose number it cannot read otherwise.

A number says one thing. Two more rules keep a number from being reused for
another place's wording:
  W1  a text constant (one whose name holds the word Text: kStopText) is
      named for its wording: a word of the name, without the leading k, the
      word Text, a leading page prefix (kEvt..., kCut...) the text does not
      hold, the words of the text's part on the page (Title, Column, Tip...)
      and the words of an outcome (No, Not, Failed), is a word of the
      English text, told the same way (Save, Saving) or as one of the
      SYNONYMS below; a name of nothing but a part (kTitleText) fits any
      text, and any name fits a text of no word of its own (a single
      letter such as "A" or "s", a time pattern)
  W2  a file that names a number by a text constant asks for it by that
      name, never by the bare number (which reads as another wording)
Constants that broke W1 before it was written and wait for a reading of
their pages are listed in text_names_unreviewed.txt beside this check; they
are printed as notes, and one that fits by now, or is gone, must leave the
list.
"""

import functools
import os
import re
import sys
import xml.etree.ElementTree as ET

LOOKUPS = {"languageText", "wText", "uiText"}
IDENT = r"[A-Za-z_][A-Za-z0-9_]*"
KEYWORDS = {"if", "for", "while", "switch", "return", "sizeof", "catch", "static_cast", "new", "delete", "case",
            "decltype", "alignof", "emit", "Q_EMIT", "const_cast", "reinterpret_cast", "dynamic_cast", "qobject_cast"}


@functools.lru_cache(maxsize=None)
def _pattern(pattern, flags):
    return re.compile(pattern, flags)


class rx:
    """re's functions over patterns compiled once each: the check builds
    thousands of patterns from the names it reads, more than re's own cache
    keeps, so re compiled most of them again at every use."""

    @staticmethod
    def search(pattern, string, flags=0):
        return _pattern(pattern, flags).search(string)

    @staticmethod
    def match(pattern, string, flags=0):
        return _pattern(pattern, flags).match(string)

    @staticmethod
    def fullmatch(pattern, string, flags=0):
        return _pattern(pattern, flags).fullmatch(string)

    @staticmethod
    def finditer(pattern, string, flags=0):
        return _pattern(pattern, flags).finditer(string)

    @staticmethod
    def findall(pattern, string, flags=0):
        return _pattern(pattern, flags).findall(string)

    @staticmethod
    def sub(pattern, repl, string, flags=0):
        return _pattern(pattern, flags).sub(repl, string)

    @staticmethod
    def split(pattern, string, flags=0):
        return _pattern(pattern, flags).split(string)


_TOKENS = re.compile(r"//[^\n]*|/\*.*?\*/|\"(?:\\.|[^\"\\\n])*\"|(?<![A-Za-z0-9_])'(?:\\.|[^'\\\n])*'", re.S)


def strip_code(text):
    """Comments and string literals become spaces (line numbers and columns
    stay); the marker comments are returned separately by line."""
    markers = {}
    out = []
    last = 0
    line = 1
    for m in _TOKENS.finditer(text):
        out.append(text[last:m.start()])
        line += text.count("\n", last, m.start())
        tok = m.group(0)
        if tok.startswith("//"):
            mk = rx.search(r"\btexts:\s*([0-9][0-9 ,\-]*)", tok)
            if mk:
                markers[line] = parse_marker(mk.group(1))
            mk = rx.search(r"\btexts:\s*from\s+(\S+)", tok)
            if mk:
                markers[line] = mk.group(1)
            out.append(" " * len(tok))
        elif tok.startswith("/*"):
            out.append("".join(ch if ch == "\n" else " " for ch in tok))
        else:
            out.append(tok[0] + " " * (len(tok) - 2) + tok[-1])
        line += tok.count("\n")
        last = m.end()
    out.append(text[last:])
    return "".join(out), markers


def parse_marker(s):
    nums = []
    for part in rx.split(r"[ ,]+", s.strip()):
        if not part:
            continue
        if "-" in part:
            a, b = part.split("-", 1)
            if a.isdigit() and b.isdigit():
                nums.extend(range(int(a), int(b) + 1))
        elif part.isdigit():
            nums.append(int(part))
    return nums


def matching(text, i, open_c="(", close_c=")"):
    """Index of the bracket closing the one at text[i]."""
    depth = 0
    pairs = {"(": ")", "[": "]", "{": "}"}
    stack = []
    j = i
    while j < len(text):
        c = text[j]
        if c in pairs:
            stack.append(pairs[c])
        elif c in ")]}":
            if not stack or stack[-1] != c:
                return -1
            stack.pop()
            if not stack:
                return j
        j += 1
    return -1


def split_top(s, sep=","):
    parts, depth, cur = [], 0, []
    angle = 0
    for c in s:
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        if c == sep and depth == 0:
            parts.append("".join(cur))
            cur = []
        else:
            cur.append(c)
    parts.append("".join(cur))
    return parts


def top_ternary(s):
    """(cond, a, b) of a top-level ternary, or None."""
    depth, q = 0, -1
    for k, c in enumerate(s):
        if c in "([{":
            depth += 1
        elif c in ")]}":
            depth -= 1
        elif c == "?" and depth == 0 and q < 0:
            q = k
        elif c == ":" and depth == 0 and q >= 0:
            if s[k - 1] == ":" or (k + 1 < len(s) and s[k + 1] == ":"):
                continue
            # the matching ':' of the first '?' (nested ternaries sit in the branches)
            nest = 0
            for m in range(q + 1, len(s)):
                ch = s[m]
                if ch in "([{":
                    depth += 1
                elif ch in ")]}":
                    depth -= 1
                elif depth == 0 and ch == "?":
                    nest += 1
                elif depth == 0 and ch == ":" and s[m - 1] != ":" and (m + 1 >= len(s) or s[m + 1] != ":"):
                    if nest == 0:
                        return s[:q], s[q + 1:m], s[m + 1:]
                    nest -= 1
            return None
    return None


_ARG_CALL = re.compile(r"\s*\.\s*arg\s*\(")


def arg_places(code, pos):
    """How many places the chain of .arg() calls starting at code[pos] fills.

    QString::arg(a) fills one place whatever its further parameters
    (field width, fill, base, format, precision); arg(a1, a2, ...) of
    several strings fills one place each. The two are told apart by the
    second parameter: a number is a field width."""
    places = 0
    while True:
        m = _ARG_CALL.match(code, pos)
        if not m:
            return places
        open_at = m.end() - 1
        close = matching(code, open_at)
        if close < 0:
            return places
        params = [a.strip() for a in split_top(code[open_at + 1:close])]
        if len(params) > 1 and not rx.fullmatch(r"-?\s*\d+|\w*[Ww]idth\w*", params[1]):
            places += len(params)
        else:
            places += 1
        pos = close + 1


def placeholders(text):
    """The distinct place numbers of a text, %1 to %99 (also %L1), in order."""
    return sorted(set(int(k) for k in rx.findall(r"%L?([1-9][0-9]?)", text)))


def literal_numbers(expr):
    """The numbers an argument writes out as literals (12, c ? 12 : 13)."""
    expr = expr.strip()
    while expr.startswith("(") and matching(expr, 0) == len(expr) - 1:
        expr = expr[1:-1].strip()
    if rx.fullmatch(r"[0-9]+", expr):
        return {int(expr)}
    t = top_ternary(expr)
    return literal_numbers(t[1]) | literal_numbers(t[2]) if t else set()


class Source:
    def __init__(self, path, rel):
        self.path = path
        self.rel = rel
        with open(path, encoding="utf-8", errors="replace") as f:
            raw = f.read()
        self.code, self.markers = strip_code(raw)
        self.base = os.path.splitext(os.path.basename(path))[0]
        self.includes = set(os.path.splitext(os.path.basename(m))[0]
                            for m in rx.findall(r'#include\s+[<"]([^>"]+)[>"]', raw))
        self.line_starts = [0]
        for m in rx.finditer("\n", self.code):
            self.line_starts.append(m.end())

    def line_of(self, pos):
        lo, hi = 0, len(self.line_starts) - 1
        while lo < hi:
            mid = (lo + hi + 1) // 2
            if self.line_starts[mid] <= pos:
                lo = mid
            else:
                hi = mid - 1
        return lo + 1


class Unreadable(Exception):
    pass


class Scanner:
    def __init__(self, root):
        self.root = root
        self.sources = []
        for d, _, files in os.walk(root):
            for f in sorted(files):
                if f.endswith((".cpp", ".h", ".hpp", ".cc")):
                    p = os.path.join(d, f)
                    self.sources.append(Source(p, os.path.relpath(p, os.path.dirname(root))))
        self.constants = {}   # name -> {file rel: value}
        self.named = {}       # (name, file rel) -> value, of constants read as text numbers
        self.structs = {}     # type name -> [member names]
        for s in self.sources:
            self.read_constants(s)
            self.read_structs(s)
        self.forwarders = {}  # name -> (param index, defining Source)
        self.forwarded = set()  # (rel, pos) of lookups that hand on a parameter
        self.enclosing_found = {}  # (rel, pos) -> what enclosing() found there
        self.find_forwarders()
        self.uses = []        # (number, rel, line)
        self.zero_calls = set()  # (rel, line) of calls asking for text 0 itself
        self.filled = []         # (number, rel, line) of texts that .arg() fills
        self.last_call_end = 0
        self.literals = []    # (number, rel, line) of numbers asked for as literals
        self.problems = []    # text lines

    # --- named constants (N2) and row types (N5) -------------------------
    def add_constant(self, s, name, value):
        self.constants.setdefault(name, {})[s.rel] = value

    def read_constants(self, s):
        code = s.code
        for m in rx.finditer(r"\b(?:constexpr|const)\s+(?:static\s+)?(?:unsigned\s+|signed\s+)?"
                             r"(?:int|short|long|quint32|qint32|uint|int32_t|uint32_t|size_t)\s+"
                             r"(" + IDENT + r"\s*=\s*-?[0-9]+(?:\s*,\s*" + IDENT + r"\s*=\s*-?[0-9]+)*)\s*;", code):
            for part in m.group(1).split(","):
                name, value = part.split("=")
                self.add_constant(s, name.strip(), int(value))
        for m in rx.finditer(r"#define\s+(" + IDENT + r")\s+([0-9]+)\s*$", code, re.M):
            self.add_constant(s, m.group(1), int(m.group(2)))
        for m in rx.finditer(r"\benum\s+(?:class\s+|struct\s+)?(?:" + IDENT + r"\s*)?(?::\s*[\w:]+\s*)?\{", code):
            end = matching(code, m.end() - 1)
            if end < 0:
                continue
            value = -1
            for item in split_top(code[m.end():end]):
                item = item.strip()
                if not item:
                    continue
                mm = rx.match(r"(" + IDENT + r")\s*(?:=\s*(.+))?$", item, re.S)
                if not mm:
                    break
                if mm.group(2) is not None:
                    v = mm.group(2).strip()
                    if rx.fullmatch(r"-?[0-9]+", v):
                        value = int(v)
                    elif v in self.constants_in(s):
                        value = self.constants_in(s)[v]
                    else:
                        break
                else:
                    value += 1
                self.add_constant(s, mm.group(1), value)

    def constants_in(self, s):
        return {k: v[s.rel] for k, v in self.constants.items() if s.rel in v}

    def read_structs(self, s):
        code = s.code
        for m in rx.finditer(r"\b(?:struct|class)\s+(" + IDENT + r")\s*(?:final\s*)?(?::[^{;]*)?\{", code):
            end = matching(code, m.end() - 1)
            if end < 0:
                continue
            members = self.members_of(code[m.end():end])
            if members:
                self.structs.setdefault(m.group(1), {})[s.rel] = members

    def members_of(self, body):
        if True:
            # drop nested bodies (member functions, nested types)
            flat, depth = [], 0
            for c in body:
                if c == "{":
                    depth += 1
                    if depth == 1:
                        flat.append(";")
                    continue
                if c == "}":
                    depth -= 1
                    continue
                if depth == 0:
                    flat.append(c)
            members = []
            for decl in "".join(flat).split(";"):
                decl = rx.sub(r"\b(public|private|protected)\s*:", " ", decl).strip()
                if not decl or "(" in decl.split("=")[0] or decl.startswith(("using", "friend", "typedef", "enum",
                                                                            "static", "template")):
                    continue
                for k, part in enumerate(split_top(decl)):
                    part = part.split("=")[0].strip()
                    part = rx.sub(r"\{.*", "", part).strip()
                    part = rx.sub(r"\[.*", "", part).strip()
                    mm = rx.search(r"(" + IDENT + r")\s*$", part)
                    if mm:
                        members.append(mm.group(1))
            return members

    def struct_members(self, s, name):
        found = self.structs.get(name)
        if not found:
            return None
        if s.rel in found:
            return found[s.rel]
        for rel, v in found.items():
            b = os.path.splitext(os.path.basename(rel))[0]
            if b in s.includes or b == s.base:
                return v
        return next(iter(found.values())) if len(found) == 1 else None

    def constant(self, s, name):
        name = name.split("::")[-1]
        found = self.constants.get(name)
        if not found:
            return None
        if s.rel in found:
            self.named[(name, s.rel)] = found[s.rel]
            return found[s.rel]
        for rel, v in found.items():
            b = os.path.splitext(os.path.basename(rel))[0]
            if b in s.includes or b == s.base:
                self.named[(name, rel)] = v
                return v
        values = set(found.values())
        if len(values) == 1:
            for rel in found:
                self.named[(name, rel)] = next(iter(values))
            return next(iter(values))
        return None

    # --- forwarders (C2) -------------------------------------------------
    def lookup_names(self, s):
        names = {n: 0 for n in LOOKUPS}
        for name, defs in self.forwarders.items():
            for index, d in defs:
                if d is s or d.base == s.base or d.base in s.includes:
                    names[name] = index
        return names

    def calls(self, s, names):
        """(name, argument text, position) of calls to `names` in s."""
        pattern = re.compile(r"(?<![A-Za-z0-9_])(" + "|".join(sorted(names, key=len, reverse=True)) + r")\s*\(")
        for m in pattern.finditer(s.code):
            before = s.code[max(0, m.start() - 40):m.start()]
            # A forwarder is known by name only: a call of that name through
            # an object (row.text(7)) is another class's member, not it.
            if m.group(1) not in LOOKUPS and rx.search(r"(\.|->)\s*$", before):
                continue
            # a definition or declaration, not a call
            if rx.search(r"(QString|void|bool|int|auto|static|inline)\s*[&*]?\s*(?:\w+::)?$", before):
                continue
            open_at = m.end() - 1
            close = matching(s.code, open_at)
            if close < 0:
                continue
            args = split_top(s.code[open_at + 1:close])
            if any(rx.fullmatch(r"\s*(?:const\s+)?[\w:]+(?:<[^>]*>)?\s*[&*]*\s+" + IDENT + r"\s*(=.*)?", a, re.S)
                   for a in args):
                continue   # a declaration or definition
            index = names[m.group(1)]
            if index < len(args) and args[index].strip():
                self.last_call_end = close
                yield m.group(1), args[index].strip(), m.start()

    def find_forwarders(self):
        # A file's calls are read again only when the names it may call
        # have grown: the same names find the same forwarders again.
        read_with = {}
        changed = True
        while changed:
            changed = False
            for s in self.sources:
                names = self.lookup_names(s)
                if read_with.get(s.rel) == names:
                    continue
                read_with[s.rel] = names
                for name, arg, pos in list(self.calls(s, names)):
                    if not rx.fullmatch(IDENT, arg):
                        continue
                    fn = self.enclosing_function(s, pos)
                    if not fn:
                        continue
                    fname, params = fn
                    # for (int n : numbers) over a list parameter
                    loop = rx.search(r"\bfor\s*\(\s*(?:const\s+)?(?:int|auto)\s*&?\s*" + arg + r"\s*:\s*(" + IDENT +
                                     r")\s*\)\s*\{?[^}]*$", s.code[max(0, pos - 300):pos])
                    listed = loop.group(1) if loop else None
                    for k, p in enumerate(params):
                        p = p.strip()
                        ok = rx.search(r"\b(int|short|long|quint32|uint|unsigned)\s+" + arg + r"\s*(=.*)?$", p)
                        ok = ok or (listed and rx.search(r"(initializer_list|QList|QVector|vector)\s*<\s*int\s*>\s*&?\s*"
                                                         + listed + r"\s*$", p))
                        if ok:
                            self.forwarded.add((s.rel, pos))
                            defs = self.forwarders.setdefault(fname, [])
                            if all(d is not s for _, d in defs) and fname not in LOOKUPS:
                                defs.append((k, s))
                                changed = True

    def enclosing_function(self, s, pos):
        """(name, parameter list) of the innermost function or lambda around pos."""
        found = self.enclosing(s, pos)
        return found[:2] if found else None

    def function_span(self, s, pos):
        """(start, end) of the body of the innermost named function around
        pos; None when that is a lambda or there is none."""
        found = self.enclosing(s, pos)
        if not found or found[2] is None:
            return None
        return found[2], matching(s.code, found[2])

    def enclosing(self, s, pos):
        """(name, parameters, body start or None for a lambda), found once
        for each place: the forwarder passes and the scan ask for the same
        places again."""
        key = (s.rel, pos)
        if key not in self.enclosing_found:
            self.enclosing_found[key] = self.find_enclosing(s, pos)
        return self.enclosing_found[key]

    def find_enclosing(self, s, pos):
        code = s.code
        depth = 0
        j = pos
        while True:
            # only the braces count: jump from one to the one before it
            j = max(code.rfind("{", 0, j), code.rfind("}", 0, j))
            if j < 0:
                return None
            c = code[j]
            if c == "}":
                depth += 1
            elif c == "{":
                if depth == 0:
                    head = code[max(0, j - 400):j]
                    m = rx.search(r"(" + IDENT + r")\s*(?:=\s*)?(?:\[[^\]]*\]\s*)?\(((?:[^()]|\([^()]*\))*)\)\s*(?:const\s*)?"
                                  r"(?:override\s*)?(?:noexcept\s*)?(?:->\s*[\w:<>]+\s*)?(?::[^{;]*)?$", head, re.S)
                    if m and m.group(1) not in KEYWORDS:
                        name = m.group(1)
                        lam = rx.search(r"(" + IDENT + r")\s*=\s*\[[^\]]*\]\s*\(((?:[^()]|\([^()]*\))*)\)\s*(?:->\s*[\w:<>]+\s*)?$",
                                        head, re.S)
                        if lam:
                            name = lam.group(1)
                        return name, split_top(m.group(2)), j
                    mm = rx.search(r"\]\s*\(((?:[^()]|\([^()]*\))*)\)\s*(?:mutable\s*)?(?:->\s*[\w:<>]+\s*)?$", head)
                    if mm:
                        return "<lambda>", split_top(mm.group(1)), None
                else:
                    depth -= 1

    def enclosing_body(self, s, pos):
        """Text of the outermost function body around pos (else the file)."""
        code = s.code
        depth, j, start = 0, pos, 0
        while j > 0:
            j -= 1
            if code[j] == "}":
                depth += 1
            elif code[j] == "{":
                if depth == 0:
                    start = j
                else:
                    depth -= 1
        # start is the outermost '{' found going back; walk out of namespaces
        return code

    # --- reading a number expression -------------------------------------
    def numbers(self, s, expr, pos, depth=0):
        expr = expr.strip()
        if depth > 6:
            raise Unreadable(expr)
        while expr.startswith("(") and matching(expr, 0) == len(expr) - 1:
            expr = expr[1:-1].strip()
        m = rx.fullmatch(r"(?:static_cast<\s*int\s*>|int)\s*\((.*)\)", expr, re.S)
        if m:
            return self.numbers(s, m.group(1), pos, depth + 1)
        t = top_ternary(expr)
        if t:
            return self.numbers(s, t[1], pos, depth + 1) | self.numbers(s, t[2], pos, depth + 1)
        if rx.fullmatch(r"-?[0-9]+", expr):
            return {int(expr)}
        if expr.startswith("{") and matching(expr, 0) == len(expr) - 1:
            found = set()
            for item in self.brace_items(expr):
                found |= self.numbers(s, item, pos, depth + 1)
            return found
        if rx.fullmatch(r"(?:" + IDENT + r"::)*" + IDENT, expr):
            v = self.constant(s, expr)
            if v is not None:
                return {v}
            return self.variable(s, expr.split("::")[-1], pos, depth)
        # N5: TABLE.value(key, default): the table's numbers
        m = rx.fullmatch(r"(" + IDENT + r")\s*\.\s*(?:value|at)\s*\((.*)\)", expr, re.S)
        if m:
            try:
                return self.table_field(s, m.group(1), None, pos, depth + 1, values=True)
            except Unreadable:
                pass
        # N7: a helper given brace lists of numbers picks one of them
        m = rx.fullmatch(r"(" + IDENT + r")\s*\((.*)\)", expr, re.S)
        if m and "{" in m.group(2):
            found = set()
            for a in split_top(m.group(2)):
                a = a.strip()
                if a.startswith("{"):
                    for item in self.brace_items(a):
                        found |= self.numbers(s, item, pos, depth + 1)
            if found:
                return found
        # N8: a row of a range table: r.firstText + i - r.first, rows {first, last, firstText}
        m = rx.fullmatch(r"(" + IDENT + r")\.(" + IDENT + r")\s*\+\s*" + IDENT + r"\s*-\s*\1\.(" + IDENT + r")", expr)
        if m:
            return self.range_rows(s, m.group(1), m.group(2), m.group(3), pos, depth)
        # N7: a helper given a table of this file picks one of its numbers
        m = rx.fullmatch(r"(" + IDENT + r")\s*\((.*)\)", expr, re.S)
        if m and m.group(1) not in KEYWORDS:
            for a in split_top(m.group(2)):
                a = a.strip()
                if rx.fullmatch(IDENT, a) and rx.search(r"\b" + a + r"\s*\[[^\]]*\]\s*=\s*\{", s.code):
                    return self.table_field(s, a, None, pos, depth + 1)
        # N4: a function of this file returning numbers
        m = rx.fullmatch(r"(?:" + IDENT + r"::)*(" + IDENT + r")\s*\((.*)\)", expr, re.S)
        if m and m.group(1) not in KEYWORDS:
            for other in [s] + [o for o in self.sources if o is not s and (o.base in s.includes or o.base == s.base)]:
                got = self.function_returns(other, m.group(1), depth)
                if got is not None:
                    return got
        # N5: a row field of a table
        m = rx.fullmatch(r"(" + IDENT + r")\s*(?:\[[^\]]*\])?\s*(?:(?:\.|->)\s*(" + IDENT + r"))?", expr)
        if m:
            return self.table_field(s, m.group(1), m.group(2), pos, depth)
        m = rx.fullmatch(r"(" + IDENT + r")\s*\(\s*\)\s*(?:\[[^\]]*\])\s*(?:\.\s*(" + IDENT + r"))?", expr)
        if m:
            return self.table_field(s, m.group(1), m.group(2), pos, depth, call=True)
        raise Unreadable(expr)

    def variable(self, s, name, pos, depth):
        """N3 (assignments), then N5 (a loop over a table or a row)."""
        try:
            got = self.table_field(s, name, None, pos, depth)
            if got:
                return got
        except Unreadable:
            pass
        found = set()
        any_ = False
        lo, hi = 0, len(s.code)
        span = self.function_span(s, pos)
        if span:
            a, b = span
            if rx.search(r"\b(?:int|auto|quint32)\s+" + name + r"\b", s.code[a:b]):
                lo, hi = a, b   # a local: only its own function assigns it
        for m in rx.finditer(r"(?<![\w.>])" + name + r"\s*(?:=(?!=)|\{(?=[^}]*\};)|\((?=[^)]*\)\s*[,{]))", s.code):
            start = m.end()
            if s.code[m.end() - 1] == "{":
                end = matching(s.code, m.end() - 1)
            elif s.code[m.end() - 1] == "(":
                end = matching(s.code, m.end() - 1)
            else:
                end = s.code.find(";", start)
                # a lambda or brace list ends later
                while True:
                    seg = s.code[start:end]
                    if seg.count("(") == seg.count(")") and seg.count("{") == seg.count("}"):
                        break
                    nxt = s.code.find(";", end + 1)
                    if nxt < 0:
                        break
                    end = nxt
            if m.start() < lo or m.start() > hi:
                continue
            rhs = s.code[start:end].strip()
            if not rhs:
                continue
            found |= self.numbers(s, rhs, m.start(), depth + 1)
            any_ = True
        if not any_:
            raise Unreadable(name)
        return found

    def function_returns(self, s, name, depth):
        found, any_ = set(), False
        for m in rx.finditer(r"\b" + name + r"\s*\(((?:[^()]|\([^()]*\))*)\)\s*(?:const\s*)?\{", s.code):
            before = s.code[max(0, m.start() - 60):m.start()]
            if not rx.search(r"(int|auto|quint32)\s*(?:\w+::)*$", before):
                continue
            end = matching(s.code, m.end() - 1)
            body = s.code[m.end():end]
            for r in rx.finditer(r"\breturn\b([^;]*);", body):
                found |= self.numbers(s, r.group(1), m.end() + r.start(), depth + 1)
                any_ = True
        return found if any_ else None

    def table_field(self, s, root, field, pos, depth, call=False, values=False):
        code = s.code
        before = code[:pos]
        # for (... root : SRC)
        loops = list(rx.finditer(r"\bfor\s*\(\s*[^;()]*?[\s&*]" + root + r"\s*:\s*", before))
        if loops:
            m = loops[-1]
            src_start = m.end()
            # the loop's source runs to the ')' closing the for
            close = matching(code, code.find("(", m.start()))
            src = code[src_start:close].strip()
            if src.startswith("{"):
                rows = self.brace_items(src)
                return self.rows_field(s, rows, None, field, pos, depth)
            mm = rx.fullmatch(r"(?:" + IDENT + r"::)*(" + IDENT + r")\s*(\(\s*\))?", src)
            if mm:
                return self.table_field(s, mm.group(1), field, pos, depth + 1, call=bool(mm.group(2)))
            raise Unreadable(root)
        # auto *r = &TABLE[i]; const Row &r = TABLE[i]; r = TABLE.value(i)
        rows = list(rx.finditer(r"[\s&*]" + root + r"\s*=\s*&?\s*(" + IDENT + r")\s*(?:\(\s*\))?\s*(?:\[|\.at\()",
                                before))
        if rows:
            return self.table_field(s, rows[-1].group(1), field, pos, depth + 1)
        # the table itself: TYPE root[] = {...}, std::array<T,N> root = {{...}}, QVector<T> root{...}
        decl = None
        # The declaration's type part is slow to look for at every place of a
        # big file: look for it only where its name and brace stand.
        if rx.search(root + r"\s*(\[[^\]]*\])?\s*(=\s*)?\{", code):
            for m in rx.finditer(r"(?:([\w:]+)\s*(<[^;{}()]*>)?\s*[&*]?\s*)" + root + r"\s*(\[[^\]]*\])?\s*(=\s*)?\{",
                                 code):
                decl = m
        # const struct { ... } root[] = {...}: an unnamed row type
        anon = None
        for m in rx.finditer(r"\}\s*" + root + r"\s*(\[[^\]]*\])?\s*(=\s*)?\{", code):
            anon = m
        if decl is None and anon is not None:
            close = anon.start()
            depth_, j = 0, close
            while j > 0:
                j -= 1
                if code[j] == "}":
                    depth_ += 1
                elif code[j] == "{":
                    if depth_ == 0:
                        break
                    depth_ -= 1
            members = self.members_of(code[j + 1:close])
            start = anon.end() - 1
            items = self.brace_items(code[start:matching(code, start) + 1])
            return self.rows_field(s, items, members, field, pos, depth)
        if decl is None and call:
            # a function returning its rows as a brace list (its type part
            # looked for only where the function stands, as above)
            m = rx.search(r"\b" + root + r"\s*\(\s*\)\s*\{", code) and \
                rx.search(r"([\w:]+)\s*(<[^;{}()]*>)?\s*[&*]?\s*\b" + root + r"\s*\(\s*\)\s*\{", code)
            if m:
                end = matching(code, m.end() - 1)
                r = rx.search(r"\breturn\s*\{", code[m.end():end])
                if r:
                    start = m.end() + r.end() - 1
                    items = self.brace_items(code[start:matching(code, start) + 1])
                    return self.rows_field(s, items, self.row_type(m.group(1), m.group(2)), field, pos, depth)
            m = rx.search(r"\b" + root + r"\s*\(\s*\)\s*\{", code)
            if m:
                end = matching(code, m.end() - 1)
                body = code[m.end():end]
                mm = rx.search(r"static\s+const\s+([\w:]+)\s*(<[^;{}()]*>)?\s*(" + IDENT + r")\s*(=\s*)?\{", body)
                if mm:
                    start = m.end() + mm.end() - 1
                    items = self.brace_items(code[start:matching(code, start) + 1])
                    return self.rows_field(s, items, self.row_type(mm.group(1), mm.group(2)), field, pos, depth)
        if decl is None:
            # a table in an included header of the same name
            for other in self.sources:
                if other is not s and (other.base in s.includes or other.base == s.base):
                    if rx.search(r"\b" + root + r"\s*(\[[^\]]*\])?\s*(=\s*)?\{", other.code):
                        return self.table_field(other, root, field, len(other.code), depth + 1)
            raise Unreadable(root)
        start = decl.end() - 1
        items = self.brace_items(code[start:matching(code, start) + 1])
        rowtype = self.row_type(decl.group(1), decl.group(2))
        if values and rowtype == "pair":
            field = "second"
        return self.rows_field(s, items, rowtype, field, pos, depth)

    def range_rows(self, s, root, text_field, first_field, pos, depth):
        loops = list(rx.finditer(r"\bfor\s*\(\s*[^;()]*?[\s&*]" + root + r"\s*:\s*(" + IDENT + r")\s*\)", s.code[:pos]))
        if not loops:
            raise Unreadable(root)
        table = loops[-1].group(1)
        decl = rx.search(r"\b([\w:]+)\s+" + table + r"\s*\[[^\]]*\]\s*=\s*\{", s.code)
        if not decl:
            raise Unreadable(table)
        members = self.struct_members(s, decl.group(1).split("::")[-1])
        if not members or "last" not in members or text_field not in members or first_field not in members:
            raise Unreadable(table)
        start = decl.end() - 1
        found = set()
        for row in self.brace_items(s.code[start:matching(s.code, start) + 1]):
            cells = [c.strip() for c in split_top(row[1:matching(row, 0)])]
            first, last, text = (int(cells[members.index(f)]) for f in (first_field, "last", text_field))
            found |= set(range(text, text + last - first + 1))
        return found

    def row_type(self, type_, template):
        if template:
            inner = template.strip()[1:-1]
            parts = split_top(inner)
            first = parts[0].strip()
            if first.startswith("std::pair") or first.startswith("QPair"):
                return "pair"
            if (type_ or "").endswith("pair") or (type_ or "").endswith("QPair"):
                return "pair"
            if (type_ or "").endswith(("QHash", "QMap", "std::map", "std::unordered_map")):
                return "pair"
            return first.replace("const", "").strip().split("::")[-1]
        return (type_ or "").split("::")[-1]

    def brace_items(self, text):
        text = text.strip()
        if not text.startswith("{"):
            raise Unreadable(text[:40])
        inner = text[1:matching(text, 0)]
        items = [i.strip() for i in split_top(inner) if i.strip()]
        # std::array<T, N> x = {{ ... }}: one extra level
        if len(items) == 1 and items[0].startswith("{") and items[0].count("{") > 1 and \
                matching(items[0], 0) == len(items[0]) - 1:
            inner2 = [i.strip() for i in split_top(items[0][1:-1]) if i.strip()]
            if inner2 and inner2[0].startswith("{"):
                items = inner2
        return items

    def rows_field(self, s, rows, rowtype, field, pos, depth):
        found = set()
        for row in rows:
            if row.startswith("{"):
                cells = [c.strip() for c in split_top(row[1:matching(row, 0)])]
                if field is None:
                    raise Unreadable("row without field")
                if rowtype == "pair" or field in ("first", "second"):
                    idx = {"first": 0, "second": 1}.get(field)
                else:
                    members = rowtype if isinstance(rowtype, list) else self.struct_members(s, rowtype or "")
                    idx = members.index(field) if members and field in members else None
                if idx is None:
                    raise Unreadable("field " + str(field) + " of " + str(rowtype))
                if idx >= len(cells):
                    continue   # left to its default
                found |= self.numbers(s, cells[idx], pos, depth + 1)
            else:
                if field is not None:
                    raise Unreadable("field " + field + " of a plain list")
                found |= self.numbers(s, row, pos, depth + 1)
        return found

    def marked_table(self, s, expr):
        """Numbers of a "texts: from TABLE.field" marker: the table is read
        in this file or in the file of the header it includes."""
        for other in [s] + [o for o in self.sources if o is not s and (o.base in s.includes or o.base == s.base)]:
            try:
                return self.numbers(other, expr, len(other.code))
            except Unreadable:
                continue
        self.problems.append("%s: cannot read the marker table %s" % (s.rel, expr))
        return set()

    # --- the scan ---------------------------------------------------------
    def scan(self):
        for s in self.sources:
            names = self.lookup_names(s)
            for name, arg, pos in self.calls(s, names):
                line = s.line_of(pos)
                marked = []
                for ln in (line, line - 1):
                    mk = s.markers.get(ln)
                    if isinstance(mk, str):
                        marked += sorted(self.marked_table(s, mk))
                    elif mk:
                        marked += mk
                fn = self.enclosing_function(s, pos)
                if (s.rel, pos) in self.forwarded:
                    continue   # a forwarder: its callers are read instead
                try:
                    nums = self.numbers(s, arg, pos)
                    if not nums:
                        raise Unreadable(arg)   # a table read as empty is not read
                except Unreadable:
                    if fn and rx.fullmatch(IDENT, arg) and any(rx.search(r"\b" + arg + r"\s*$", p) for p in fn[1]):
                        if fn[0] in self.forwarders:
                            continue
                    if not marked:
                        self.problems.append("%s:%d: cannot read the text number of %s(%s)"
                                             % (s.rel, line, name, " ".join(arg.split())))
                        continue
                    nums = set()
                # A text that .arg() fills must hold the places it fills.
                places = arg_places(s.code, self.last_call_end + 1)
                if places:
                    for n in set(nums) | set(marked):
                        self.filled.append((n, s.rel, line, places))
                for n in literal_numbers(arg):
                    self.literals.append((n, s.rel, line))
                if arg == "0" and name in LOOKUPS:
                    self.zero_calls.add((s.rel, line))
                for n in set(nums) | set(marked):
                    self.uses.append((n, s.rel, line))
        return self.uses


# Words of a constant's name that say what part its text plays on the page
# (kNameColumnText: a column's header), not what the text says.
ROLE_WORDS = {"title", "caption", "tip", "tips", "hint", "column", "header", "label", "toast", "item", "tab", "row",
              "button", "word"}

# Leading words that name the page or panel a constant belongs to
# (kEvtTextFilter: the event page's filter button).
PAGE_PREFIXES = {"evt", "eva", "page", "bf", "cut", "sp", "smart", "tab", "clip", "backup", "tl", "fe", "file",
                 "event", "setup", "dlg", "menu", "tree", "panel", "toolbar", "ptz"}

# Words of a name that say how a thing went, not which thing: a name shares
# its text only by a word beside them (kClearFailedText must say "clear").
OUTCOME_WORDS = {"no", "not", "failed", "fail"}

# Words of a text too common to tie it to a name.
COMMON_WORDS = {"the", "a", "an", "of", "to", "is", "are", "be", "this", "that", "it", "its", "and", "or", "for", "at",
                "by", "with", "in", "please"}

# (word of a name, word of its text, why the one stands for the other)
SYNONYMS = [
    ("ok", "confirm", "the confirming button of a dialog is its OK"),
    ("begin", "start", "a span's beginning is its start"),
    ("filter", "search", "a filter is run by the Search button"),
    ("prompt", "information", "a prompt box is headed Information"),
    ("right", "permission", "a right is shown as a permission"),
    ("speak", "speech", "the speaker speaks what speech reads out"),
    ("done", "succeeded", "a step done is reported as succeeded"),
    ("done", "successfully", "a step done is reported as done successfully"),
    ("saved", "successfully", "a save is reported as done successfully"),
    ("offline", "logged", "a device off line is shown as not logged in"),
    ("unsupported", "support", "what is unsupported is told as not supported"),
    ("wrong", "incorrect", "a wrong entry is told as incorrect"),
    ("modify", "edit", "the modify button reads Edit"),
    ("modify", "change", "a modification is told as a change"),
    ("remove", "delete", "removing a row is shown as deleting it"),
    ("number", "no", "a number column is headed No."),
    ("index", "no", "an index column is headed No."),
    ("busy", "already", "a busy check says the job already runs"),
    ("choose", "select", "choosing is asked as selecting"),
    ("pick", "choose", "picking is asked as choosing"),
    ("pick", "select", "picking is asked as selecting"),
    ("chosen", "choose", "what is not chosen is asked to be chosen"),
    ("empty", "enter", "an empty field is asked to be entered"),
    ("limit", "maximum", "a limit is told as the maximum"),
    ("timeout", "timed", "a time-out is told as timed out"),
]


def name_words(name):
    """The words of a constant's name that should be found in its text:
    the camel-case words, without the leading k and the word Text."""
    name = name.split("::")[-1]
    if rx.match(r"k[A-Z0-9]", name):
        name = name[1:]
    return [w for w in rx.findall(r"[A-Z]+(?![a-z])|[A-Z][a-z]*|[a-z]+|[0-9]+", name) if w.lower() != "text"]


def text_words(text):
    return [w.lower() for w in rx.findall(r"[A-Za-z]+", rx.sub(r"%L?[0-9]+", " ", text))
            if w.lower() not in COMMON_WORDS]


def stem(w):
    for end in ("ing", "ed", "es", "s", "e"):
        if w.endswith(end) and len(w) - len(end) >= 3:
            return w[:-len(end)]
    return w


def same_word(a, b):
    """Whether two words are one word told two ways (Record, Recording;
    Save, Saving; Del, Delete): equal, or one begins the other, of three
    letters or more."""
    a, b = stem(a.lower()), stem(b.lower())
    if a == b:
        return True
    short, long_ = sorted((a, b), key=len)
    k = 0
    while k < len(short) and short[k] == long_[k]:
        k += 1
    return len(short) >= 3 and k >= min(4, len(short))


def name_fits(name, text):
    """Whether a text constant's name tells the wording of its text."""
    words = [w.lower() for w in name_words(name)]
    # A single letter is a short form ("A" before a channel number, "s" after
    # seconds), not a wording; a text of no word beside such ("A", "s",
    # "00:00:00/00:00:00") says nothing a name could contradict.
    said = [w for w in text_words(text) if len(w) > 1]
    if not said:
        return True
    while words and words[0] in PAGE_PREFIXES and words[0] not in said:
        words = words[1:]
    words = [w for w in words if w not in ROLE_WORDS and w not in OUTCOME_WORDS]
    if not words:
        return True   # a name of the text's part only (kTitleText) says no wording to contradict
    for w in words:
        for x in said:
            if same_word(w, x) or any(same_word(w, a) and same_word(x, b) or same_word(w, b) and same_word(x, a)
                                      for a, b, _ in SYNONYMS):
                return True
    return False


def is_text_name(name):
    return "text" in (w.lower() for w in rx.findall(r"[A-Z][a-z]*|[a-z]+", name.split("::")[-1]))


def english_texts(root):
    for d, _, files in os.walk(root):
        if "ENU.xml" in files and os.path.basename(d) == "Language":
            path = os.path.join(d, "ENU.xml")
            tree = ET.parse(path)
            return [(e.text or "") for e in tree.getroot().iter("string")], path
    return None, None


def read_unreviewed(path):
    """(file, constant) pairs of text_names_unreviewed.txt: "file constant number" lines."""
    pairs = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                line = line.split("#", 1)[0].split()
                if len(line) == 3 and line[2].isdigit():
                    pairs[(line[0], line[1])] = int(line[2])
    return pairs


def check(root, unreviewed=None, notes=None):
    unreviewed = dict(unreviewed or {})
    texts, path = english_texts(root)
    if texts is None:
        return ["no Language/ENU.xml under " + root], 0
    scanner = Scanner(root)
    uses = scanner.scan()
    problems = list(scanner.problems)
    by_number = {}
    for n, rel, line in uses:
        if n < 0 or (n == 0 and (rel, line) not in scanner.zero_calls):
            continue   # 0 and below stand for "no text" in the tables
        by_number.setdefault(n, []).append("%s:%d" % (rel, line))
    for n in sorted(by_number):
        where = by_number[n]
        if n < 0 or n >= len(texts):
            problems.append("text %d is not in %s (used at %s)" % (n, os.path.basename(path), ", ".join(where[:3])))
        elif not texts[n].strip():
            problems.append("text %d is empty (used at %s)" % (n, ", ".join(where[:3])))
    # A number says one thing: a constant named for another wording shows
    # the operator a wrong text where it is used.
    sources = {s.rel: s for s in scanner.sources}
    for (name, rel), n in sorted(scanner.named.items(), key=lambda kv: (kv[0][1], kv[0][0])):
        if not is_text_name(name) or not (0 <= n < len(texts)) or not texts[n].strip():
            continue
        fits = name_fits(name, texts[n])
        if not fits and unreviewed.get((rel, name)) == n:
            del unreviewed[(rel, name)]
            if notes is not None:
                notes.append('%s: %s names text %d "%s" (not yet reviewed)' % (rel, name, n, texts[n].strip()))
            continue
        if not fits:
            m = rx.search(r"\b" + name + r"\s*=\s*" + str(n) + r"\b", sources[rel].code)
            where = "%s:%d" % (rel, sources[rel].line_of(m.start())) if m else rel
            problems.append('%s: %s names text %d "%s", which it does not tell' % (where, name, n, texts[n].strip()))
    for (rel, name), n in sorted(unreviewed.items()):
        problems.append("%s %s %d is listed as not yet reviewed, but it fits its text or is gone: take it off the list"
                        % (rel, name, n))
    named_in = {}
    for (name, rel), n in scanner.named.items():
        if is_text_name(name):
            named_in.setdefault((rel, n), []).append(name)
    for n, rel, line in sorted(set(scanner.literals)):
        names = named_in.get((rel, n))
        if names:
            problems.append("%s:%d: text %d is asked for by its number where %s names it in this file"
                            % (rel, line, n, " and ".join(sorted(names))))
    for n, rel, line, places in scanner.filled:
        if not (0 <= n < len(texts) and texts[n].strip()):
            continue
        held = placeholders(texts[n])
        if not held:
            problems.append("text %d has no %%1 for the .arg() at %s:%d" % (n, rel, line))
        elif len(held) != places:
            # Qt fills the lowest places first: a place more shows "%2" to the
            # operator, a place fewer drops the argument.
            problems.append("text %d holds %d places (%s) for the %d that .arg() fills at %s:%d"
                            % (n, len(held), " ".join("%%%d" % k for k in held), places, rel, line))
    return problems, len(by_number)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "..", "src")
    notes = []
    unreviewed = read_unreviewed(os.path.join(os.path.dirname(os.path.abspath(__file__)), "text_names_unreviewed.txt"))
    problems, count = check(os.path.abspath(root), unreviewed, notes)
    for p in problems:
        print(p)
    print("%d text numbers used, %d problems, %d text constants not yet reviewed" % (count, len(problems), len(notes)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
