"""vexotodo-export against a real CalDAV server (Radicale) and real iCalendar readers.

    test_publish.py VEXOTODO_EXPORT
"""

import base64
import http.client
import http.server
import os
import subprocess
import sys
import tempfile
import threading
import unittest
from xml.sax.saxutils import escape

import caldav
import icalendar
import vobject

from radicale_server import PASSWORD, USER, RadicaleServer

EXPORT = None  # set from the command line

CATEGORIES = '<CAT ID="id1" FG="0" BG="16777215">Work, home</CAT><CAT ID="id2" FG="0" BG="255">K\u00fcche</CAT>'


def task(description, uid=None, task_class="A", category="id1", visible="1", stamp="20080209140509_0001"):
    uid_attribute = f' UID="{uid}"' if uid else ""
    return (f"<TASK{uid_attribute}><Class>{task_class}</Class><CategoryID>{category}</CategoryID>"
            f"<CDate>{stamp}</CDate><Description>{escape(description)}</Description>"
            f"<isVisible>{visible}</isVisible></TASK>")


def list_xml(tasks):
    return ('<?xml version="1.0" encoding="iso-8859-1"?>\n<VexoTaskList Version="V1.1"><Title>T</Title>'
            f"<CATEGORIES>{CATEGORIES}</CATEGORIES><TASKS>{''.join(tasks)}</TASKS></VexoTaskList>\n"
            ).encode("iso-8859-1", "xmlcharrefreplace")


class Workspace:
    def __init__(self, test):
        self.folder = tempfile.TemporaryDirectory(prefix="vexotodo-publish-")
        test.addCleanup(self.folder.cleanup)
        self.list = os.path.join(self.folder.name, "list.xml")
        self.netrc = os.path.join(self.folder.name, "netrc")
        self.write_netrc(f"machine 127.0.0.1 login {USER} password {PASSWORD}\n")

    def write_list(self, tasks):
        with open(self.list, "wb") as out:
            out.write(list_xml(tasks))

    def write_netrc(self, text, mode=0o600):
        with open(os.open(self.netrc, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, mode), "w") as out:
            out.write(text)
        os.chmod(self.netrc, mode)

    def list_bytes(self):
        with open(self.list, "rb") as listed:
            return listed.read()

    def export(self, output, *extra):
        before = self.list_bytes()
        result = subprocess.run([EXPORT, self.list, "--format", "ical", "--output", output,
                                 "--netrc", self.netrc, *extra],
                                capture_output=True, text=True, timeout=600)
        assert self.list_bytes() == before, "the list file is only read"
        return result


def todos_of(url):
    client = caldav.DAVClient(url, username=USER, password=PASSWORD)
    calendar = caldav.Calendar(client=client, url=url)
    found = {}
    for todo in calendar.todos(include_completed=True):
        component = todo.icalendar_component
        found[str(component["UID"])] = (component, todo)
    return found


