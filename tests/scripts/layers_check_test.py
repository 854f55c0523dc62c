#!/usr/bin/env python3
"""Cases of the layer and file-length check over small trees of its own."""
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import layers_check  # noqa: E402

README = '''# x

## Layout

### Floors

| floor | folders |
|---|---|
| 2 | `top` |
| 1 | `low`, `side` |

### Reaches up

| from | to | why |
|---|---|---|
%s
'''


def tree(files, reaches=''):
    root = tempfile.mkdtemp()
    with open(os.path.join(root, 'README.md'), 'w') as f:
        f.write(README % reaches)
    for rel, text in files.items():
        path = os.path.join(root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)
    return root


BASE = {'src/top/a.h': '', 'src/low/b.h': '', 'src/side/c.h': ''}


class LayersCheck(unittest.TestCase):
    def test_cases(self):
        named = '| `low` | `top` | the reason |'
        cases = [
            # (what, extra files, reaches, problems that must appear, count)
            ('down and across a floor', {'src/top/x.cpp': '#include "b.h"\n#include "c.h"\n',
                                         'src/low/y.cpp': '#include "c.h"\n'}, '', [], 0),
            ('up, not named', {'src/low/y.cpp': '#include "a.h"\n'}, '', ['src/low (floor 1) includes src/top'], 1),
            ('up, named', {'src/low/y.cpp': '#include "a.h"\n'}, named, [], 0),
            ('named, but gone', {}, named, ['reach up from src/low to src/top that is gone'], 1),
            ('own header of the same name wins', {'src/low/a.h': '', 'src/low/y.cpp': '#include "a.h"\n'}, '', [], 0),
            ('by path, the folder it names', {'src/low/y.cpp': '#include "top/a.h"\n', 'src/side/a.h': ''}, '',
             ['includes src/top'], 1),
            ('folder without a floor', {'src/new/z.cpp': ''}, '', ['src/new has no floor'], 1),
            ('a long file', {'tests/low/t.cpp': 'x\n' * 1501}, '', ['tests/low/t.cpp has 1501 lines'], 1),
            ('at the limit', {'tools/t.py': 'x\n' * 1500}, '', [], 0),
        ]
        for what, extra, reaches, expected, count in cases:
            with self.subTest(what):
                files = dict(BASE)
                files.update(extra)
                problems = layers_check.check(tree(files, reaches))
                self.assertEqual(len(problems), count, problems)
                for e in expected:
                    self.assertTrue(any(e in p for p in problems), (e, problems))

    def test_no_floors_table(self):
        root = tree(BASE)
        with open(os.path.join(root, 'README.md'), 'w') as f:
            f.write('# nothing here\n')
        self.assertEqual(len(layers_check.check(root)), 1)


if __name__ == '__main__':
    unittest.main()
