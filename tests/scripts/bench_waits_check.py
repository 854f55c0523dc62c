#!/usr/bin/env python3
"""Checks that no wait of the benchmarks or of the program spins, or sleeps
past the event that ended it.

A benchmark's wait must sleep until what it waits for happens (an event
loop ended by the awaited signal or a timer, a condition variable, poll on
a socket): a loop that spins takes a core beside what it measures, and its
CPU is counted as the program's. Found here, in the C++ sources under
bench/ and src/:

- a `while` or `do` loop, or a `for` loop without a step (`for (init; cond;)`),
  whose body calls processEvents without QEventLoop::WaitForMoreEvents:
  processEvents returns at once when nothing is pending, with or without a
  time limit, so the loop spins;
- a loop whose body yields the CPU without sleeping: std::this_thread::
  yield(), sched_yield(), usleep(0), a sleep_for of zero.

- a waiting loop whose body calls processEvents with
  QEventLoop::WaitForMoreEvents and does not send the posted events before
  it: Qt's dispatcher on Unix without GLib sends them at the start of the
  call and then sleeps until the next event, so a posted event that ended
  the wait is followed by a sleep that nothing may end. zez::
  processEventsUntil waits the right way.

A `for` loop with a step walks over work (a keystroke each turn, say), and
processEvents there hands the events of that work to the loop: not a wait.

Usage: bench_waits_check.py REPO_ROOT
"""
import os
import re
import sys

SUFFIXES = ('.cpp', '.h')
PROCESS = re.compile(r'\bprocessEvents\s*\(([^;]*)\)\s*;')
SEND_POSTED = re.compile(r'\bsendPostedEvents\s*\(')
FOLDERS = ('bench', 'src')
YIELD = re.compile(r'\b(?:std::this_thread::yield|sched_yield)\s*\(\s*\)|\busleep\s*\(\s*0\s*\)|'
                   r'\bsleep_for\s*\(\s*(?:(?:std::chrono::)?\w+\s*[({]\s*)?0\s*(?:ms|us|ns|s)?\s*[)}]?\s*\)')
LOOP_HEAD = re.compile(r'\b(while|for)\s*\(')
DO_HEAD = re.compile(r'\bdo\s*\{')


def strip_comments_and_strings(text):
    """The text with comments and string/char literals blanked (lengths and
    line breaks kept, so that offsets and line numbers stay)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith('//', i):
            j = text.find('\n', i)
            j = n if j < 0 else j
            out.append(' ' * (j - i))
            i = j
        elif text.startswith('/*', i):
            j = text.find('*/', i + 2)
            j = n if j < 0 else j + 2
            out.append(re.sub(r'[^\n]', ' ', text[i:j]))
            i = j
        elif c in '"\'':
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == '\\' else 1
            j = min(n, j + 1)
            out.append(c + ' ' * (j - i - 2) + c if j - i >= 2 else c)
            i = j
        else:
            out.append(c)
            i += 1
    return ''.join(out)


def matching(text, i, opening, closing):
    """Index just past the bracket that closes the one at `i`."""
    depth = 0
    for j in range(i, len(text)):
        if text[j] == opening:
            depth += 1
        elif text[j] == closing:
            depth -= 1
            if depth == 0:
                return j + 1
    return len(text)


def loops(text):
    """(kind, header, body start, body end) of every while, do-while and
    for loop (a do-while as a while: its `while (...);` is left out)."""
    for m in DO_HEAD.finditer(text):
        start = m.end() - 1
        yield 'while', '', start, matching(text, start, '{', '}')
    for m in LOOP_HEAD.finditer(text):
        open_paren = m.end() - 1
        close = matching(text, open_paren, '(', ')')
        header = text[open_paren + 1:close - 1]
        k = close
        while k < len(text) and text[k].isspace():
            k += 1
        if k >= len(text) or text[k] == ';':
            continue
        if text[k] == '{':
            end = matching(text, k, '{', '}')
        else:
            # One statement: up to its semicolon (a nested loop or block
            # is found on its own).
            end = text.find(';', k)
            end = len(text) if end < 0 else end + 1
        yield m.group(1), header, k, end


def spinning_calls(text):
    """(offset, what) of each spinning wait in `text` (comments and strings
    already blanked)."""
    found = {}
    for kind, header, start, end in loops(text):
        if kind == 'for':
            parts = header.split(';')
            if len(parts) == 3 and parts[2].strip():
                continue  # walks over work
        body = text[start:end]
        for p in PROCESS.finditer(body):
            if 'WaitForMoreEvents' not in p.group(1):
                found[start + p.start()] = 'processEvents in a waiting loop returns at once: the loop spins'
            elif not SEND_POSTED.search(body, 0, p.start()):
                found[start + p.start()] = ('processEvents(WaitForMoreEvents) in a waiting loop may sleep past the '
                                            'posted event that ended the wait: use zez::processEventsUntil')
        for y in YIELD.finditer(body):
            found[start + y.start()] = 'a loop that yields without sleeping spins'
    return sorted(found.items())


def check(root):
    problems = []
    for top in FOLDERS:
        for folder, dirs, names in os.walk(os.path.join(root, top)):
            dirs[:] = sorted(d for d in dirs if not d.startswith('.'))
            for name in sorted(names):
                if not name.endswith(SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                with open(path, encoding='utf-8', errors='replace') as f:
                    text = strip_comments_and_strings(f.read())
                for offset, what in spinning_calls(text):
                    line = text.count('\n', 0, offset) + 1
                    problems.append('%s:%d: %s' % (os.path.relpath(path, root), line, what))
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    problems = check(sys.argv[1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == '__main__':
    sys.exit(main())
