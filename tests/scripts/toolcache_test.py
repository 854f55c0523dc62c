#!/usr/bin/env python3
"""Cases of the suites' ffmpeg/ffprobe cache, in front of stand-in tools that
count their runs and write what they were asked, so that a kept result that
is wrong or a run kept that must not be shows."""
import os
import stat
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SHIMS = os.path.join(HERE, '..', 'support', 'toolcache')

# The stand-in ffmpeg writes its arguments (output left out) and the bytes of
# its -i files into its last argument (standard output for "-" or "pipe:1"); the stand-in ffprobe prints its
# arguments and the input's bytes. Each run adds a line to runs.txt; a file
# named "fail" makes them exit 1.
FAKE = r'''#!/bin/sh
d=$(dirname "$0")
echo "$(basename "$0")" >> "$d/runs.txt"
[ -f "$d/fail" ] && exit 1
if [ "$(basename "$0")" = ffmpeg ]; then
  last=""; for a in "$@"; do last=$a; done
  out=$last
  case $out in -|pipe:|pipe:1) out=/dev/stdout ;; *) : > "$out" ;; esac
  prev=""
  for a in "$@"; do
    [ "$a" = "$last" ] && continue
    echo "$a" >> "$out"
    [ "$prev" = "-i" ] && [ -f "$a" ] && cat "$a" >> "$out"
    prev=$a
  done
else
  for a in "$@"; do echo "$a"; [ -f "$a" ] && cat "$a"; done
fi
exit 0
'''


