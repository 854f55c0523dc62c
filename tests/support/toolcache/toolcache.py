#!/usr/bin/python3
"""Stands in front of ffmpeg and ffprobe while the suites run.

The suites make hundreds of small clips with ffmpeg (the same test pattern,
size and encoder settings again and again, in different programs) and read
them back with ffprobe. Each run of either tool loads two hundred shared
libraries before it does any work, which cost the test phase more processor
time than most suites' own work. A run whose result depends only on its
arguments and on the bytes of its input files is made once: the result is
kept in the folder named by ZEZ_TOOL_CACHE and copied out for the same run
again. Any run this cannot be sure of (a live source, a pipe, a second output,
a file the arguments name that is not an input) goes to the real tool as it
is.

Run through a link named after the tool (ffmpeg, ffprobe) in a folder put at
the front of PATH.
"""
import hashlib
import os
import sys

TOOLS = ('ffmpeg', 'ffprobe')


def real_tool(name):
    here = os.path.dirname(os.path.realpath(__file__))
    for d in os.environ.get('PATH', '').split(os.pathsep):
        if not d or os.path.realpath(d) == here:
            continue
        p = os.path.join(d, name)
        if os.path.isfile(p) and os.access(p, os.X_OK):
            return p
    return None


def file_digest(path):
    h = hashlib.sha256()
    with open(path, 'rb') as f:
        for block in iter(lambda: f.read(1 << 20), b''):
            h.update(block)
    return h.hexdigest()


def is_pathlike(arg):
    return '/' in arg or arg.startswith('pipe:') or arg == '-'


def bounded(args):
    """Whether the arguments end the run by a frame count or a duration."""
    return any(a in ('-frames', '-vframes', '-t') or a.startswith('-frames:') for a in args)


def plan(name, args):
    """The key parts of a run that can be kept, and the output file (ffmpeg)
    or None (ffprobe, whose result is its standard output); None when the run
    must go to the real tool."""
    if not args or any('://' in a for a in args):
        return None
    inputs = set()
    parts = [name]
    i = 0
    while i < len(args):
        a = args[i]
        if a == '-i' and i + 1 < len(args):
            src = args[i + 1]
            lavfi = i >= 2 and args[i - 2] == '-f' and args[i - 1] == 'lavfi'
            if lavfi:
                parts += [a, src]
            elif os.path.isfile(src) and not src.startswith('pipe:'):
                parts += [a, 'file', os.path.splitext(src)[1], file_digest(src)]
                inputs.add(i + 1)
            else:
                return None
            i += 2
            continue
        parts.append(a)
        i += 1
    if name == 'ffmpeg':
        out = args[-1]
        # A paced run (-re) feeds a reader that follows what it writes.
        if '-re' in args or '-readrate' in args:
            return None
        if out in ('-', 'pipe:', 'pipe:1') and bounded(args):
            # A bounded run to standard output (a simulator's snapshot
            # picture): its whole answer is there when it ends, as an
            # ffprobe's is. An unbounded one feeds a live reader.
            for k, a in enumerate(args[:-1]):
                if is_pathlike(a) and k not in inputs:
                    return None
            parts[-1] = 'stdout'
            return parts, None
        if out.startswith('-') or out.startswith('pipe:') or '%' in out or (len(args) - 1) in inputs:
            return None
        if not os.path.isdir(os.path.dirname(os.path.abspath(out))):
            return None
        # Without -y the real tool refuses an existing output; an output
        # that is not a regular file (a fifo) is read while it is written.
        if os.path.exists(out) and ('-y' not in args or not os.path.isfile(out)):
            return None
        if '-n' in args:
            return None
        # Every other argument that names a path must be an input: anything
        # else may be a second output or a file a filter reads.
        for k, a in enumerate(args[:-1]):
            if is_pathlike(a) and k not in inputs:
                return None
        parts[-1] = 'out' + os.path.splitext(out)[1]
        return parts, out
    # ffprobe: every path is an input file read, the answer goes to stdout.
    for k, a in enumerate(args):
        if is_pathlike(a) and k not in inputs:
            if os.path.isfile(a):
                parts[parts.index(a)] = 'file%s:%s' % (os.path.splitext(a)[1], file_digest(a))
                inputs.add(k)
            else:
                return None
    if not inputs:
        return None
    return parts, None


def tool_stamp(path):
    st = os.stat(path)
    return '%s:%d:%d' % (path, st.st_size, st.st_mtime_ns)


def run_real(tool, args, stdout_fd=None):
    pid = os.fork()
    if pid == 0:
        try:
            if stdout_fd is not None:
                os.dup2(stdout_fd, 1)
            os.execv(tool, [tool] + args)
        finally:
            os._exit(127)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status)


def copy_file(src, dst):
    with open(src, 'rb') as f, open(dst, 'wb') as g:
        while True:
            block = f.read(1 << 20)
            if not block:
                break
            g.write(block)


def main():
    name = os.path.basename(sys.argv[0])
    args = sys.argv[1:]
    tool = real_tool(name) if name in TOOLS else None
    if tool is None:
        sys.stderr.write('toolcache: no %s on PATH\n' % name)
        return 127
    cache = os.environ.get('ZEZ_TOOL_CACHE')
    p = plan(name, args) if cache else None
    if p is None:
        os.execv(tool, [tool] + args)
    parts, out = p
    key = hashlib.sha256('\0'.join([tool_stamp(tool)] + parts).encode('utf-8', 'surrogateescape')).hexdigest()
    os.makedirs(cache, exist_ok=True)
    kept = os.path.join(cache, key)
    if os.path.isfile(kept):
        # Marked as used, so that the sweep of scripts/test.sh keeps it.
        try:
            os.utime(kept)
        except OSError:
            pass
        if out is None:
            with open(kept, 'rb') as f:
                sys.stdout.buffer.write(f.read())
            sys.stdout.flush()
        else:
            copy_file(kept, out)
        return 0
    tmp = '%s.%d.tmp' % (kept, os.getpid())
    if out is None:
        with open(tmp, 'wb') as f:
            rc = run_real(tool, args, f.fileno())
        with open(tmp, 'rb') as f:
            answer = f.read()
        sys.stdout.buffer.write(answer)
        sys.stdout.flush()
        # An answer that names the file read depends on its path, not only
        # on its bytes: it is not kept.
        # (ffmpeg's own output, "-", names no file.)
        named = any(args[k].encode('utf-8', 'surrogateescape') in answer
                    for k in range(len(args)) if is_pathlike(args[k])
                    and not (name == 'ffmpeg' and k == len(args) - 1))
        if rc == 0 and not named:
            os.replace(tmp, kept)
        else:
            os.remove(tmp)
        return rc
    rc = run_real(tool, args)
    if rc == 0 and os.path.isfile(out):
        copy_file(out, tmp)
        os.replace(tmp, kept)
    return rc


if __name__ == '__main__':
    sys.exit(main())
