#!/usr/bin/env python3
"""Cases of the wait check over small sources of its own."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bench_waits_check  # noqa: E402


def found(source):
    text = bench_waits_check.strip_comments_and_strings(source)
    return [text.count('\n', 0, offset) + 1 for offset, _ in bench_waits_check.spinning_calls(text)]


class SpinningWaits(unittest.TestCase):
    # (name, source, lines reported)
    CASES = [
        ('while around processEvents with a time limit',
         'while (!done) {\n    QApplication::processEvents(QEventLoop::AllEvents, 2);\n}\n', [2]),
        ('while around processEvents without one',
         'while (!done)\n    QCoreApplication::processEvents();\n', [2]),
        ('for without a step',
         'for (QElapsedTimer t; !placed && t.elapsed() < 30000;) {\n    if (!t.isValid())\n        t.start();\n'
         '    QApplication::processEvents(QEventLoop::AllEvents, 5);\n}\n', [4]),
        ('do-while',
         'do {\n    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);\n} while (!done);\n', [2]),
        ('nested in work of the loop',
         'while (next < n) {\n    for (int i = 0; i < 10; ++i)\n        login(next++);\n'
         '    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);\n}\n', [4]),
        ('yield', 'while (!flag.load())\n    std::this_thread::yield();\n', [2]),
        ('sched_yield', 'while (!flag.load()) { sched_yield(); }\n', [1]),
        ('usleep of zero', 'while (!flag) usleep(0);\n', [1]),
        ('sleep_for of zero', 'while (!flag) std::this_thread::sleep_for(std::chrono::milliseconds(0));\n', [1]),
        ('sleep_for of 0ms', 'while (!flag) std::this_thread::sleep_for(0ms);\n', [1]),
        # A posted event that ends the wait is sent at the start of a pass,
        # which then sleeps on Qt's Unix dispatcher: the loop never looks again.
        ('processEvents waiting for events alone',
         'while (!rec.got)\n    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);\n', [2]),
        ('posted events sent after the sleep',
         'while (!done()) {\n    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);\n'
         '    QCoreApplication::sendPostedEvents();\n}\n', [2]),
        # Waits that sleep.
        ('posted events sent and looked at before the sleep',
         'while (!done()) {\n    QCoreApplication::sendPostedEvents();\n    if (done())\n        break;\n'
         '    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);\n}\n', []),
        ('the wait of its own', 'zez::processEventsUntil([&rec] { return rec.got; });\n', []),
        ('event loop pumped for a time', 'while (!ready() && t.elapsed() < 30000)\n    pump(20);\n', []),
        ('usleep of a millisecond', 'while (!flag) usleep(1000);\n', []),
        ('sleep_for of 50 ms', 'while (!pred()) {\n    std::this_thread::sleep_for(50ms);\n}\n', []),
        # Not waits.
        ('for walking over keystrokes',
         'for (int n = 1; n <= text.size(); ++n) {\n    field->setText(text.left(n));\n'
         '    QCoreApplication::processEvents();\n}\n', []),
        ('processEvents once, outside a loop', 'view.show();\nQCoreApplication::processEvents();\n', []),
        ('in a comment',
         'while (x) {\n    // a loop of processEvents(QEventLoop::AllEvents, 2) calls would spin\n    pump(5);\n}\n', []),
        ('in a string', 'while (x) {\n    log("processEvents(); yield();");\n    pump(5);\n}\n', []),
    ]

    def test_cases(self):
        for name, source, lines in self.CASES:
            with self.subTest(name):
                self.assertEqual(found(source), lines)


if __name__ == '__main__':
    unittest.main()
