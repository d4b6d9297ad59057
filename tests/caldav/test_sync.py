"""vexotodo-sync against two real CalDAV servers, Radicale and Xandikos, with the phone's side
played by the caldav library.

    test_sync.py VEXOTODO_SYNC
"""

import http.client
import os
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
from xml.sax.saxutils import escape

import caldav

from hostile_server import HostileServer
from radicale_server import PASSWORD, USER, RadicaleServer, _die_with_parent, _free_port

SYNC = None  # set from the command line


class XandikosServer:
    """Xandikos on a free port; it asks for no login."""

    def __enter__(self):
        self.folder = tempfile.TemporaryDirectory(prefix="xandikos-")
        self.port = _free_port()
        self.url = f"http://127.0.0.1:{self.port}/"
        self.log = open(os.path.join(self.folder.name, "server.log"), "w")
        self.process = subprocess.Popen(
            ["/usr/bin/xandikos", "--defaults", "-d", self.folder.name, "-l", "127.0.0.1", "-p", str(self.port)],
            stdout=self.log, stderr=self.log, preexec_fn=_die_with_parent)
        deadline = time.monotonic() + 30
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise RuntimeError("xandikos did not start")
                time.sleep(0.05)

    def __exit__(self, *exc):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.log.close()
        self.folder.cleanup()

    def make_collection(self, name):
        path = "/user/calendars/" + name.replace(" ", "%20").replace("@", "%40") + "/"
        body = ('<?xml version="1.0"?><c:mkcalendar xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">'
                "<d:set><d:prop><c:supported-calendar-component-set><c:comp name=\"VTODO\"/>"
                "</c:supported-calendar-component-set></d:prop></d:set></c:mkcalendar>")
        connection = http.client.HTTPConnection("127.0.0.1", self.port)
        connection.request("MKCALENDAR", path, body=body, headers={"Content-Type": "application/xml"})
        status = connection.getresponse().status
        connection.close()
        assert status == 201, status
        return f"http://127.0.0.1:{self.port}{path}"


class Radicale(RadicaleServer):
    def make_collection(self, name):
        super().make_collection(name, components="VTODO")
        return f"{self.url}{USER}/{name.replace(' ', '%20').replace('@', '%40')}/"


def task(text, uid, task_class="A", category="id1", visible="1"):
    return (f'<TASK UID="{uid}"><Class>{task_class}</Class><CategoryID>{category}</CategoryID>'
            f"<CDate>20080209140509_0001</CDate><Description>{escape(text)}</Description>"
            f"<isVisible>{visible}</isVisible></TASK>")


class Phone:
    """What a task app does to the collection, through the caldav library."""

    def __init__(self, url):
        self.calendar = caldav.Calendar(client=caldav.DAVClient(url, username=USER, password=PASSWORD), url=url)

    def todos(self):
        found = {}
        for todo in self.calendar.todos(include_completed=True):
            found[str(todo.icalendar_component["UID"])] = todo
        return found

    def component(self, uid):
        return self.todos()[uid].icalendar_component

    def edit(self, uid, **properties):
        todo = self.todos()[uid]
        component = todo.icalendar_component
        for name, value in properties.items():
            name = name.upper().replace("_", "-")
            if name in component:
                del component[name]
            if value is not None:
                component.add(name, value)
        todo.save()

    def add(self, uid, summary, extra=""):
        self.calendar.save_todo(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\n"
            f"UID:{uid}\r\nDTSTAMP:20260101T000000Z\r\nSUMMARY:{summary}\r\n{extra}END:VTODO\r\nEND:VCALENDAR\r\n")

    def delete(self, uid):
        self.todos()[uid].delete()

    def rewrite_plainly(self, uid):
        """A client that keeps only what it knows: the same task, other properties gone."""
        component = self.component(uid)
        self.todos()[uid].delete()
        lines = [f"{name}:{component[name].to_ical().decode()}" for name in ("SUMMARY", "DESCRIPTION", "STATUS",
                                                                          "PRIORITY", "CATEGORIES") if name in component]
        self.add(uid, str(component["SUMMARY"]), "".join(line + "\r\n" for line in lines[1:]))


