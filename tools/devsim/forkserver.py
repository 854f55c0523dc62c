#!/usr/bin/python3
"""Fork server for the device simulator and the cloud-platform simulator.

A test run starts the device simulator thousands of times, and the cloud
simulator over a hundred; each start through the interpreter spends most of
its processor time starting Python and importing the faces or the standard
library's servers. This server imports devsim.py and every face, and the
modules the cloud simulator imports, once and, for each request, forks a
child that runs the simulator asked for (devsim.py's main, or
tools/cloudsim/cloudsim.py as a script) with the request's arguments,
environment, working directory and standard streams.

Usage: forkserver.py SOCKET

Listens on the Unix stream socket SOCKET and prints "READY" to stdout once it
does. A request is one JSON line
    {"argv": ["-S", "/path/to/devsim.py", "--face", ...],
     "env": {"NAME": "value", ...}, "cwd": "/some/folder"}
(argv: the interpreter's arguments, which must start this server's devsim.py
or cloudsim.py with the options this server was started with)
sent with three file descriptors (SCM_RIGHTS): the child's stdin, stdout and
stderr. The server answers on the same connection with JSON lines:
    {"pid": 1234}           the child runs
    {"exit": 0}             it ended with this status, or
    {"signal": 9}           it was ended by this signal, or
    {"refused": "why"}      no child: the client starts the interpreter itself.
The client sends nothing more; when the connection ends (the test program
died), the child ends as well, as a simulator whose parent died does.

The server stays single-threaded: forking a process that runs threads could
hand the child a lock some other thread held.
"""
import atexit
import builtins
import gc
import importlib
import importlib.machinery
import io
import json
import os
import random
import select
import selectors
import signal
import socket
import sys
import threading
import time
import traceback
import types

HERE = os.path.dirname(os.path.abspath(__file__))
# The path a fresh interpreter has beside its script's folder (sys.path[0]),
# before anything here adds to it.
BASE_PATH = sys.path[1:]
sys.path.insert(0, HERE)

import devsim  # noqa: E402  (its import sets up the path the faces need)

# What the interpreter reads from the environment as it starts (stream
# encodings, bytecode, hash seed, buffering...): a child made here has this
# server's, so a request whose environment says otherwise gets the
# interpreter of its own.
START_KEYS_PREFIX = 'PYTHON'
START_KEYS = ('LC_ALL', 'LC_CTYPE', 'LANG')

# What the faces import only when a feature needs it (to keep a fresh
# interpreter's start short): here it costs once, not at every start.
PRELOAD = ('calendar', 'ctypes', 'datetime', 'hashlib', 'hmac', 'http.client', 'http.server', 'shutil', 'sqlite3',
           'ssl', 'subprocess', 'tempfile', 'uuid',
           'cryptography.hazmat.primitives.asymmetric.x25519', 'cryptography.hazmat.primitives.ciphers.aead',
           'cryptography.hazmat.primitives.hashes', 'cryptography.hazmat.primitives.kdf.hkdf',
           'cryptography.hazmat.primitives.kdf.pbkdf2', 'cryptography.hazmat.primitives.serialization',
           # The cloud simulator's: its servers, and what its sites' frames
           # are enciphered with.
           'argparse', 'base64', 'gzip', 'importlib', 'struct', 'urllib.parse', 'zlib',
           'cryptography.hazmat.primitives.ciphers')

# The cloud-platform simulator, run as a script is run: its own modules
# (simnet, cloudsim_storage, ...) are imported afresh in each child, so that
# what they read from the environment as they load (CLOUDSIM_BIND) is the
# request's, and none of the server's own is in the way.
CLOUDSIM = os.path.realpath(os.path.join(HERE, '..', 'cloudsim', 'cloudsim.py'))
# Where the project's own modules live: a child of a script loads its own,
# never the device simulator's the server holds.
TOOLS = os.path.dirname(os.path.dirname(os.path.realpath(__file__))) + os.sep
CLOUD_SCRIPT = None  # its Script, made once the server has imported all it will


def initial_environment():
    """The environment this process was started with, before the
    interpreter's own start changed it (a C locale is coerced to C.UTF-8,
    which adds LC_CTYPE)."""
    try:
        with open('/proc/self/environ', 'rb') as f:
            raw = f.read()
    except OSError:
        return dict(os.environ)
    env = {}
    for item in raw.split(b'\0'):
        name, eq, value = item.partition(b'=')
        if eq:
            env[os.fsdecode(name)] = os.fsdecode(value)
    return env


