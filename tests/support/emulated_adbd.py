#!/usr/bin/env python3
"""An Android device's adb daemon (adbd), emulated over TCP, for the real adb client and server
to run against (tst_realadb, and capture.py for the captures).

It speaks adb's transport (CNXN, AUTH, OPEN, OKAY, WRTE, CLSE); the shell protocol v2 when the
device advertises "shell_v2", else the old shell (one stream, exit code always 0, as on older
firmware); "exec:" and "abb_exec:" for streamed installs when it advertises "cmd"; and enough of
the sync protocol for the push-then-pm install. A device that is not authorized asks for a key
and never accepts one; a silent one never answers the handshake. What the device holds and what
its shell and package manager answer is the fake adb's headset model, run for each command as
`fakeadb --headset <state> ...` ("headsetProgram", or BRELVO_HEADSET_PROGRAM).

The device is a JSON object (see DEFAULT_DEVICE), the first argument. It listens on
127.0.0.1:<port> (0: any) and prints "ready <port>"; connect with `adb connect`. "installMs"
delays each packet of an APK, "installRate" takes it at that many bytes a second;
"dropDuringInstall" vanishes in the middle of an install, "dropOn" without a word when a command
holding that text starts. For a test (a program under Wine can neither read this machine's pipes
nor stop its programs): "readyFile" receives the port, removing "leaseFile" ends the device, and
"eventsFile" is made holding "install received" or "install stream closed" when an install's
stream ends, and "<eventsFile>.opened" once the stream has begun.
"""
import json
import os
import queue
import shlex
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

A_CNXN, A_AUTH, A_OPEN = 0x4E584E43, 0x48545541, 0x4E45504F
A_OKAY, A_CLSE, A_WRTE = 0x59414B4F, 0x45534C43, 0x45545257
A_VERSION = 0x01000001
MAX_PAYLOAD = 256 * 1024

DEFAULT_DEVICE = {
    "port": 6101,
    "product": "A8150",
    "model": "Pico 4",
    "device": "PICOA8150",
    "features": ["shell_v2", "cmd", "stat_v2", "ls_v2", "fixed_push_mkdir", "apex", "abb",
                 "fixed_push_symlink_timestamp", "abb_exec", "remount_shell", "track_app"],
    "authorized": True,
    "properties": {},
    "env": {"EXTERNAL_STORAGE": "/storage/emulated/0"},
    "files": {},
    "dirs": [],
    "packages": [],
    "installResult": "Success",
    "appVersion": "4.2.1",  # of the APK it installs
    "uninstallResult": None,
    "headsetProgram": os.environ.get("BRELVO_HEADSET_PROGRAM", ""),  # the fake adb of this machine
    "installMs": 0,  # per packet of the APK
    "installRate": 0,  # bytes of the APK a second; 0: as fast as they come
    "dropDuringInstall": False,
    "dropOn": None,  # e.g. "pm list packages"
    "readyFile": None,
    "leaseFile": None,
    "eventsFile": None,
}
PACKAGE = "com.Brelvo.BrelvoVRViewer"
# What the headset model keeps.
MODEL_KEYS = ("properties", "env", "files", "dirs", "packages", "installResult", "uninstallResult",
              "appVersion")


def write_whole(path, text):
    """Makes the file whole, then names it: a test that finds it never reads it half written."""
    with open(path + ".part", "w") as file:
        file.write(text)
    os.replace(path + ".part", path)


def packet(command, arg0, arg1, data=b""):
    return struct.pack("<6I", command, arg0, arg1, len(data), sum(data) & 0xFFFFFFFF,
                       command ^ 0xFFFFFFFF) + data


class Stream:
    """One service the host opened: its incoming bytes, and the host's OKAY after each write."""

    def __init__(self, link, local_id, remote_id):
        self.link, self.local_id, self.remote_id = link, local_id, remote_id
        self.incoming = queue.Queue()
        self.buffer = b""
        self.acked = threading.Event()
        self.slow = False  # an install's stream, acknowledged with the device's delay

    def read(self, count):
        while len(self.buffer) < count:
            data = self.incoming.get()
            if data is None:
                raise EOFError
            self.buffer += data
        result, self.buffer = self.buffer[:count], self.buffer[count:]
        return result

    def write(self, data):
        for start in range(0, len(data), MAX_PAYLOAD):
            self.acked.clear()
            self.link.send(packet(A_WRTE, self.local_id, self.remote_id,
                                  data[start:start + MAX_PAYLOAD]))
            self.acked.wait(10)

    def close(self):
        self.link.send(packet(A_CLSE, self.local_id, self.remote_id))


