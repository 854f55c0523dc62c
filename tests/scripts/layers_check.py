#!/usr/bin/env python3
"""Checks the house rules of the source tree that the compiler does not:

- a folder of src/ includes headers of its own floor and the floors below,
  never of a floor above, except the reaches up that the README names with
  their reason (and every reach it names must still be there, so the list
  only shrinks);
- no source file is longer than 1,500 lines.

The floors and the named reaches are written once, in the README's Layout
section ("Floors" and "Reaches up"). An include is matched to a header of the
tree by its path's end; a header of the including folder wins, and of several
folders the lowest is taken, so that a name two floors share is no reach.

Usage: layers_check.py REPO_ROOT
"""
import collections
import os
import re
import sys

MAX_LINES = 1500
SOURCE_SUFFIXES = ('.c', '.cc', '.cpp', '.h', '.hpp', '.py', '.js', '.sh')
LINE_CHECKED = ('src', 'tests', 'tools', 'bench', 'fuzz', 'scripts')
INCLUDE = re.compile(r'\s*#\s*include\s*"([^"]+)"')
FOLDER = re.compile(r'`(?:src/)?([A-Za-z_]+)`')


def read_readme(path):
    """The floors ({folder: floor}) and the named reaches ({(from, to): why})."""
    floors, reaches = {}, {}
    section = None
    with open(path, encoding='utf-8') as f:
        for line in f:
            if line.startswith('#'):
                title = line.strip('#').strip().lower()
                section = 'floors' if title.startswith('floors') else 'reaches' if title.startswith('reaches up') else None
                continue
            cells = [c.strip() for c in line.strip().strip('|').split('|')] if line.startswith('|') else []
            if section == 'floors' and len(cells) >= 2 and cells[0].isdigit():
                for name in FOLDER.findall(cells[1]):
                    floors[name] = int(cells[0])
            elif section == 'reaches' and len(cells) >= 3:
                a, b = FOLDER.findall(cells[0]), FOLDER.findall(cells[1])
                if a and b and cells[2]:
                    reaches[(a[0], b[0])] = cells[2]
    return floors, reaches


def source_files(root, top):
    for folder, dirs, names in os.walk(os.path.join(root, top)):
        dirs[:] = [d for d in dirs if not d.startswith('.')]
        for name in names:
            if name.endswith(SOURCE_SUFFIXES):
                yield os.path.relpath(os.path.join(folder, name), root)


def upward_includes(root, floors):
    """{(from, to): [file -> include, ...]} of every include that reaches up."""
    headers = collections.defaultdict(list)
    files = list(source_files(root, 'src'))
    for rel in files:
        if rel.endswith(('.h', '.hpp')):
            headers[os.path.basename(rel)].append(rel)
    found = collections.defaultdict(list)
    for rel in files:
        if not rel.endswith(('.c', '.cc', '.cpp', '.h', '.hpp')):
            continue
        top = rel.split(os.sep)[1]
        if top not in floors:
            continue
        with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
            for line in f:
                m = INCLUDE.match(line)
                if not m:
                    continue
                name = m.group(1)
                candidates = headers.get(os.path.basename(name), [])
                if any(c.split(os.sep)[1] == top for c in candidates):
                    continue
                candidates = [c for c in candidates if c.endswith(name)] or candidates
                tops = {c.split(os.sep)[1] for c in candidates if c.split(os.sep)[1] in floors}
                if not tops:
                    continue
                to = min(tops, key=lambda t: floors[t])
                if floors[to] > floors[top]:
                    found[(top, to)].append('%s -> %s' % (rel, name))
    return found


def long_files(root):
    out = []
    for top in LINE_CHECKED:
        for rel in source_files(root, top):
            with open(os.path.join(root, rel), encoding='utf-8', errors='replace') as f:
                n = sum(1 for _ in f)
            if n > MAX_LINES:
                out.append((rel, n))
    return sorted(out)


def check(root):
    """The problems found, one line each."""
    floors, reaches = read_readme(os.path.join(root, 'README.md'))
    if not floors:
        return ['README.md: no "Floors" table in its Layout section']
    problems = []
    present = set(os.listdir(os.path.join(root, 'src')))
    for name in sorted(present):
        if os.path.isdir(os.path.join(root, 'src', name)) and name not in floors and name != 'pch':
            problems.append('src/%s has no floor in the README' % name)
    found = upward_includes(root, floors)
    for (a, b), where in sorted(found.items()):
        if (a, b) not in reaches:
            problems.append('src/%s (floor %d) includes src/%s (floor %d): %s'
                            % (a, floors[a], b, floors[b], '; '.join(where[:5])))
    for (a, b) in sorted(reaches):
        if (a, b) not in found:
            problems.append('the README names a reach up from src/%s to src/%s that is gone: take it off' % (a, b))
    for rel, n in long_files(root):
        problems.append('%s has %d lines (at most %d)' % (rel, n, MAX_LINES))
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    problems = check(root)
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