def split_command(argv):
    """An interpreter's command line after its name: (its options, the
    script, the script's arguments)."""
    i = 0
    while i < len(argv) and argv[i].startswith('-'):
        i += 1
    if i == len(argv):
        return argv, None, []
    return argv[:i], argv[i], argv[i + 1:]


def start_keys(env):
    return {k: v for k, v in env.items() if k.startswith(START_KEYS_PREFIX) or k in START_KEYS}


def same_start(mine, theirs):
    """Whether an interpreter started with `theirs` would start as this one
    did with `mine` (both: start_keys of an environment)."""
    if mine.keys() != theirs.keys():
        return False
    for k, v in mine.items():
        w = theirs[k]
        if k == 'PYTHONPYCACHEPREFIX':
            v, w = os.path.realpath(v), os.path.realpath(w)
        if v != w:
            return False
    return True


def preload():
    for entry in sorted(os.listdir(os.path.join(HERE, 'faces'))):
        if entry.endswith('.py') and entry != '__init__.py':
            load('faces.' + entry[:-3])
    for name in PRELOAD:
        load(name)


def load(name):
    # A module that cannot be imported here fails in the child that asks for
    # it, with the error a fresh start would show.
    try:
        __import__(name)
    except Exception:  # noqa: BLE001
        pass


# A request is one line of JSON (the simulator's arguments and environment):
# a client that sends more without ending it is refused, not buffered.
MAX_REQUEST = 1 << 20


class Conn:
    def __init__(self, sock):
        self.sock = sock
        self.data = b''
        self.fds = []
        self.pid = 0
        self.pidfd = -1

    def close_fds(self):
        for fd in self.fds:
            try:
                os.close(fd)
            except OSError:
                pass
        self.fds = []

    def reply(self, obj):
        try:
            self.sock.setblocking(True)
            self.sock.sendall(json.dumps(obj).encode() + b'\n')
        except OSError:
            pass  # the client is gone; the child saw that too


