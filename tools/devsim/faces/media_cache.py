"""Media the simulator faces make with ffmpeg, shared between simulator runs.

Making a clip costs an ffmpeg start or two (about a second on a loaded
machine); a test suite starts the simulator dozens of times with the same clip
settings. A clip is made once into a directory keyed by its settings and kept
there for the next runs.

Where: the directory DEVSIM_CACHE_DIR names; else "devsim-cache" beside the
build's bin directory that ZEZ_BIN_DIR names; else "devsim-cache" in the build
tree the simulator runs in (ctest runs each test in a folder of the build
tree); else no sharing: each run makes its media in a temporary directory.

The key of a clip is its settings and the code that makes it, so a change to
either makes a new clip rather than using a stale one.

A directory is made under a temporary name and renamed into place, so that a
run never sees half a clip; when two runs make the same clip at once, the
first rename wins and the other drops its copy.
"""
import atexit
import json
import os

# hashlib, shutil and tempfile are imported where media is made: a face
# imports this module at its start, and most simulator runs make none.

VERSION = 1  # bump when the way a face makes its media changes


def cache_root():
    root = os.environ.get('DEVSIM_CACHE_DIR')
    if root:
        return root
    bin_dir = os.environ.get('ZEZ_BIN_DIR')
    if bin_dir:
        return os.path.join(os.path.dirname(os.path.abspath(bin_dir)), 'devsim-cache')
    here = os.getcwd()
    for _ in range(6):
        if os.path.isfile(os.path.join(here, 'CMakeCache.txt')):
            return os.path.join(here, 'devsim-cache')
        up = os.path.dirname(here)
        if up == here:
            break
        here = up
    return None


def _code_key(code):
    """What a function's code does, without the addresses repr() shows."""
    parts = [code.co_code.hex()]
    for c in code.co_consts:
        parts.append(_code_key(c) if hasattr(c, 'co_code') else repr(c))
    parts.extend(code.co_names)
    return '|'.join(parts)


def _private_dir(prefix):
    import shutil
    import tempfile
    path = tempfile.mkdtemp(prefix=prefix)
    atexit.register(shutil.rmtree, path, True)
    return path


def media_dir(kind, params, make):
    """A directory holding what make(directory) writes for these params.

    make must write every file it needs or raise; nothing of a failed make is
    kept."""
    import hashlib
    import shutil
    import tempfile
    recipe = json.dumps([VERSION, params, _code_key(make.__code__)], sort_keys=True)
    key = '%s-%s' % (kind, hashlib.sha1(recipe.encode()).hexdigest()[:16])
    root = cache_root()
    final = os.path.join(root, key) if root else None
    if final and os.path.isdir(final):
        return final
    try:
        if root:
            os.makedirs(root, exist_ok=True)
        work = tempfile.mkdtemp(prefix=key + '.part-', dir=root) if root else None
    except OSError:
        work = None  # the cache cannot be written: make it privately
    if work is None:
        path = _private_dir('devsim-%s-' % kind)
        make(path)
        return path
    try:
        make(work)
    except BaseException:
        shutil.rmtree(work, ignore_errors=True)
        raise
    try:
        os.rename(work, final)
    except OSError:  # another run put the same media there first
        shutil.rmtree(work, ignore_errors=True)
        if not os.path.isdir(final):
            raise
    return final


def media_file(directory, name, make_bytes):
    """The bytes of file `name` of a media directory, made by make_bytes() and
    stored there (atomically) when missing."""
    import hashlib
    import tempfile
    recipe = hashlib.sha1(_code_key(make_bytes.__code__).encode()).hexdigest()[:8]
    name = '%s-%s' % (recipe, name)
    path = os.path.join(directory, name)
    try:
        with open(path, 'rb') as f:
            return f.read()
    except OSError:
        pass
    data = make_bytes()
    tmp = None
    try:
        fd, tmp = tempfile.mkstemp(prefix=name + '.part-', dir=directory)
        with os.fdopen(fd, 'wb') as f:
            f.write(data)
        os.replace(tmp, path)
    except OSError:  # kept in memory only
        if tmp:
            try:
                os.unlink(tmp)
            except OSError:
                pass
    return data
