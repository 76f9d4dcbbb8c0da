#!/usr/bin/env python3
"""A stand-in for the desktop's settings portal on the session bus.

Owns org.freedesktop.portal.Desktop and answers org.freedesktop.portal.Settings
for org.freedesktop.appearance color-scheme. Usage:

    portal_stand_in.py INITIAL [--no-read-one]

INITIAL and each line read from standard input is one of: dark, light, none
(the portal's 1, 2, 0), or bad (a text where a number belongs). A line changes
the value and emits SettingChanged. --no-read-one answers like a portal older
than version 2: no ReadOne, and Read wraps the value in one more variant.
Prints "ready" once the name is owned.
"""

from __future__ import annotations

import sys
import threading

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

NAME = "org.freedesktop.portal.Desktop"
PATH = "/org/freedesktop/portal/desktop"
INTERFACE = "org.freedesktop.portal.Settings"
NAMESPACE = "org.freedesktop.appearance"
KEY = "color-scheme"

XML = f"""
<node>
  <interface name="{INTERFACE}">
    <method name="ReadAll">
      <arg type="as" name="namespaces" direction="in"/>
      <arg type="a{{sa{{sv}}}}" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    READ_ONE
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>
"""
READ_ONE = """
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>"""


def scheme_value(name: str) -> GLib.Variant:
    if name == "bad":
        return GLib.Variant("s", "dark")
    return GLib.Variant("u", {"none": 0, "dark": 1, "light": 2}[name])


def main() -> None:
    read_one = "--no-read-one" not in sys.argv[2:]
    state = {"value": scheme_value(sys.argv[1])}
    xml = XML.replace("READ_ONE", READ_ONE if read_one else "")
    info = Gio.DBusNodeInfo.new_for_xml(xml).interfaces[0]
    loop = GLib.MainLoop()
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)

    def on_call(_conn, _sender, _path, _iface, method, params, invocation):
        namespace, key = params.unpack() if method != "ReadAll" else ("", "")
        if method == "ReadAll":
            settings = GLib.Variant("a{sa{sv}}", {NAMESPACE: {KEY: state["value"]}})
            invocation.return_value(GLib.Variant.new_tuple(settings))
        elif (namespace, key) != (NAMESPACE, KEY):
            invocation.return_dbus_error("org.freedesktop.portal.Error.NotFound",
                                         "Requested setting not found")
        elif method == "ReadOne":
            invocation.return_value(GLib.Variant("(v)", (state["value"],)))
        else:  # Read: versions before 2 wrap the value once more
            value = state["value"] if read_one else GLib.Variant("v", state["value"])
            invocation.return_value(GLib.Variant("(v)", (value,)))

    def on_get(_conn, _sender, _path, _iface, prop):
        return GLib.Variant("u", 2 if read_one else 1)

    bus.register_object(PATH, info, on_call, on_get, None)

    def change(line: str) -> bool:
        state["value"] = scheme_value(line)
        bus.emit_signal(None, PATH, INTERFACE, "SettingChanged",
                        GLib.Variant("(ssv)", (NAMESPACE, KEY, state["value"])))
        bus.flush_sync(None)
        print("changed", line, flush=True)
        return False

    def read_stdin():
        for line in sys.stdin:
            line = line.strip()
            if line in ("dark", "light", "none", "bad"):
                GLib.idle_add(change, line)
        GLib.idle_add(loop.quit)

    def acquired(*_args):
        print("ready", bus.get_unique_name(), flush=True)
        threading.Thread(target=read_stdin, daemon=True).start()

    Gio.bus_own_name_on_connection(bus, NAME, Gio.BusNameOwnerFlags.NONE, acquired,
                                   lambda *_a: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