class ToolCache(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name
        self.fake = os.path.join(self.dir, 'real')
        os.mkdir(self.fake)
        for name in ('ffmpeg', 'ffprobe'):
            p = os.path.join(self.fake, name)
            with open(p, 'w') as f:
                f.write(FAKE)
            os.chmod(p, os.stat(p).st_mode | stat.S_IEXEC)
        self.env = dict(os.environ)
        self.env['PATH'] = os.pathsep.join([os.path.abspath(SHIMS), self.fake, '/usr/bin', '/bin'])
        self.env['ZEZ_TOOL_CACHE'] = os.path.join(self.dir, 'cache')

    def tearDown(self):
        self.tmp.cleanup()

    def runs(self):
        p = os.path.join(self.fake, 'runs.txt')
        if not os.path.exists(p):
            return 0
        with open(p) as f:
            return len(f.read().split())

    def tool(self, name, *args):
        return subprocess.run([name] + list(args), env=self.env, capture_output=True, cwd=self.dir)

    def path(self, name, content=None):
        p = os.path.join(self.dir, name)
        if content is not None:
            with open(p, 'wb') as f:
                f.write(content)
        return p

    def read(self, p):
        with open(p, 'rb') as f:
            return f.read()

    def test_kept_runs(self):
        # (what, first run's arguments, second run's, the second is kept)
        src_a = self.path('a.bin', b'AAAA')
        src_b = self.path('b.bin', b'BBBB')
        src_a2 = self.path('a2.bin', b'AAAA')
        lavfi = ['-y', '-f', 'lavfi', '-i', 'testsrc=size=96x64']
        cases = [
            ('the same pattern made again', lavfi + ['-c:v', 'x'], lavfi + ['-c:v', 'x'], True),
            ('other encoder settings', lavfi + ['-c:v', 'x'], lavfi + ['-c:v', 'y'], False),
            ('an input with the same bytes elsewhere', ['-y', '-i', src_a, '-c', 'copy'],
             ['-y', '-i', src_a2, '-c', 'copy'], True),
            ('an input with other bytes', ['-y', '-i', src_a, '-c', 'copy'], ['-y', '-i', src_b, '-c', 'copy'], False),
        ]
        for n, (what, first, second, kept) in enumerate(cases):
            with self.subTest(what):
                out1 = self.path('o%d_1.h264' % n)
                out2 = self.path('o%d_2.h264' % n)
                self.assertEqual(self.tool('ffmpeg', *(first + [out1])).returncode, 0)
                before = self.runs()
                self.assertEqual(self.tool('ffmpeg', *(second + [out2])).returncode, 0)
                self.assertEqual(self.runs() == before, kept)
                # A kept result is the first run's file; one not kept is what
                # the tool wrote for the second run itself.
                if kept:
                    self.assertEqual(self.read(out2), self.read(out1))
                else:
                    inputs = {src_a, src_b, src_a2}
                    expected = b''.join(a.encode() + b'\n' + (self.read(a) if a in inputs else b'') for a in second)
                    self.assertEqual(self.read(out2), expected)

    def test_a_bounded_run_to_standard_output_is_kept(self):
        # A simulator's snapshot picture: one frame to standard output.
        # (what, arguments, a second run with them is kept)
        cases = [
            ('one frame', ['-f', 'lavfi', '-i', 'color=c=red', '-frames:v', '1', '-f', 'mjpeg', '-'], True),
            ('a duration', ['-f', 'lavfi', '-i', 'testsrc', '-t', '2', '-f', 'h264', 'pipe:1'], True),
            ('unbounded, a live reader\'s', ['-f', 'lavfi', '-i', 'testsrc', '-f', 'h264', '-'], False),
            ('paced', ['-re', '-f', 'lavfi', '-i', 'testsrc', '-t', '2', '-f', 'h264', '-'], False),
        ]
        for what, args, kept in cases:
            with self.subTest(what):
                first = self.tool('ffmpeg', *args)
                before = self.runs()
                second = self.tool('ffmpeg', *args)
                self.assertEqual(self.runs() == before, kept)
                self.assertEqual(second.returncode, 0)
                # The arguments the stand-in wrote, given back whole.
                self.assertEqual(second.stdout, first.stdout)
                self.assertEqual(second.stdout, ''.join(a + '\n' for a in args[:-1]).encode())

    def test_runs_that_go_to_the_real_tool(self):
        # (what, arguments with OUT for the output): each runs every time.
        other = self.path('other.txt', b'x')
        cases = [
            ('a live source', ['-y', '-i', 'rtsp://127.0.0.1/x', 'OUT']),
            ('a paced run', ['-y', '-re', '-f', 'lavfi', '-i', 'testsrc', 'OUT']),
            ('a second output', ['-y', '-f', 'lavfi', '-i', 'testsrc', self.path('second.ts'), 'OUT']),
            ('a file a filter reads', ['-y', '-f', 'lavfi', '-i', 'testsrc', '-vf', 'subtitles=' + other, 'OUT']),
            ('a numbered picture series', ['-y', '-f', 'lavfi', '-i', 'testsrc', self.path('f%03d.png')]),
            ('to standard output', ['-y', '-f', 'lavfi', '-i', 'testsrc', '-f', 'h264', '-']),
            ('an input that is not a file', ['-y', '-i', self.path('missing.bin'), 'OUT']),
        ]
        for n, (what, args) in enumerate(cases):
            with self.subTest(what):
                args = [self.path('out%d.ts' % n) if a == 'OUT' else a for a in args]
                before = self.runs()
                self.tool('ffmpeg', *args)
                self.tool('ffmpeg', *args)
                self.assertEqual(self.runs() - before, 2)

    def test_an_existing_output_without_overwrite_goes_to_the_tool(self):
        out = self.path('exists.ts', b'old')
        args = ['-f', 'lavfi', '-i', 'testsrc', out]
        self.tool('ffmpeg', '-y', *args[:-1], self.path('fresh.ts'))
        before = self.runs()
        self.tool('ffmpeg', *args)
        self.assertEqual(self.runs() - before, 1)

    def test_a_kept_run_used_again_is_marked_used(self):
        # scripts/test.sh sweeps what no run used for a week: a hit must
        # count as a use.
        lavfi = ['-y', '-f', 'lavfi', '-i', 'testsrc']
        self.tool('ffmpeg', *(lavfi + [self.path('first.ts')]))
        cache = self.env['ZEZ_TOOL_CACHE']
        kept = [os.path.join(cache, n) for n in os.listdir(cache)]
        self.assertEqual(len(kept), 1)
        old = os.stat(kept[0]).st_mtime - 30 * 86400
        os.utime(kept[0], (old, old))
        self.tool('ffmpeg', *(lavfi + [self.path('again.ts')]))
        self.assertGreater(os.stat(kept[0]).st_mtime, old + 29 * 86400)

    def test_a_failed_run_is_not_kept(self):
        args = ['-y', '-f', 'lavfi', '-i', 'testsrc', self.path('out.ts')]
        open(os.path.join(self.fake, 'fail'), 'w').close()
        self.assertEqual(self.tool('ffmpeg', *args).returncode, 1)
        os.remove(os.path.join(self.fake, 'fail'))
        before = self.runs()
        self.assertEqual(self.tool('ffmpeg', *args).returncode, 0)
        self.assertEqual(self.runs() - before, 1)

    def test_probe_answers(self):
        one = self.path('one.h264', b'CLIP')
        two = self.path('two.h264', b'CLIP')
        self.assertEqual(self.tool('ffprobe', '-v', 'error', '-of', 'json', one).returncode, 0)
        before = self.runs()
        answer = self.tool('ffprobe', '-v', 'error', '-of', 'json', two)
        # The stand-in's answer names the file it read: it depends on the
        # path, so it is not kept and the second file is read itself.
        self.assertEqual(self.runs() - before, 1)
        self.assertIn(two.encode(), answer.stdout)
        self.assertNotIn(one.encode(), answer.stdout)


class ToolCachePaths(unittest.TestCase):
    def test_an_answer_free_of_paths_is_kept(self):
        # The real ffprobe's usual answers name no path: kept, and given back
        # byte for byte for another file with the same bytes.
        with tempfile.TemporaryDirectory() as d:
            fake = os.path.join(d, 'real')
            os.mkdir(fake)
            p = os.path.join(fake, 'ffprobe')
            with open(p, 'w') as f:
                f.write('#!/bin/sh\necho run >> "$(dirname "$0")/runs.txt"\necho \'{"codec_name":"h264"}\'\n')
            os.chmod(p, 0o755)
            env = dict(os.environ, PATH=os.pathsep.join([os.path.abspath(SHIMS), fake, '/usr/bin', '/bin']),
                       ZEZ_TOOL_CACHE=os.path.join(d, 'cache'))
            answers = []
            for name in ('x.h264', 'y.h264'):
                clip = os.path.join(d, name)
                with open(clip, 'wb') as f:
                    f.write(b'CLIP')
                answers.append(subprocess.run(['ffprobe', '-of', 'json', clip], env=env,
                                              capture_output=True).stdout)
            with open(os.path.join(fake, 'runs.txt')) as f:
                self.assertEqual(len(f.read().split()), 1)
            self.assertEqual(answers[0], answers[1])
            self.assertEqual(answers[0], b'{"codec_name":"h264"}\n')


if __name__ == '__main__':
    sys.exit(unittest.main())
