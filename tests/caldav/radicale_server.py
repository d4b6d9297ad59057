"""A Radicale server of its own for one test run, on a free port of 127.0.0.1.

The server runs as a child that the kernel ends with this process, so no server outlives
the test, however the test ends.
"""

import ctypes
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time

USER = "alice"
PASSWORD = "s3cret-pass"

_PR_SET_PDEATHSIG = 1


def _die_with_parent():
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class RadicaleServer:
    """Use as a context manager; collections are made as folders of the server's storage."""

    def __init__(self, tls=False):
        self.folder = tempfile.TemporaryDirectory(prefix="radicale-")
        self.root = self.folder.name
        self.storage = os.path.join(self.root, "collections")
        self.port = _free_port()
        self.tls = tls
        self.url = f"{'https' if tls else 'http'}://127.0.0.1:{self.port}/"
        self.process = None

    def __enter__(self):
        with open(os.path.join(self.root, "users"), "w") as users:
            users.write(f"{USER}:{PASSWORD}\n")
        config = os.path.join(self.root, "config")
        server_tls = ""
        if self.tls:
            # A certificate of its own, which no system trusts.
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                            "-subj", "/CN=127.0.0.1", "-keyout", f"{self.root}/key.pem",
                            "-out", f"{self.root}/cert.pem"], check=True, capture_output=True)
            server_tls = (f"ssl = True\ncertificate = {self.root}/cert.pem\n"
                          f"key = {self.root}/key.pem\n")
        with open(config, "w") as out:
            out.write(
                f"[server]\nhosts = 127.0.0.1:{self.port}\n{server_tls}"
                f"[auth]\ntype = htpasswd\nhtpasswd_filename = {self.root}/users\n"
                "htpasswd_encryption = plain\ndelay = 0\n"
                f"[storage]\nfilesystem_folder = {self.storage}\n"
                "[rights]\ntype = owner_only\n"
                "[web]\ntype = none\n"
                "[logging]\nlevel = warning\n")
        with open(os.path.join(self.root, "server.log"), "w") as log:
            self.process = subprocess.Popen(
                [sys.executable, "-m", "radicale", "--config", config],
                stdout=subprocess.DEVNULL, stderr=log, preexec_fn=_die_with_parent)
        deadline = time.monotonic() + 30
        while True:
            if self.process.poll() is not None:
                raise RuntimeError("radicale ended at start:\n" + self.log())
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self
            except OSError:
                if time.monotonic() > deadline:
                    raise RuntimeError("radicale did not start:\n" + self.log())
                time.sleep(0.05)

    def __exit__(self, *exc):
        self.stop()
        self.folder.cleanup()

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def log(self):
        with open(os.path.join(self.root, "server.log")) as log:
            return log.read()

    def make_collection(self, name, tag="VCALENDAR", components="VEVENT,VTODO"):
        """A collection of the test user, a calendar unless the tag says otherwise."""
        folder = os.path.join(self.storage, "collection-root", USER, name)
        os.makedirs(folder)
        props = {"tag": tag}
        if tag == "VCALENDAR":
            props["C:supported-calendar-component-set"] = components
        with open(os.path.join(folder, ".Radicale.props"), "w") as out:
            json.dump(props, out)
        return f"{self.url}{USER}/{name}/"

    def object_files(self, name):
        folder = os.path.join(self.storage, "collection-root", USER, name)
        return sorted(f for f in os.listdir(folder) if not f.startswith("."))