class Device:
    def __init__(self, profile):
        self.profile = dict(DEFAULT_DEVICE)
        self.profile.update(profile)
        self.lock = threading.Lock()
        self.gone = False
        state = {key: self.profile[key] for key in MODEL_KEYS if self.profile[key] is not None}
        # Without the shell protocol, the shell has one stream and no exit code.
        state["oldShell"] = "shell_v2" not in self.profile["features"]
        descriptor, self.state = tempfile.mkstemp(prefix="emulated-headset-", suffix=".json")
        with os.fdopen(descriptor, "w") as file:
            json.dump(state, file)

    # ---- the device's shell and package manager ----------------------------------------
    # What the headset holds and how its shell answers is the headset model of the fake adb
    # (tests/fakeadb), the one model of a headset that the tests have: it keeps the device's
    # state in a file, which it reads and writes at every command.
    def model(self, *args):
        with self.lock:
            done = subprocess.run([self.profile["headsetProgram"], "--headset", self.state, *args],
                                  capture_output=True)
        return done.stdout, done.stderr, done.returncode

    def shell(self, line):
        """Runs one shell command line; returns (stdout, stderr, exit code)."""
        return self.model("shell", line)

    def edit_state(self, change):
        with self.lock:
            with open(self.state) as file:
                state = json.load(file)
            change(state)
            with open(self.state, "w") as file:
                json.dump(state, file)

    # ---- services --------------------------------------------------------------------------
    def serve(self, stream, service):
        sys.stderr.write("adbd %d: open %r\n" % (self.profile["port"], service))
        name, _, command = service.partition(":")
        options = name.split(",")
        if self.profile["dropOn"] and self.profile["dropOn"] in command.replace("\0", " "):
            self.vanish(stream)
            return
        if options[0] == "shell":
            out, err, code = self.shell(command)
            if "v2" in options and "raw" not in options:
                # A terminal: one stream, with the terminal's CR LF line ends.
                out = (out + err).replace(b"\n", b"\r\n")
                err = b""
            if "v2" in options:
                data = b""
                if out:
                    data += struct.pack("<BI", 1, len(out)) + out
                if err:
                    data += struct.pack("<BI", 2, len(err)) + err
                data += struct.pack("<BIB", 3, 1, code)
                stream.write(data)
            else:
                # The old shell has one stream and no exit code.
                stream.write(out + err)
        elif name in ("exec", "abb_exec"):
            argv = command.split("\0") if name == "abb_exec" else shlex.split(command)
            if "install" in argv:
                size = int(argv[argv.index("-S") + 1])
                if self.profile["dropDuringInstall"]:
                    stream.read(1)
                    self.vanish(stream)
                    return
                stream.slow = True
                self.tell("install stream opened", ".opened")
                try:
                    stream.read(size)
                except EOFError:  # the host gave up: nothing is installed
                    self.tell("install stream closed")
                    return
                out, _, _ = self.model("received", str(size))
                self.tell("install received")
            else:
                out, _, _ = self.shell(" ".join(argv))
            stream.write(out)
        elif name == "sync":
            self.sync(stream)
        else:
            sys.stderr.write("adbd: unknown service %r\n" % service)
        stream.close()

    def tell(self, event, suffix=""):
        """Writes what happened to the events file, for a test that waits for it."""
        if self.profile["eventsFile"]:
            write_whole(self.profile["eventsFile"] + suffix, event + "\n")

    def vanish(self, stream):
        self.gone = True  # unplugged: no connection from now on
        stream.link.sock.shutdown(socket.SHUT_RDWR)

    def sync(self, stream):
        while True:
            try:
                request, length = struct.unpack("<4sI", stream.read(8))
            except EOFError:
                return
            if request == b"QUIT":
                return
            if request in (b"STAT", b"LSTA"):
                stream.read(length)
                stream.write(b"STAT" + struct.pack("<3I", 0, 0, 0))
            elif request == b"SEND":
                path = stream.read(length).decode().rpartition(",")[0]
                content = b""
                while True:
                    chunk, size = struct.unpack("<4sI", stream.read(8))
                    if chunk == b"DONE":
                        break
                    content += stream.read(size)
                def pushed(state):
                    state["files"][path] = "pushed %d bytes" % len(content)
                self.edit_state(pushed)
                stream.write(b"OKAY" + struct.pack("<I", 0))
            else:
                stream.write(b"FAIL" + struct.pack("<I", 11) + b"unsupported")
                return


