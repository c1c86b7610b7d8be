"""A drag of files from another program, as an X drag-and-drop source speaks it.

The program's window only learns of such a drag from the drag-and-drop messages: the
pointer stays with the source meanwhile. This source offers text/uri-list, moves over
the window with position messages, and either leaves or drops, answering the window's
request for the dropped data with the files' URIs.
"""
import time
import urllib.parse

import Xlib.display
import Xlib.protocol.event
import Xlib.X
import Xlib.Xatom

VERSION = 5


class Drag:
    def __init__(self, pid):
        self.display = Xlib.display.Display()
        self.root = self.display.screen().root
        self.target = self._window_of(pid)
        self.source = self.root.create_window(0, 0, 1, 1, 0, self.display.screen().root_depth)
        self.atom = lambda name: self.display.intern_atom(name)
        self.source.set_selection_owner(self.atom("XdndSelection"), Xlib.X.CurrentTime)
        self.paths = []

    def _window_of(self, pid):
        pid_atom = self.display.intern_atom("_NET_WM_PID")
        aware = self.display.intern_atom("XdndAware")
        for window in self.root.query_tree().children:
            prop = window.get_full_property(pid_atom, Xlib.Xatom.CARDINAL)
            if prop and prop.value[0] == pid and window.get_full_property(aware, Xlib.X.AnyPropertyType):
                return window
        raise RuntimeError(f"no window of process {pid} takes drops")

    def _send(self, kind, data):
        event = Xlib.protocol.event.ClientMessage(window=self.target, client_type=self.atom(kind),
                                                  data=(32, (data + [0] * 5)[:5]))
        self.target.send_event(event)
        self.display.flush()

    def enter(self):
        self._send("XdndEnter", [self.source.id, VERSION << 24, self.atom("text/uri-list")])

    def move(self, x, y):
        """Moves over the window to (x, y) in window pixels."""
        # Where the root's corner lies in the window's coordinates.
        corner = self.target.translate_coords(self.root, 0, 0)
        rx, ry = x - corner.x, y - corner.y
        self._send("XdndPosition", [self.source.id, 0, (rx << 16) | ry, Xlib.X.CurrentTime,
                                    self.atom("XdndActionCopy")])

    def leave(self):
        self._send("XdndLeave", [self.source.id, 0])

    def drop(self, paths, timeout=10):
        """Drops the files and answers the window's request for them."""
        self._send("XdndDrop", [self.source.id, 0, Xlib.X.CurrentTime])
        uris = "".join("file://" + urllib.parse.quote(p) + "\r\n" for p in paths).encode()
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            while self.display.pending_events():
                event = self.display.next_event()
                if event.type == Xlib.X.SelectionRequest:
                    event.requestor.change_property(event.property, event.target, 8, uris)
                    notify = Xlib.protocol.event.SelectionNotify(time=event.time, requestor=event.requestor,
                                                                  selection=event.selection, target=event.target,
                                                                  property=event.property)
                    event.requestor.send_event(notify)
                    self.display.flush()
                elif event.type == Xlib.X.ClientMessage and event.client_type == self.atom("XdndFinished"):
                    return True
            time.sleep(0.02)
        return False

    def close(self):
        self.source.destroy()
        self.display.close()