class PublishTest(unittest.TestCase):
    def setUp(self):
        self.server = RadicaleServer().__enter__()
        self.addCleanup(self.server.__exit__, None, None, None)
        self.work = Workspace(self)

    def publish(self, url, expected_counts=None):
        result = self.work.export(url)
        self.assertEqual(result.returncode, 0, result.stderr)
        if expected_counts:
            self.assertIn(expected_counts, result.stdout)
        return result

    def test_the_collection_mirrors_the_visible_tasks_through_edits_hiding_deletion_and_sorting(self):
        url = self.server.make_collection("tasks")
        tasks = [task("Buy paint</BR>for the door", "vexotodo-one"),
                 task("Call Bob, then Anna; \\ done", "vexotodo-two", task_class="E", category="id0"),
                 task("K\u00fcche \u20ac \U0001F600 " * 8, "vexotodo-three", task_class="C", category="id2"),
                 task("Hidden from the start", "vexotodo-four", visible="0"),
                 task("Stays as it is", "vexotodo-five", task_class="B")]
        self.work.write_list(tasks)
        self.publish(url, "4 new, 0 changed, 0 unchanged, 0 deleted")

        published = todos_of(url)
        self.assertEqual(set(published), {"vexotodo-one", "vexotodo-two", "vexotodo-three", "vexotodo-five"})
        self.assertEqual(self.server.object_files("tasks"),
                         sorted(uid + ".ics" for uid in published))
        one = published["vexotodo-one"][0]
        self.assertEqual(str(one["SUMMARY"]), "Buy paint")
        self.assertEqual(str(one["DESCRIPTION"]), "Buy paint\nfor the door")
        self.assertEqual(int(one["PRIORITY"]), 1)
        two = published["vexotodo-two"][0]
        self.assertEqual(str(two["STATUS"]), "COMPLETED")
        self.assertEqual(int(two["PERCENT-COMPLETE"]), 100)
        self.assertEqual(str(two["SUMMARY"]), "Call Bob, then Anna; \\ done")
        self.assertNotIn("CATEGORIES", two)
        self.assertEqual(str(published["vexotodo-three"][0]["SUMMARY"]), "K\u00fcche \u20ac \U0001F600 " * 8)

        # Someone else's task in the same calendar, which publishing must leave alone.
        client = caldav.DAVClient(url, username=USER, password=PASSWORD)
        caldav.Calendar(client=client, url=url).save_todo(
            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VTODO\r\nUID:phone-made\r\n"
            "DTSTAMP:20260101T000000Z\r\nSUMMARY:From the phone\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")
        etag_before = self.etag_of(url, "vexotodo-five.ics")

        # Edit one, hide one, delete one, sort: the order changes, the identifiers do not.
        edited = task("Buy paint and brushes", "vexotodo-one")
        hidden = task("Call Bob, then Anna; \\ done", "vexotodo-two", task_class="E", category="id0", visible="0")
        self.work.write_list([tasks[4], tasks[3], hidden, edited])
        self.publish(url, "0 new, 1 changed, 1 unchanged, 2 deleted")

        mirrored = todos_of(url)
        self.assertEqual(set(mirrored), {"vexotodo-one", "vexotodo-five", "phone-made"})
        self.assertEqual(str(mirrored["vexotodo-one"][0]["SUMMARY"]), "Buy paint and brushes")
        self.assertEqual(self.etag_of(url, "vexotodo-five.ics"), etag_before, "an unchanged task is not rewritten")

        # Shown again, the hidden task comes back under its old name.
        self.work.write_list([tasks[4], tasks[1], edited])
        self.publish(url, "1 new, 0 changed, 2 unchanged, 0 deleted")
        self.assertEqual(set(todos_of(url)), {"vexotodo-one", "vexotodo-two", "vexotodo-five", "phone-made"})

    def test_a_list_without_identifiers_publishes_the_same_objects_every_time(self):
        url = self.server.make_collection("tasks")
        self.work.write_list([task("one"), task("two", stamp=""), task("two")])
        self.publish(url, "3 new")
        first = set(todos_of(url))
        self.publish(url, "0 new, 0 changed, 3 unchanged, 0 deleted")
        self.assertEqual(set(todos_of(url)), first)

    def etag_of(self, url, name):
        connection = http.client.HTTPConnection("127.0.0.1", self.server.port)
        token = base64.b64encode(f"{USER}:{PASSWORD}".encode()).decode()
        connection.request("GET", f"/{USER}/tasks/{name}", headers={"Authorization": "Basic " + token})
        response = connection.getresponse()
        response.read()
        connection.close()
        self.assertEqual(response.status, 200)
        return response.getheader("ETag")

    def expect_failure(self, url, message):
        result = self.work.export(url)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertTrue(result.stderr.startswith("Error: Publish-Error: "), result.stderr)
        self.assertIn(message, result.stderr)
        return result

    def test_failures_give_a_clear_message_and_exit_1(self):
        self.work.write_list([task("one", "vexotodo-one")])
        url = self.server.make_collection("tasks")
        self.work.write_netrc(f"machine 127.0.0.1 login {USER} password wrong\n")
        self.expect_failure(url, "The server 127.0.0.1 refused the user name and password for it in ")
        self.work.write_netrc("machine elsewhere login x password y\n")
        self.expect_failure(url, "The server 127.0.0.1 asks for a user name and password; ")
        self.work.write_netrc(f"default login {USER} password {PASSWORD}\n", mode=0o644)
        self.expect_failure(url, "chmod 600")
        self.work.write_netrc(f"default login {USER} password {PASSWORD}\n")

        self.expect_failure(f"{self.server.url}{USER}/", "is not a calendar collection.")
        self.expect_failure(self.server.make_collection("contacts", tag="VADDRESSBOOK"),
                            "is not a calendar collection.")
        self.expect_failure(self.server.make_collection("events", components="VEVENT"),
                            "does not take tasks (VTODO).")
        self.expect_failure(f"{self.server.url}{USER}/nothing/", "There is no collection at ")
        self.assertEqual(self.server.object_files("tasks"), [])

        self.server.stop()
        self.expect_failure(url, f"Cannot reach {url}: Connection refused")

        with_password = url.replace("http://", f"http://{USER}:{PASSWORD}@")
        result = self.work.export(with_password)
        self.assertEqual(result.returncode, 2)
        self.assertIn("put them into ~/.netrc instead", result.stderr)
        self.assertEqual(self.work.export(url.replace("http", "https", 1), "--format", "ics").returncode, 2)

    def test_a_server_certificate_that_nothing_vouches_for_is_refused(self):
        with RadicaleServer(tls=True) as server:
            url = server.make_collection("tasks")
            self.work.write_list([task("one", "vexotodo-one")])
            self.expect_failure(url, f"Cannot reach {url}: SSL handshake failed")
            self.assertEqual(server.object_files("tasks"), [])

    def test_a_change_on_the_server_while_publishing_is_a_conflict(self):
        url = self.server.make_collection("tasks")
        # The phone changes a task between the listing and its update, or its deletion.
        for verb, tasks in [("PUT", [task("one, edited", "vexotodo-one"), task("two", "vexotodo-two")]),
                            ("DELETE", [task("two", "vexotodo-two")])]:
            with self.subTest(verb=verb):
                self.work.write_list([task("one", "vexotodo-one"), task("two", "vexotodo-two")])
                self.publish(url)
                meddle = lambda: self.change_on_server(url, "vexotodo-one", f"ticked on the phone before {verb}")
                with MeddlingProxy(self.server.port, verb, meddle) as proxy:
                    self.work.write_list(tasks)
                    self.expect_failure(url.replace(str(self.server.port), str(proxy.port)),
                                        "vexotodo-one.ics was changed on the server while publishing")
                self.assertEqual(str(todos_of(url)["vexotodo-one"][0]["SUMMARY"]), f"ticked on the phone before {verb}")

    def test_a_collection_path_with_a_blank_and_an_encoded_at_sign(self):
        self.server.make_collection("my tasks@home")
        url = f"{self.server.url}{USER}/my tasks%40home/"
        self.work.write_list([task("one", "vexotodo-one"), task("two", "vexotodo-two")])
        self.publish(url, "2 new")
        self.assertEqual(self.server.object_files("my tasks@home"), ["vexotodo-one.ics", "vexotodo-two.ics"])
        self.work.write_list([task("one, edited", "vexotodo-one")])
        self.publish(url, "0 new, 1 changed, 0 unchanged, 1 deleted")
        self.assertEqual(self.server.object_files("my tasks@home"), ["vexotodo-one.ics"])

    def change_on_server(self, url, uid, summary):
        todo = todos_of(url)[uid][1]
        todo.load()
        todo.icalendar_instance.subcomponents[0]["SUMMARY"] = summary
        todo.save()


