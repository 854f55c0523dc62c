"""Where the simulator's sockets live.

By default everything is on 127.0.0.1. A test that runs the simulator in a
network namespace of its own sets CLOUDSIM_BIND to the address its servers
listen on, and CLOUDSIM_DEVICE_NETNS to the namespace (a name under
/run/netns) of the simulated device: the device's sockets are made there,
so that the device reaches the servers, and the client reaches the device,
only through that namespace's routes and NAT.
"""
import ctypes
import os
import socket
import threading

BIND = os.environ.get('CLOUDSIM_BIND', '127.0.0.1')
DEVICE_NETNS = os.environ.get('CLOUDSIM_DEVICE_NETNS', '')
CLONE_NEWNET = 0x40000000

_libc = ctypes.CDLL(None, use_errno=True)
_lock = threading.Lock()


def _setns(fd):
    if _libc.setns(fd, CLONE_NEWNET) != 0:
        e = ctypes.get_errno()
        raise OSError(e, os.strerror(e))


def device_socket(kind):
    """A socket of `kind` (SOCK_DGRAM, SOCK_STREAM) on the device's side."""
    if not DEVICE_NETNS:
        return socket.socket(socket.AF_INET, kind)
    # A namespace is a property of the calling thread; a socket keeps the
    # namespace it was made in.
    with _lock:
        own = os.open('/proc/thread-self/ns/net', os.O_RDONLY)
        dev = os.open('/run/netns/' + DEVICE_NETNS, os.O_RDONLY)
        try:
            _setns(dev)
            try:
                return socket.socket(socket.AF_INET, kind)
            finally:
                _setns(own)
        finally:
            os.close(own)
            os.close(dev)


def device_bind_address():
    """The device binds every address of its namespace, as a device does."""
    return '0.0.0.0' if DEVICE_NETNS else BIND
