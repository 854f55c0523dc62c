#!/usr/bin/python3
"""The text-number check finds the numbers of every way of asking it knows,
names an empty or missing text with the file that uses it, and refuses a way
of asking it cannot read."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import text_numbers_check as check  # noqa: E402

# Texts 0..9: 0 and 5 are empty, the others filled, 3 with a place to fill.
ENU = ('<?xml version="1.0"?><resources>' +
       "".join('<string n="%d">%s</string>' % (n, "" if n in (0, 5) else "t%d %%1" % n if n == 3 else "t%d" % n)
               for n in range(10)) +
       '<string n="10">%1 of %2</string><string n="11">%L1 in %2</string><string n="12">at %2</string>'
       "</resources>")

# (what, source of one file, problems expected: substrings, in order)
CASES = [
    ("a literal", 'void f() { languageText(5); }', ["text 5 is empty (used at src/a.cpp:1)"]),
    ("a ternary", 'void f(bool b) { wText(b ? 3 : 5); }', ["text 5 is empty"]),
    ("a number past the table", 'void f() { uiText(99); }', ["text 99 is not in ENU.xml (used at src/a.cpp:1)"]),
    ("a named constant", 'constexpr int kText = 5;\nvoid f() { languageText(kText); }', ["text 5 is empty (used at src/a.cpp:2)"]),
    ("an enum member", 'enum T { A = 3, B };\nvoid f() { languageText(B); }', []),
    ("an enum member that is empty", 'enum T { A = 4, B };\nvoid f() { languageText(B); }', ["text 5 is empty"]),
    ("a forwarder", 'void toast(int text) { show(languageText(text)); }\nvoid g() { toast(5); }',
     ["text 5 is empty (used at src/a.cpp:2)"]),
    ("another class's member of a forwarder's name",
     'QString f(const Row &q) { auto text = [](int n) { return languageText(n); };\n'
     '    return text(3) + q.text(5) + p->text(0); }', []),
    ("a list forwarder", 'void fill(std::initializer_list<int> ids) { for (int id : ids) add(languageText(id)); }\n'
     'void g() { fill({1, 5}); }', ["text 5 is empty"]),
    ("a struct table", 'struct Row { const char *key; int text; };\nconst Row kRows[] = {{"a", 1}, {"b", 5}};\n'
     'void f() { for (const Row &r : kRows) languageText(r.text); }', ["text 5 is empty"]),
    ("an unnamed row type", 'const struct { int tip; int text; } rows[] = {{5, 2}};\n'
     'void f() { for (const auto &r : rows) languageText(r.text); }', []),
    ("a pair table", 'const QPair<int, int> days[] = {{7, 1}, {5, 2}};\n'
     'void f() { for (const auto &d : days) languageText(d.first); }', ["text 5 is empty"]),
    ("an assigned variable", 'void f(int c) { int text = 1; if (c) text = 5; languageText(text); }',
     ["text 5 is empty"]),
    ("a function returning numbers", 'int pick(int c) { if (c) return 5; return 2; }\n'
     'void f(int c) { languageText(pick(c)); }', ["text 5 is empty"]),
    ("a marker", 'void f(int d) {\n    // texts: 3-5\n    languageText(3 + d);\n}', ["text 5 is empty (used at src/a.cpp:3)"]),
    ("a text that .arg() fills without its place", 'void f(int n) { label(languageText(4).arg(n)); }',
     ["text 4 has no %1 for the .arg() at src/a.cpp:1"]),
    # Texts 10 and 11 hold two places, 12 holds %2 only.
    ("two places filled by two .arg()", 'void f(int a, int b) { label(languageText(10).arg(a).arg(b)); }', []),
    ("two places filled by one .arg() of two strings", 'void f() { label(languageText(11).arg(a, b)); }', []),
    ("a number with its field width fills one place",
     'void f(double r) { label(languageText(3).arg(r, 0, \'f\', 2)); }', []),
    ("two places, one filled", 'void f(int a) { label(languageText(10).arg(a)); }',
     ["text 10 holds 2 places (%1 %2) for the 1 that .arg() fills at src/a.cpp:1"]),
    ("one place, two filled", 'void f(int a, int b) { label(languageText(3).arg(a).arg(b)); }',
     ["text 3 holds 1 places (%1) for the 2 that .arg() fills at src/a.cpp:1"]),
    ("the lowest place first, whatever its number", 'void f(int a) { label(languageText(12).arg(a)); }', []),
    ("a list filled at run time", 'struct Row { int text; };\nQVector<Row> m_rows;\n'
     'void f() { for (Row &r : m_rows) languageText(r.text); }',
     ["src/a.cpp:3: cannot read the text number of languageText(r.text)"]),
    ("a form it cannot read", 'void f(int d) { languageText(3 + d); }',
     ["src/a.cpp:1: cannot read the text number of languageText(3 + d)"]),
]


class TextNumbersCheck(unittest.TestCase):
    def run_case(self, source):
        with tempfile.TemporaryDirectory() as d:
            root = os.path.join(d, "src")
            os.makedirs(os.path.join(root, "data", "Language"))
            with open(os.path.join(root, "data", "Language", "ENU.xml"), "w") as f:
                f.write(ENU)
            with open(os.path.join(root, "a.cpp"), "w") as f:
                f.write(source)
            return check.check(root)[0]

    def test_each_way_of_asking(self):
        for what, source, expected in CASES:
            with self.subTest(what):
                problems = self.run_case(source)
                self.assertEqual(len(problems), len(expected), problems)
                for p, e in zip(problems, expected):
                    self.assertIn(e, p)


if __name__ == "__main__":
    unittest.main()
