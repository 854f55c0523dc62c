"""Gates: an answer held until the test opens its gate by name (a late answer
whose moment the test chooses, whatever the machine's load)."""
import threading


class Gates:
    def __init__(self, stop_event):
        self.lock = threading.Lock()
        self.events = {}   # gate name -> Event
        self.stop_event = stop_event

    def close(self, name):
        """A mode that names a gate closes it anew."""
        with self.lock:
            self.events[name] = threading.Event()

    def open(self, name):
        with self.lock:
            self.events.setdefault(name, threading.Event()).set()

    def wait(self, name):
        """Returns once the gate is open or the face stops."""
        with self.lock:
            gate = self.events.setdefault(name, threading.Event())
        while not gate.wait(0.05) and not self.stop_event.is_set():
            pass

    def wait_for(self, name, seconds):
        """True once the gate is open; False after `seconds` or when the face stops."""
        with self.lock:
            gate = self.events.setdefault(name, threading.Event())
        return gate.wait(seconds) and not self.stop_event.is_set()
