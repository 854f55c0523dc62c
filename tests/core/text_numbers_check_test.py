#!/usr/bin/python3
"""The text-number check finds the numbers of every way of asking it knows,
names an empty or missing text with the file that uses it, and refuses a way
of asking it cannot read; it names a text constant whose name tells another
wording than its text, and a bare number where the file names it."""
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


# Worded texts for the rules of a text constant's name.
WORDED = ["Port", "Save failed.", "OK", "Download", "Information", "Start time", "Saving failed.", "Search",
          "A", "s", "00:00:00/00:00:00", "%1 s left"]
WORDED_ENU = ('<?xml version="1.0"?><resources>' +
              "".join('<string n="%d">%s</string>' % (n, w) for n, w in enumerate(WORDED)) + "</resources>")

# (what, source of one file, problems expected: substrings, in order)
NAME_CASES = [
    ("a name of its wording", 'constexpr int kPortColumnText = 0;\nvoid f() { languageText(kPortColumnText); }', []),
    ("a column named for another wording", 'constexpr int kNameColumnText = 0;\nvoid f() { languageText(kNameColumnText); }',
     ['src/a.cpp:1: kNameColumnText names text 0 "Port", which it does not tell']),
    ("an outcome word alone ties no name", 'constexpr int kClearFailedText = 1;\nvoid f() { languageText(kClearFailedText); }',
     ['kClearFailedText names text 1 "Save failed."']),
    ("one word told two ways", 'constexpr int kSaveFailedText = 6;\nvoid f() { languageText(kSaveFailedText); }', []),
    ("a page prefix the text does not hold", 'constexpr int kCutTextDownload = 2;\nvoid f() { languageText(kCutTextDownload); }',
     ['kCutTextDownload names text 2 "OK"']),
    ("a page prefix before a fitting word", 'constexpr int kCutTextDownload = 3;\nvoid f() { languageText(kCutTextDownload); }',
     []),
    ("a synonym of the table", 'constexpr int kPageTextBegin = 5, kEvtTextFilter = 7, kPageTextPrompt = 4;\n'
     'void f() { languageText(kPageTextBegin); languageText(kEvtTextFilter); languageText(kPageTextPrompt); }', []),
    ("a text of no word of its own: a letter or a time pattern",
     'constexpr int kChannelPrefixText = 8, kUnitText = 9, kNoTimeText = 10;\n'
     'void f() { languageText(kChannelPrefixText); languageText(kUnitText); languageText(kNoTimeText); }', []),
    ("a letter beside a word leaves the word to tell", 'constexpr int kUnitText = 11;\nvoid f() { languageText(kUnitText); }',
     ['kUnitText names text 11 "%1 s left"']),
    ("a name of the text's part only", 'constexpr int kTitleText = 4;\nvoid f() { languageText(kTitleText); }', []),
    ("an enum member named for another wording", 'enum Texts { kDownloadText = 2 };\nvoid f() { languageText(kDownloadText); }',
     ['kDownloadText names text 2 "OK"']),
    ("a constant not named a text is not read for its wording",
     'constexpr int kRetries = 3;\nvoid f() { languageText(kRetries); }', []),
    ("a constant never asked for as a text", 'constexpr int kPortText = 3;\nvoid f() { languageText(0); }', []),
    ("a bare number where the file names it", 'constexpr int kPortText = 0;\n'
     'void f(bool b) { languageText(kPortText); languageText(b ? 7 : 0); }',
     ["src/a.cpp:2: text 0 is asked for by its number where kPortText names it in this file"]),
]


def run_check(source, enu, unreviewed=None, notes=None):
    with tempfile.TemporaryDirectory() as d:
        root = os.path.join(d, "src")
        os.makedirs(os.path.join(root, "data", "Language"))
        with open(os.path.join(root, "data", "Language", "ENU.xml"), "w") as f:
            f.write(enu)
        with open(os.path.join(root, "a.cpp"), "w") as f:
            f.write(source)
        return check.check(root, unreviewed, notes)[0]


class TextNumbersCheck(unittest.TestCase):
    def run_case(self, source):
        return run_check(source, ENU)

    def test_each_way_of_asking(self):
        for what, source, expected in CASES:
            with self.subTest(what):
                problems = self.run_case(source)
                self.assertEqual(len(problems), len(expected), problems)
                for p, e in zip(problems, expected):
                    self.assertIn(e, p)



class TextConstantNames(unittest.TestCase):
    def test_each_name(self):
        for what, source, expected in NAME_CASES:
            with self.subTest(what):
                problems = run_check(source, WORDED_ENU)
                self.assertEqual(len(problems), len(expected), problems)
                for p, e in zip(problems, expected):
                    self.assertIn(e, p)

    def test_unreviewed_list(self):
        source = 'constexpr int kNameColumnText = 0, kPortText = 0;\nvoid f() { languageText(kNameColumnText); }\n' \
                 'void g() { languageText(kPortText); }'
        # (what, list, problems expected, notes expected)
        cases = [
            ("a listed misfit is a note", {("src/a.cpp", "kNameColumnText"): 0}, [], ["kNameColumnText names text 0"]),
            ("a listed misfit of another number is still a fault", {("src/a.cpp", "kNameColumnText"): 3},
             ["kNameColumnText names text 0", "src/a.cpp kNameColumnText 3 is listed"], []),
            ("a listed constant that fits must leave the list",
             {("src/a.cpp", "kNameColumnText"): 0, ("src/a.cpp", "kPortText"): 0},
             ["src/a.cpp kPortText 0 is listed as not yet reviewed, but it fits"], ["kNameColumnText"]),
            ("a listed constant that is gone must leave the list",
             {("src/a.cpp", "kNameColumnText"): 0, ("src/b.cpp", "kOldText"): 1},
             ["src/b.cpp kOldText 1 is listed"], ["kNameColumnText"]),
        ]
        for what, listed, expected, expected_notes in cases:
            with self.subTest(what):
                notes = []
                problems = run_check(source, WORDED_ENU, listed, notes)
                self.assertEqual(len(problems), len(expected), problems)
                for p, e in zip(problems, expected):
                    self.assertIn(e, p)
                self.assertEqual(len(notes), len(expected_notes), notes)
                for n, e in zip(notes, expected_notes):
                    self.assertIn(e, n)


if __name__ == "__main__":
    unittest.main()