class Workspace:
    def __init__(self, test):
        self.folder = tempfile.TemporaryDirectory(prefix="vexotodo-sync-")
        test.addCleanup(self.folder.cleanup)
        self.list = os.path.join(self.folder.name, "list.xml")
        self.netrc = os.path.join(self.folder.name, "netrc")
        self.state = os.path.join(self.folder.name, "state")
        with open(os.open(self.netrc, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write(f"default login {USER} password {PASSWORD}\n")

    def write_list(self, *tasks):
        with open(self.list, "wb") as out:
            out.write(('<?xml version="1.0" encoding="iso-8859-1"?>\n<VexoTaskList Version="V1.1"><Title>T</Title>'
                       '<CATEGORIES><CAT ID="id1" FG="0" BG="16777215">Work</CAT></CATEGORIES>'
                       f"<TASKS>{''.join(tasks)}</TASKS></VexoTaskList>\n").encode("iso-8859-1", "xmlcharrefreplace"))

    def tasks(self):
        """(uid, class, category caption, text) of every task, in order."""
        root = ElementTree.parse(self.list).getroot()
        captions = {c.get("ID"): c.text for c in root.iter("CAT")}
        return [(t.get("UID"), t.findtext("Class"), captions.get(t.findtext("CategoryID"), ""),
                 t.findtext("Description") or "") for t in root.iter("TASK")]

    def edit(self, uid, task_class=None, text=None):
        tree = ElementTree.parse(self.list)
        for element in tree.getroot().iter("TASK"):
            if element.get("UID") == uid:
                if task_class:
                    element.find("Class").text = task_class
                if text is not None:
                    element.find("Description").text = text
        # As a save does: a whole new file renamed over the list, never a list half written.
        tree.write(self.list + ".new", encoding="iso-8859-1", xml_declaration=True)
        os.replace(self.list + ".new", self.list)

    def sync(self, url, *extra, zone="UTC", expect=0):
        result = subprocess.run([SYNC, self.list, url, "--netrc", self.netrc, *extra], capture_output=True, text=True,
                                timeout=300, env={**os.environ, "XDG_STATE_HOME": self.state, "TZ": zone})
        assert result.returncode == expect, result.stdout + result.stderr
        return result.stdout + result.stderr


# Each scenario: what the list starts with, what happens on each side after the first sync,
# and what both sides must hold after the next one.
def list_change(work, phone):
    work.edit("vexotodo-a", text="Buy paint</BR>and brushes")


def check_list_change(test, work, phone, output):
    test.assertIn("server 0 new, 1 changed", output)
    component = phone.component("vexotodo-a")
    test.assertEqual(str(component["SUMMARY"]), "Buy paint")
    test.assertEqual(str(component["DESCRIPTION"]), "Buy paint\nand brushes")
    test.assertEqual(component.decoded("DUE").isoformat(), "2027-01-31", "a property the list has not is kept")


def phone_done(work, phone):
    phone.edit("vexotodo-a", status="COMPLETED", percent_complete=100)


def check_phone_done(test, work, phone, output):
    test.assertIn("list 0 new, 1 changed", output)
    test.assertEqual(work.tasks()[0][:2], ("vexotodo-a", "E"))


def phone_new(work, phone):
    phone.add("phone-made-1", "From the phone", "CATEGORIES:Errands\r\nPRIORITY:9\r\n")


def check_phone_new(test, work, phone, output):
    test.assertEqual(work.tasks()[-1], ("phone-made-1", "D", "Errands", "From the phone"))
    test.assertIn("list 1 new", output)


def phone_delete(work, phone):
    phone.delete("vexotodo-b")


def check_phone_delete(test, work, phone, output):
    test.assertEqual([t[0] for t in work.tasks()], ["vexotodo-a"])


def list_delete(work, phone):
    work.edit("vexotodo-b", task_class="F")


def check_list_delete(test, work, phone, output):
    test.assertEqual(set(phone.todos()), {"vexotodo-a"})
    test.assertIn("server 0 new, 0 changed, 1 deleted", output)


def both_change(work, phone):
    work.edit("vexotodo-a", text="Buy red paint")
    phone.edit("vexotodo-a", summary="Buy blue paint", description=None)


def check_both_change(test, work, phone, output):
    tasks = work.tasks()
    test.assertEqual(tasks[0][::3], ("vexotodo-a", "Buy red paint"))
    test.assertEqual(tasks[1][3], "Buy blue paint")
    test.assertIn("Conflict: Task \"Buy red paint\"", output)
    summaries = sorted(str(t.icalendar_component["SUMMARY"]) for t in phone.todos().values())
    test.assertEqual(summaries, ["Buy blue paint", "Buy red paint", "Call Bob"])


def phone_reopens(work, phone):
    work.edit("vexotodo-b", task_class="E")


def check_phone_reopens(test, work, phone, output):
    test.assertEqual(str(phone.component("vexotodo-b")["STATUS"]), "COMPLETED")
    test.assertEqual(int(phone.component("vexotodo-b")["PRIORITY"]), 5, "a done task keeps its class's priority")
    phone.edit("vexotodo-b", status="NEEDS-ACTION", percent_complete=None, completed=None)
    work.sync(phone.url)
    test.assertEqual(work.tasks()[1][:2], ("vexotodo-b", "C"), "the class it had")


def plain_client(work, phone):
    phone.rewrite_plainly("vexotodo-a")


def check_nothing_changed(test, work, phone, output):
    test.assertIn("list 0 new, 0 changed, 0 removed; server 0 new, 0 changed, 0 deleted; 0 conflicts", output)


SCENARIOS = [
    ("changed in the list", list_change, check_list_change),
    ("done on the phone", phone_done, check_phone_done),
    ("new on the phone", phone_new, check_phone_new),
    ("deleted on the phone", phone_delete, check_phone_delete),
    ("deleted in the list", list_delete, check_list_delete),
    ("changed on both sides", both_change, check_both_change),
    ("reopened on the phone", phone_reopens, check_phone_reopens),
    ("a client that drops unknown properties", plain_client, check_nothing_changed),
]


class SyncTest(unittest.TestCase):
    SERVER = None

    @classmethod
    def setUpClass(cls):
        cls.server = cls.SERVER().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def synced(self, name):
        """A collection and a list synced once: two tasks, one with a due date set on the phone."""
        url = self.server.make_collection(name)
        work = Workspace(self)
        work.write_list(task("Buy paint", "vexotodo-a"), task("Call Bob", "vexotodo-b", task_class="C", visible="0"))
        self.assertIn("server 2 new", work.sync(url))
        phone = Phone(url)
        phone.url = url
        phone.edit("vexotodo-a", due=__import__("datetime").date(2027, 1, 31))
        work.sync(url)
        return url, work, phone

    def test_scenarios(self):
        for number, (name, change, check) in enumerate(SCENARIOS):
            with self.subTest(name):
                url, work, phone = self.synced(f"tasks{number}")
                change(work, phone)
                check(self, work, phone, work.sync(url))
                check_nothing_changed(self, work, phone, work.sync(url))

    def test_another_time_zone_changes_nothing(self):
        url, work, phone = self.synced("zones")
        phone.edit("vexotodo-a", summary="Buy paint today", description=None)
        work.sync(url, zone="Europe/Berlin")
        check_nothing_changed(self, work, phone, work.sync(url, zone="America/New_York"))
        self.assertEqual(work.tasks()[0][3], "Buy paint today")
        self.assertEqual(str(phone.component("vexotodo-a")["SUMMARY"]), "Buy paint today")

    def test_a_collection_path_with_a_blank_and_an_encoded_at_sign(self):
        url, work, phone = self.synced("my tasks@home")
        self.assertIn("%40", url)
        self.assertEqual(set(phone.todos()), {"vexotodo-a", "vexotodo-b"})
        phone_new(work, phone)
        check_phone_new(self, work, phone, work.sync(url))

    def test_a_list_without_identifiers_gets_them_on_the_first_sync(self):
        url = self.server.make_collection("fresh")
        work = Workspace(self)
        work.write_list(task("one", ""), task("two", ""))
        with open(work.list) as listed:
            text = listed.read().replace(' UID=""', "")
        with open(work.list, "w") as out:
            out.write(text)
        work.sync(url)
        uids = [t[0] for t in work.tasks()]
        self.assertTrue(all(uid and uid.startswith("vexotodo-") for uid in uids), uids)
        self.assertEqual(set(Phone(url).todos()), set(uids))

    def test_a_dry_run_changes_nothing(self):
        url, work, phone = self.synced("dry")
        work.edit("vexotodo-a", text="edited")
        phone.delete("vexotodo-b")
        with open(work.list, "rb") as listed:
            before = listed.read()
        output = work.sync(url, "--dry-run")
        self.assertIn('server: "edited" changed', output)
        self.assertIn('list: task "Call Bob" removed', output)
        with open(work.list, "rb") as listed:
            self.assertEqual(listed.read(), before)
        self.assertEqual(str(phone.component("vexotodo-a")["SUMMARY"]), "Buy paint")

    def forward(self, request):
        upstream = http.client.HTTPConnection("127.0.0.1", self.server.port)
        headers = {k: v for k, v in request.headers.items() if k.lower() not in ("host", "connection")}
        upstream.request(request.method, request.path, body=request.body, headers=headers)
        response = upstream.getresponse()
        payload = response.read()
        request.answer(response.status, payload, {k: v for k, v in response.getheaders() if k.lower() in
                                                  ("etag", "content-type", "content-encoding", "www-authenticate")})

    def test_a_list_saved_by_the_window_during_the_sync_keeps_both_sides_work(self):
        url = self.server.make_collection("window")
        phone = Phone(url)
        work = Workspace(self)
        work.write_list(task("Buy paint", "vexotodo-a"), task("Call Bob", "vexotodo-b"))
        armed = []
        reports = []

        def respond(request):
            if request.method == "REPORT" and armed:
                reports.append(request)
                # The window saves the list after the sync read it: at the fetch of the changed
                # object, which comes after the listing the list is read beside.
                if len(reports) == 2:
                    armed.clear()
                    work.edit("vexotodo-b", text="Call Bob at noon")
            self.forward(request)

        with HostileServer(respond) as proxy:
            proxied = url.replace(f":{self.server.port}/", f":{proxy.port}/")
            work.sync(proxied)
            phone.edit("vexotodo-a", summary="Buy paint today", description=None)
            armed.append(True)
            work.sync(proxied)
            self.assertEqual([t[3] for t in work.tasks()], ["Buy paint today", "Call Bob at noon"])
            work.sync(proxied)
        self.assertEqual(str(phone.component("vexotodo-b")["SUMMARY"]), "Call Bob at noon")

    def test_a_failure_half_way_is_completed_by_the_next_run(self):
        url = self.server.make_collection("halfway")
        phone = Phone(url)
        puts = []
        failing = []

        def respond(request):
            if request.method == "PUT" and failing:
                puts.append(request.path)
                if len(puts) == 4:
                    return request.answer(500, b"disk full")
            self.forward(request)

        with HostileServer(respond) as proxy:
            proxied = url.replace(f":{self.server.port}/", f":{proxy.port}/")
            work = Workspace(self)
            work.write_list(task("Buy paint", "vexotodo-a"), task("Call Bob", "vexotodo-b", task_class="C"))
            work.sync(proxied)
            work.write_list(task("Buy paint", "vexotodo-a"), task("Call Bob", "vexotodo-b", task_class="C"),
                            *[task(f"new {i}", f"vexotodo-n{i}") for i in range(8)])
            phone.edit("vexotodo-a", summary="Buy paint now", description=None)
            failing.append(True)
            self.assertIn("Sync-Error: ", work.sync(proxied, expect=1))
            self.assertEqual(work.tasks()[0][3], "Buy paint now", "the list side was written first")
            self.assertLess(len(phone.todos()), 10)
            failing.clear()
            sent = len(puts) - 1  # all but the one refused, those in flight beside it included
            self.assertIn(f"server {8 - sent} new, 0 changed", work.sync(proxied))
            self.assertEqual(set(phone.todos()), {t[0] for t in work.tasks()})
            self.assertEqual(len(work.tasks()), 10)
            check_nothing_changed(self, work, phone, work.sync(proxied))

    def test_all_syncs_every_list_of_the_configuration(self):
        url = self.server.make_collection("configured")
        work = Workspace(self)
        work.write_list(task("one", "vexotodo-one"))
        config = os.path.join(work.folder.name, "config")
        os.makedirs(os.path.join(config, "vexotodo"))
        with open(os.path.join(config, "vexotodo", "sync.conf"), "w") as out:
            out.write(f"# list and collection\n\n{work.list} {url}\n{work.list} ftp://elsewhere/\n")
        result = subprocess.run([SYNC, "--all", "--netrc", work.netrc], capture_output=True, text=True, timeout=300,
                                env={**os.environ, "XDG_STATE_HOME": work.state, "XDG_CONFIG_HOME": config})
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("sync.conf line 4: not a usable https:// or http:// URL: ftp://elsewhere/", result.stderr)
        self.assertIn("server 1 new", result.stdout)
        self.assertEqual(set(Phone(url).todos()), {"vexotodo-one"})

    def test_the_state_is_private(self):
        url, work, phone = self.synced("private")
        folder = os.path.join(work.state, "vexotodo", "sync")
        self.assertEqual(os.stat(folder).st_mode & 0o777, 0o700)
        files = os.listdir(folder)
        self.assertEqual(len(files), 1)
        self.assertEqual(os.stat(os.path.join(folder, files[0])).st_mode & 0o777, 0o600)
        # A folder others may write into could hold a state of theirs: refused, nothing sent.
        os.chmod(folder, 0o777)
        work.edit("vexotodo-a", text="not sent")
        self.assertIn("Sync-Error: ", work.sync(url, expect=1))
        self.assertEqual(str(phone.component("vexotodo-a")["SUMMARY"]), "Buy paint")


class RadicaleSyncTest(SyncTest):
    SERVER = Radicale


class XandikosSyncTest(SyncTest):
    SERVER = XandikosServer


del SyncTest

if __name__ == "__main__":
    SYNC = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
