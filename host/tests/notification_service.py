#!/usr/bin/python3
"""A stand-in for the desktop's notification service on a private session bus.

Appends every Notify call to the file named by the first argument as one
JSON line {"id", "app", "summary", "body", "actions"}, and offers
org.quillmere.TestNotifications.Click(id), which sends ActionInvoked(id,
"default") as a desktop does when the user clicks a notice.
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/><arg type="s" direction="out"/>
    </method>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
  </interface>
  <interface name="org.quillmere.TestNotifications">
    <method name="Click"><arg type="u" direction="in"/></method>
  </interface>
</node>
"""

log_path = sys.argv[1]
next_id = 0


def on_call(connection, sender, path, interface, method, params, invocation):
    global next_id
    if method == "GetCapabilities":
        invocation.return_value(GLib.Variant("(as)", (["actions", "body"],)))
    elif method == "GetServerInformation":
        invocation.return_value(GLib.Variant("(ssss)", ("stand-in", "quillmere-tests", "1", "1.2")))
    elif method == "Notify":
        app, _replaces, _icon, summary, body, actions, _hints, _timeout = params.unpack()
        next_id += 1
        with open(log_path, "a") as log:
            log.write(json.dumps({"id": next_id, "app": app, "summary": summary, "body": body,
                                  "actions": actions}) + "\n")
        invocation.return_value(GLib.Variant("(u)", (next_id,)))
    elif method == "CloseNotification":
        invocation.return_value(None)
    elif method == "Click":
        (notice,) = params.unpack()
        connection.emit_signal(None, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                               "ActionInvoked", GLib.Variant("(us)", (notice, "default")))
        invocation.return_value(None)


def on_bus(connection, _name):
    info = Gio.DBusNodeInfo.new_for_xml(XML)
    for interface in info.interfaces:
        connection.register_object("/org/freedesktop/Notifications", interface, on_call, None, None)


loop = GLib.MainLoop()
Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                 on_bus, None, lambda *_: loop.quit())
loop.run()