class MeddlingProxy:
    """Passes requests on to the server, and runs meddle() once, before the first request
    with the given verb."""

    def __init__(self, server_port, verb, meddle):
        proxy = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def log_message(self, *args):
                pass

            def forward(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                if self.command == verb and proxy.meddle:
                    meddle, proxy.meddle = proxy.meddle, None
                    meddle()
                upstream = http.client.HTTPConnection("127.0.0.1", server_port)
                headers = {k: v for k, v in self.headers.items() if k.lower() not in ("host", "connection")}
                upstream.request(self.command, self.path, body=body, headers=headers)
                response = upstream.getresponse()
                payload = response.read()
                self.send_response(response.status, response.reason)
                for key, value in response.getheaders():
                    if key.lower() not in ("content-length", "connection", "transfer-encoding"):
                        self.send_header(key, value)
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)
                upstream.close()

            do_PROPFIND = do_REPORT = do_PUT = do_DELETE = do_GET = forward

        self.meddle = meddle
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.server.server_address[1]

    def __enter__(self):
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.server.server_close()


class ReadersTest(unittest.TestCase):
    """The ical file as python3-icalendar and python3-vobject read it (libical: tst_IcalExport)."""

    def test_strict_readers_take_the_file_without_complaint(self):
        work = Workspace(self)
        work.write_list([task("Buy paint</BR>for the door; and \\ more, too", "vexotodo-one"),
                         task("K\u00fcche \u20ac \U0001F600 " * 10 + "end", "vexotodo-two", task_class="E",
                              category="id2", stamp="200829"),
                         task("hidden", "vexotodo-three", visible="0"),
                         task("no category", "vexotodo-four", task_class="D", category="id0", stamp="2008111")])
        target = os.path.join(work.folder.name, "out.ics")
        result = work.export(target)
        self.assertEqual(result.returncode, 0, result.stderr)
        with open(target, "rb") as written:
            data = written.read()
        text = data.decode("utf-8")  # strictly UTF-8
        self.assertTrue(all(len(line) <= 75 for line in data.split(b"\r\n")))

        calendar = icalendar.Calendar.from_ical(data)
        self.assertEqual(calendar.errors, [])
        todos = {str(c["UID"]): c for c in calendar.walk("VTODO")}
        self.assertEqual(set(todos), {"vexotodo-one", "vexotodo-two", "vexotodo-four"})
        for todo in todos.values():
            self.assertEqual(todo.errors, [])
            self.assertEqual(todo.decoded("DTSTAMP").utcoffset().total_seconds(), 0)
        self.assertEqual(str(todos["vexotodo-one"]["DESCRIPTION"]), "Buy paint\nfor the door; and \\ more, too")
        # This version of icalendar splits a category at an escaped comma too; vobject and
        # libical read "Work, home" as one.
        self.assertEqual([str(c) for c in todos["vexotodo-two"]["CATEGORIES"].cats], ["K\u00fcche"])
        self.assertEqual(str(todos["vexotodo-two"]["SUMMARY"]), "K\u00fcche \u20ac \U0001F600 " * 10 + "end")
        self.assertEqual(todos["vexotodo-two"].decoded("CREATED").utcoffset().total_seconds(), 0)
        self.assertNotIn("CREATED", todos["vexotodo-four"])

        parsed = vobject.readOne(text, validate=True)
        parsed.validate()
        by_uid = {t.uid.value: t for t in parsed.vtodo_list}
        self.assertEqual(set(by_uid), set(todos))
        self.assertEqual(by_uid["vexotodo-one"].summary.value, "Buy paint")
        self.assertEqual(by_uid["vexotodo-one"].categories.value, ["Work, home"])
        self.assertEqual(by_uid["vexotodo-two"].status.value, "COMPLETED")
        self.assertEqual(by_uid["vexotodo-two"].description.value, "K\u00fcche \u20ac \U0001F600 " * 10 + "end")


if __name__ == "__main__":
    EXPORT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