class Link:
    """One connection from the adb server."""

    def __init__(self, device, sock):
        self.device, self.sock = device, sock
        self.send_lock = threading.Lock()
        self.streams = {}
        self.next_id = 1

    def send(self, data):
        with self.send_lock:
            self.sock.sendall(data)

    def receive(self):
        header = self.read_exactly(24)
        command, arg0, arg1, length, _, _ = struct.unpack("<6I", header)
        return command, arg0, arg1, self.read_exactly(length)

    def read_exactly(self, count):
        data = b""
        while len(data) < count:
            chunk = self.sock.recv(count - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def run(self):
        profile = self.device.profile
        try:
            while True:
                command, arg0, arg1, data = self.receive()
                if command == A_CNXN:
                    if profile["authorized"] == "silent":
                        continue
                    if profile["authorized"]:
                        self.connected()
                    else:
                        self.send(packet(A_AUTH, 1, 0, os.urandom(20)))
                elif command == A_AUTH:
                    if arg0 == 2:  # a signature: not accepted, ask again
                        self.send(packet(A_AUTH, 1, 0, os.urandom(20)))
                    # a public key (3): the user is asked on the headset and never answers
                elif command == A_OPEN:
                    local_id = self.next_id
                    self.next_id += 1
                    stream = Stream(self, local_id, arg0)
                    self.streams[local_id] = stream
                    self.send(packet(A_OKAY, local_id, arg0))
                    service = data.rstrip(b"\0").decode()
                    threading.Thread(target=self.device.serve, args=(stream, service),
                                     daemon=True).start()
                elif command == A_WRTE:
                    stream = self.streams.get(arg1)
                    if stream and stream.slow:
                        time.sleep(profile["installMs"] / 1000
                                   + len(data) / (profile["installRate"] or float("inf")))
                    self.send(packet(A_OKAY, arg1, arg0))
                    if stream:
                        stream.incoming.put(data)
                elif command == A_OKAY:
                    if arg1 in self.streams:
                        self.streams[arg1].acked.set()
                elif command == A_CLSE:
                    stream = self.streams.pop(arg1, None)
                    if stream:
                        stream.incoming.put(None)
                        stream.acked.set()
        except (EOFError, ConnectionError):
            pass
        finally:
            self.sock.close()

    def connected(self):
        profile = self.device.profile
        banner = "device::ro.product.name=%s;ro.product.model=%s;ro.product.device=%s;" \
                 "features=%s" % (profile["product"], profile["model"], profile["device"],
                                  ",".join(profile["features"]))
        self.send(packet(A_CNXN, A_VERSION, MAX_PAYLOAD, banner.encode()))


def main():
    profile = json.loads(sys.argv[1]) if len(sys.argv) > 1 else {}
    device = Device(profile)
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", device.profile["port"]))
    listener.listen(4)
    device.profile["port"] = listener.getsockname()[1]
    lease = device.profile["leaseFile"]
    if lease:
        def watch():
            while os.path.exists(lease):
                time.sleep(0.2)
            os.remove(device.state)
            os._exit(0)
        threading.Thread(target=watch, daemon=True).start()
    ready = device.profile["readyFile"]
    if ready:
        write_whole(ready, str(device.profile["port"]))
    print("ready %d" % device.profile["port"], flush=True)
    while True:
        sock, _ = listener.accept()
        if device.gone:
            sock.close()
            continue
        threading.Thread(target=Link(device, sock).run, daemon=True).start()


if __name__ == "__main__":
    main()