class Server:
    def __init__(self, path):
        self.path = path
        self.initial_start = start_keys(initial_environment())
        self.current_start = start_keys(os.environ)
        self.sel = selectors.DefaultSelector()
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            os.unlink(path)
        except FileNotFoundError:
            pass
        self.listener.bind(path)
        self.listener.listen(128)
        self.listener.setblocking(False)
        self.sel.register(self.listener, selectors.EVENT_READ, None)
        self.conns = set()

    def serve(self):
        while True:
            for key, _ in self.sel.select():
                try:
                    if key.data is None:
                        self.accept()
                    elif key.fileobj is key.data.sock:
                        self.read(key.data)
                    else:
                        self.reap(key.data)
                except Exception:  # noqa: BLE001
                    # One client's trouble (a descriptor too many, say) must
                    # not end the server, and every other client's simulator
                    # with it.
                    traceback.print_exc()
                    if key.data is not None:
                        self.drop(key.data)

    def close(self):
        for c in list(self.conns):
            self.drop(c)
        self.sel.close()
        self.listener.close()
        try:
            os.unlink(self.path)
        except OSError:
            pass

    def accept(self):
        try:
            sock, _ = self.listener.accept()
        except OSError:
            return
        sock.setblocking(False)
        c = Conn(sock)
        self.conns.add(c)
        self.sel.register(sock, selectors.EVENT_READ, c)

    def drop(self, c):
        c.close_fds()
        try:
            self.sel.unregister(c.sock)
        except (KeyError, ValueError):
            pass
        c.sock.close()
        if c.pidfd >= 0:
            self.sel.unregister(c.pidfd)
            os.close(c.pidfd)
            c.pidfd = -1
        self.conns.discard(c)

    def read(self, c):
        try:
            data, anc, _, _ = c.sock.recvmsg(65536, socket.CMSG_SPACE(3 * 4))
        except BlockingIOError:
            return
        except OSError:
            data, anc = b'', []
        for level, kind, payload in anc:
            if level == socket.SOL_SOCKET and kind == socket.SCM_RIGHTS:
                n = len(payload) // 4
                c.fds.extend(int.from_bytes(payload[i * 4:i * 4 + 4], sys.byteorder) for i in range(n))
        if not data:
            self.drop(c)  # gone before its request was whole
            return
        if len(c.data) + len(data) > MAX_REQUEST:
            c.reply({'refused': 'request longer than %d bytes' % MAX_REQUEST})
            self.drop(c)
            return
        c.data += data
        if b'\n' not in c.data:
            return
        # The request is whole: nothing more comes from this client until it
        # closes the connection, which the child watches.
        self.sel.unregister(c.sock)
        try:
            req = json.loads(c.data.split(b'\n', 1)[0])
            argv = [str(a) for a in req['argv']]
            env = {str(k): str(v) for k, v in req['env'].items()}
            cwd = str(req.get('cwd') or '/')
        except (ValueError, KeyError, TypeError, AttributeError) as e:
            c.reply({'refused': 'bad request: %s' % e})
            self.drop(c)
            return
        if len(c.fds) != 3:
            c.reply({'refused': 'needs stdin, stdout and stderr, got %d descriptors' % len(c.fds)})
            self.drop(c)
            return
        options, script, args = split_command(argv)
        why = None
        if options != (['-S'] if sys.flags.no_site else []):
            why = 'the interpreter options %s are not this server\'s' % options
        elif script is None or os.path.realpath(script) not in (os.path.realpath(devsim.__file__), CLOUDSIM):
            why = '%r is not a simulator this server runs' % script
        elif not same_start(self.initial_start, start_keys(env)):
            why = 'the environment changes how the interpreter starts'
        if why:
            c.reply({'refused': why})
            self.drop(c)
            return
        self.spawn(c, [script] + args, env, cwd)

    def spawn(self, c, argv, env, cwd):
        sys.stdout.flush()
        sys.stderr.flush()
        try:
            pid = os.fork()
        except OSError as e:
            c.reply({'refused': 'fork: %s' % e})
            self.drop(c)
            return
        if pid == 0:
            self.become_child(c, argv, env, cwd)  # never returns
        c.close_fds()
        c.pid = pid
        try:
            c.pidfd = os.pidfd_open(pid)
        except OSError as e:
            # Unwatched, the child would outlive its client and stay a
            # zombie: it ends here, and the client starts its own.
            os.kill(pid, signal.SIGKILL)
            os.waitpid(pid, 0)
            c.pid = 0
            c.reply({'refused': 'pidfd: %s' % e})
            self.drop(c)
            return
        self.sel.register(c.pidfd, selectors.EVENT_READ, c)
        c.reply({'pid': pid})

    def reap(self, c):
        _, status = os.waitpid(c.pid, 0)
        if os.WIFSIGNALED(status):
            c.reply({'signal': os.WTERMSIG(status)})
        else:
            c.reply({'exit': os.waitstatus_to_exitcode(status)})
        self.drop(c)

    # In the child -------------------------------------------------------

    def become_child(self, c, argv, env, cwd):
        code = 1
        try:
            code = self.child(c, argv, env, cwd)
        except BaseException:  # noqa: BLE001
            try:
                traceback.print_exc()
            except BaseException:  # noqa: BLE001
                pass
        finally:
            for s in (sys.stdout, sys.stderr):
                try:
                    s.flush()
                except BaseException:  # noqa: BLE001
                    pass
            os._exit(code)

    def child(self, c, argv, env, cwd):
        # The signals as a fresh interpreter has them.
        signal.signal(signal.SIGTERM, signal.SIG_DFL)
        signal.signal(signal.SIGINT, signal.default_int_handler)
        # Nothing of the server's: its socket, the other clients' connections
        # and descriptors, its wait handles.
        fds = c.fds
        c.fds = []
        for other in self.conns:
            if other is not c:
                other.close_fds()
                other.sock.close()
                if other.pidfd >= 0:
                    os.close(other.pidfd)
        self.sel.close()
        self.listener.close()
        for target, fd in enumerate(fds):
            os.dup2(fd, target)
        for fd in fds:
            if fd > 2:
                os.close(fd)
        atexit._clear()
        # The request's environment; what the interpreter set for itself at
        # start (the coerced locale) as this one set it.
        os.environ.clear()
        os.environ.update(env)
        for k, v in self.current_start.items():
            os.environ[k] = v
        time.tzset()
        os.chdir(cwd)
        # Each child its own random sequence (os.fork reseeds the module's
        # generator too; saying it here keeps it so).
        random.seed()
        self.std_streams()
        watch_connection(c.sock)
        sys.argv = argv
        try:
            if os.path.realpath(argv[0]) == CLOUDSIM:
                CLOUD_SCRIPT.run(argv[0])
            else:
                devsim.main()
        except SystemExit as e:
            code = exit_code(e)
        else:
            code = 0
        # A fresh interpreter's end: its other threads, its exit functions.
        threading._shutdown()
        atexit._run_exitfuncs()
        return code

    @staticmethod
    def std_streams():
        """Standard streams on descriptors 0-2 made as the interpreter makes
        them, with this server's encodings and buffering."""
        made = []
        # -u or PYTHONUNBUFFERED: the standard streams write through.
        unbuffered = bool(getattr(sys.__stdout__, 'write_through', False))
        for fd, mode, model in ((0, 'r', sys.__stdin__), (1, 'w', sys.__stdout__), (2, 'w', sys.__stderr__)):
            encoding = getattr(model, 'encoding', None) or 'utf-8'
            errors = getattr(model, 'errors', None) or ('backslashreplace' if fd == 2 else 'strict')
            raw_only = unbuffered and mode == 'w'
            buf = io.open(fd, mode + 'b', buffering=0 if raw_only else -1, closefd=False)
            line = not unbuffered and (os.isatty(fd) or fd == 2)
            s = io.TextIOWrapper(buf, encoding=encoding, errors=errors, newline='\n',
                                 line_buffering=line, write_through=unbuffered)
            s.mode = mode
            made.append(s)
        sys.stdin, sys.stdout, sys.stderr = made
        sys.__stdin__, sys.__stdout__, sys.__stderr__ = made


