"""A drag source speaking the X drag-and-drop protocol (XDND), as a file manager does.

It drags a list of URIs onto a window of another client: it offers "text/uri-list",
sends the enter, position, drop or leave messages to the target window and answers
the target's requests for the data, so the receiving toolkit runs its real drag
handling. Needs python3-xlib.
"""

from __future__ import annotations

import select
import time
from dataclasses import dataclass, field

try:
    from Xlib import X, display
    from Xlib.protocol import event as xevent
except ImportError:  # reported by `available()`
    X = None

XDND_VERSION = 5
URI_LIST = "text/uri-list"


def available() -> str | None:
    """None when drags can be made here; otherwise why not."""
    return None if X is not None else "python3-xlib is not installed for this interpreter"


@dataclass
class DragResult:
    statuses: list[tuple[bool, str]] = field(default_factory=list)  # (accepted, action)
    data_requests: int = 0
    finished: bool = False
    drop_succeeded: bool = False
    finished_action: str = ""


class DragSource:
    """An unmapped window that owns the drag selection and talks XDND to a target."""

    def __init__(self):
        if X is None:
            raise RuntimeError(available())
        self.display = display.Display()
        root = self.display.screen().root
        self.window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, X.InputOutput,
                                         X.CopyFromParent)
        names = ("XdndAware", "XdndSelection", "XdndEnter", "XdndPosition", "XdndStatus",
                 "XdndLeave", "XdndDrop", "XdndFinished", "XdndActionCopy", "XdndTypeList",
                 "TARGETS", "ATOM", URI_LIST)
        self.atom = {name: self.display.intern_atom(name) for name in names}
        self.payload = b""
        self.result = DragResult()

    def close(self) -> None:
        self.window.destroy()
        self.display.close()

    def __enter__(self) -> "DragSource":
        return self

    def __exit__(self, *exc) -> None:
        self.close()

    # -- protocol

    def _send(self, target: int, message: str, data: list[int]) -> None:
        window = self.display.create_resource_object("window", target)
        event = xevent.ClientMessage(window=window, client_type=self.atom[message],
                                     data=(32, (data + [0] * 5)[:5]))
        window.send_event(event, event_mask=X.NoEventMask)
        self.display.flush()

    def _answer_selection_request(self, request) -> None:
        prop = request.property or request.target
        if request.target == self.atom[URI_LIST]:
            request.requestor.change_property(prop, request.target, 8, self.payload)
            self.result.data_requests += 1
        elif request.target == self.atom["TARGETS"]:
            request.requestor.change_property(prop, self.atom["ATOM"], 32,
                                              [self.atom["TARGETS"], self.atom[URI_LIST]])
        else:
            prop = X.NONE
        notify = xevent.SelectionNotify(time=request.time, requestor=request.requestor,
                                        selection=request.selection, target=request.target,
                                        property=prop)
        request.requestor.send_event(notify, event_mask=X.NoEventMask)
        self.display.flush()

    def _handle(self, ev) -> str | None:
        """Serves data requests; returns the name of an XDND reply."""
        if ev.type == X.SelectionRequest:
            self._answer_selection_request(ev)
        elif ev.type == X.ClientMessage:
            _format, data = ev.data
            if ev.client_type == self.atom["XdndStatus"]:
                action = self.display.get_atom_name(data[4]) if data[4] else ""
                self.result.statuses.append((bool(data[1] & 1), action))
                return "XdndStatus"
            if ev.client_type == self.atom["XdndFinished"]:
                self.result.finished = True
                self.result.drop_succeeded = bool(data[1] & 1)
                self.result.finished_action = (self.display.get_atom_name(data[2])
                                               if data[2] else "")
                return "XdndFinished"
        return None

    def _pump(self, until: str | None, timeout: float) -> bool:
        """Handles events for `timeout` seconds, or until the reply `until` arrives."""
        deadline = time.monotonic() + timeout
        while True:
            while self.display.pending_events():
                if self._handle(self.display.next_event()) == until and until:
                    return True
            remaining = deadline - time.monotonic()
            if remaining <= 0:
                return False
            select.select([self.display.fileno()], [], [], min(remaining, 0.05))

    # -- a whole drag

    def drag(self, target: int, points: list[tuple[int, int]], uris: list[str], *,
             drop: bool = True, reply_timeout: float = 5.0) -> DragResult:
        """Enters `target` (a top-level client window), moves through `points`
        (root coordinates), then drops on the last point or leaves."""
        self.payload = "".join(f"{uri}\r\n" for uri in uris).encode()
        self.result = DragResult()
        source = self.window.id
        self.window.set_selection_owner(self.atom["XdndSelection"], X.CurrentTime)
        self.display.flush()

        self._send(target, "XdndEnter", [source, XDND_VERSION << 24, self.atom[URI_LIST]])
        for x, y in points:
            self._send(target, "XdndPosition",
                       [source, 0, (x << 16) | y, X.CurrentTime, self.atom["XdndActionCopy"]])
            # The target answers every position before the next may be sent.
            if not self._pump("XdndStatus", reply_timeout):
                raise TimeoutError(f"no XdndStatus for the position {x},{y}")
            self._pump(None, 0.1)  # let it fetch the data and settle
        if drop:
            self._send(target, "XdndDrop", [source, 0, X.CurrentTime])
            if not self._pump("XdndFinished", reply_timeout):
                raise TimeoutError("no XdndFinished after the drop")
        else:
            self._send(target, "XdndLeave", [source])
            self._pump(None, 0.3)
        return self.result