class Script:
    """A script the children run as the interpreter runs the one it is
    started with, compiled here once (again in the child when the file
    changed since)."""

    def __init__(self, path):
        self.path = path
        self.code = None
        self.stamp = None
        try:
            self.code, self.stamp = self.compiled()
        except OSError:
            pass  # the child that asks for it fails as a fresh start would
        # The project's own modules the server imported (the device
        # simulator's): none is loaded in a fresh start of the script.
        self.unloaded = []

    def compiled(self):
        st = os.stat(self.path)
        with open(self.path, 'rb') as f:
            source = f.read()
        return compile(source, self.path, 'exec', dont_inherit=True), (st.st_mtime_ns, st.st_size)

    def forget_server_modules(self):
        """Notes, once the server has imported all it will, which modules a
        child of the script drops."""
        self.unloaded = [name for name, module in sys.modules.items()
                         if name != '__main__' and is_project_file(getattr(module, '__file__', None))]

    def run(self, path):
        """As __main__, its folder first on the path, the rest of the path as
        a fresh start has it, and none of the server's project modules
        loaded."""
        sys.path[:] = [os.path.dirname(os.path.realpath(path))] + BASE_PATH
        for name in self.unloaded:
            sys.modules.pop(name, None)
        importlib.invalidate_caches()
        st = os.stat(path)
        code = self.code
        if code is None or (st.st_mtime_ns, st.st_size) != self.stamp:
            code, _ = self.compiled()
        main = types.ModuleType('__main__')
        main.__file__ = path
        main.__cached__ = None
        main.__loader__ = importlib.machinery.SourceFileLoader('__main__', path)
        main.__builtins__ = builtins
        sys.modules['__main__'] = main
        exec(code, main.__dict__)


def is_project_file(where):
    return bool(where) and os.path.realpath(where).startswith(TOOLS)


def exit_code(e):
    """The status a fresh interpreter ends with on SystemExit(e.code)."""
    if e.code is None:
        return 0
    if isinstance(e.code, int):
        return e.code & 0xff
    try:
        print(e.code, file=sys.stderr)
    except BaseException:  # noqa: BLE001
        pass
    return 1


def watch_connection(sock):
    """Ends this process as the death of its parent would (SIGTERM) once the
    client's connection ends: the test program that asked for it died."""
    fd = os.dup(sock.fileno())
    sock.close()

    def watch():
        p = select_poll(fd)
        while True:
            p.poll()
            try:
                data = os.read(fd, 4096)
            except BlockingIOError:
                continue
            except OSError:
                data = b''
            if not data:
                os.kill(os.getpid(), signal.SIGTERM)
                return

    threading.Thread(target=watch, name='connection watch', daemon=True).start()


def select_poll(fd):
    p = select.poll()
    p.register(fd, select.POLLIN | select.POLLHUP | select.POLLERR)
    return p


def main():
    if len(sys.argv) != 2:
        sys.exit('usage: forkserver.py SOCKET')
    # Ends with the script that started it.
    devsim.die_with_parent()
    preload()
    global CLOUD_SCRIPT
    CLOUD_SCRIPT = Script(CLOUDSIM)
    CLOUD_SCRIPT.forget_server_modules()
    server = Server(sys.argv[1])

    def stop(signum, frame):
        raise SystemExit(0)

    signal.signal(signal.SIGTERM, stop)
    # What was imported is shared with every child as it is: the collector
    # leaves it alone, so that it stays shared instead of being copied into
    # each child at the child's first collection.
    gc.collect()
    gc.freeze()
    print('READY', flush=True)
    try:
        server.serve()
    except KeyboardInterrupt:
        pass
    finally:
        server.close()


if __name__ == '__main__':
    main()
