"""vexotodo-export publishing to servers that redirect, stall, flood, loop or lie.

    test_hostile.py VEXOTODO_EXPORT
"""

import itertools
import os
import resource
import subprocess
import sys
import tempfile
import time
import unittest

from hostile_server import COLLECTION, HostileServer, todo

EXPORT = None  # set from the command line

LOGIN = "alice:s3cret"


def task_xml(uid, text):
    return (f'<TASK UID="{uid}"><Class>A</Class><CategoryID>id0</CategoryID><CDate>20080209140509_0001</CDate>'
            f"<Description>{text}</Description><isVisible>1</isVisible></TASK>")


class HostileTest(unittest.TestCase):
    def setUp(self):
        folder = tempfile.TemporaryDirectory(prefix="vexotodo-hostile-")
        self.addCleanup(folder.cleanup)
        self.list = os.path.join(folder.name, "list.xml")
        self.netrc = os.path.join(folder.name, "netrc")
        with open(os.open(self.netrc, os.O_WRONLY | os.O_CREAT, 0o600), "w") as out:
            out.write("machine 127.0.0.1 login alice password s3cret\n")
        self.write_list(task_xml("vexotodo-one", "one"))

    def write_list(self, *tasks):
        with open(self.list, "w", encoding="iso-8859-1") as out:
            out.write('<?xml version="1.0" encoding="iso-8859-1"?>\n<VexoTaskList Version="V1.1"><Title>T</Title>'
                      f"<CATEGORIES></CATEGORIES><TASKS>{''.join(tasks)}</TASKS></VexoTaskList>\n")

    def server(self, respond=None, objects=None):
        server = HostileServer(respond, objects).__enter__()
        self.addCleanup(server.__exit__)
        return server

    def publish(self, url, *extra):
        return subprocess.run([EXPORT, self.list, "--format", "ical", "--output", url, "--netrc", self.netrc,
                               *extra], capture_output=True, text=True, timeout=120)

    def expect_refusal(self, url, message, *extra):
        result = self.publish(url, *extra)
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertTrue(result.stderr.startswith("Error: Publish-Error: "), result.stderr)
        self.assertIn(message, result.stderr)
        self.assertNotIn("Published to", result.stdout)
        return result

    def test_credentials_and_requests_never_leave_the_collections_origin(self):
        elsewhere = self.server()
        other_host = f"http://localhost:{{port}}{COLLECTION}"
        cases = [
            # (request redirected, where to, whether it asks for a login first)
            ("PROPFIND", elsewhere.url, False),
            ("REPORT", elsewhere.url, False),
            ("PUT", elsewhere.url + "vexotodo-one.ics", False),
            ("PROPFIND", elsewhere.url, True),  # the same request again, after the login
            ("PROPFIND", other_host, False),  # the same port under another name
            ("PROPFIND", "https://127.0.0.1:{port}/cal/", False),  # another scheme
        ]
        for verb, target, login_first in cases:
            with self.subTest(verb=verb, target=target, login_first=login_first):
                def respond(request, verb=verb, target=target, login_first=login_first):
                    if login_first and request.credentials() != LOGIN:
                        request.answer(401, headers={"WWW-Authenticate": 'Basic realm="cal"'})
                    elif request.method == verb:
                        request.answer(307, headers={"Location": target.format(port=request.handler.server.server_port)})
                    else:
                        server.answer_as_calendar(request)

                server = self.server(respond)
                self.expect_refusal(server.url, "which is not the server named; nothing was sent there.")
                self.assertEqual(elsewhere.requests, [])
                self.assertNotIn("DELETE", server.methods())
                if login_first:
                    self.assertEqual(server.requests[-1].credentials(), LOGIN)

    def test_redirects_within_the_origin_are_followed_a_few_times(self):
        def respond(request):
            if request.path == "/cal":
                request.answer(301, headers={"Location": "/cal/"})
            elif request.path.startswith("/loop"):
                request.answer(302, headers={"Location": f"/loop{len(server.requests)}/"})
            else:
                server.answer_as_calendar(request)

        server = self.server(respond)
        result = self.publish(server.url.rstrip("/").replace("/cal/", "/cal"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("1 new", result.stdout)
        self.assertIn(("PUT", "/cal/vexotodo-one.ics"), [(r.method, r.path) for r in server.requests])

        server.requests.clear()
        self.expect_refusal(server.url.replace("/cal/", "/loop/"), "on more than 3 times.")
        self.assertEqual(len(server.requests), 4)

    def test_answers_are_bounded_in_size_and_time(self):
        def endless(request):
            if request.method != "REPORT":
                return server.answer_as_calendar(request)
            request.handler.send_response(207)
            request.handler.send_header("Content-Type", "application/xml")
            request.handler.send_header("Connection", "close")
            request.handler.end_headers()
            request.handler.wfile.write(b'<?xml version="1.0"?><d:multistatus xmlns:d="DAV:">')
            piece = b"<d:response><d:href>/cal/x</d:href></d:response>" * 2000
            for _ in range(2000):  # 200 MB at most, if nothing stops it
                request.handler.wfile.write(piece)

        def announced(request):
            if request.method != "REPORT":
                return server.answer_as_calendar(request)
            request.answer(207, b"<", {"Content-Length": str(2 << 30)})

        def dripping(request):
            request.handler.send_response(207)
            request.handler.send_header("Content-Length", "100")
            request.handler.end_headers()
            for _ in range(100):
                request.handler.wfile.write(b" ")
                request.handler.wfile.flush()
                time.sleep(0.5)

        cases = [(endless, "sent more than 64 MiB for "), (announced, "sent more than 64 MiB for "),
                 (dripping, "did not finish within 3 seconds")]
        for respond, message in cases:
            with self.subTest(respond=respond.__name__):
                server = self.server(respond)
                self.expect_refusal(server.url, message, "--timeout", "3")
                self.assertNotIn("PUT", server.methods())
        # Bounded answers keep the exporter near the 64 MiB cap; AddressSanitizer's shadow memory and
        # quarantine double that, so the line is drawn at 1 GiB, far below what an unbounded read
        # of the endless answer reaches in the test's seconds.
        self.assertLess(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss, 1024 * 1024, "kilobytes")

    def test_a_refused_password_is_not_sent_again_whatever_the_realm(self):
        realms = itertools.count()

        def respond(request):
            request.answer(401, headers={"WWW-Authenticate": f'Basic realm="realm {next(realms)}"'})

        server = self.server(respond)
        self.expect_refusal(server.url, "refused the user name and password for it in ")
        self.assertEqual([r.credentials() for r in server.requests], [LOGIN])

    def test_listed_etags_and_hrefs_are_not_trusted(self):
        other = self.server()
        for etag in ['"a"&#13;&#10;X-Injected: 1', '"a"\nX-Injected: 1', '"a&#9;b"']:
            with self.subTest(etag=etag):
                server = self.server(objects=[("/cal/vexotodo-one.ics", etag, todo("vexotodo-one"))])
                self.expect_refusal(server.url, "an ETag with control characters")
                self.assertEqual(server.methods(), ["PROPFIND", "REPORT"])

        # Objects of other collections and servers keep their own; the collection's own
        # object that no task names is deleted.
        server = self.server(objects=[
            ("/other/vexotodo-two.ics", '"1"', todo("vexotodo-two")),
            ("/cal/sub/vexotodo-three.ics", '"1"', todo("vexotodo-three")),
            (f"{other.url}vexotodo-four.ics", '"1"', todo("vexotodo-four")),
            ("/cal/../vexotodo-five.ics", '"1"', todo("vexotodo-five")),
            ("/cal/vexotodo-six.ics", '"1"', todo("vexotodo-six")),
        ])
        result = self.publish(server.url)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("1 new, 0 changed, 0 unchanged, 1 deleted", result.stdout)
        self.assertEqual(sorted((r.method, r.path) for r in server.requests[2:]),
                         [("DELETE", "/cal/vexotodo-six.ics"), ("PUT", "/cal/vexotodo-one.ics")])
        self.assertEqual(other.requests, [])

    def test_an_object_listed_without_etag_is_written_only_under_the_one_it_has(self):
        # (what a GET of the object answers, the message, or None when the write goes ahead)
        cases = [
            ({"ETag": '"7"'}, todo("vexotodo-one"), None),
            ({}, todo("vexotodo-one"), "gives no usable ETag for vexotodo-one.ics"),
            ({"ETag": '"8"'}, todo("vexotodo-one", "changed on the phone"),
             "vexotodo-one.ics was changed on the server while publishing"),
        ]
        for headers, body, message in cases:
            with self.subTest(message=message):
                def respond(request, headers=headers, body=body):
                    if request.method == "GET":
                        request.answer(200, body.encode(), headers)
                    else:
                        server.answer_as_calendar(request)

                server = self.server(respond, objects=[("/cal/vexotodo-one.ics", None, todo("vexotodo-one"))])
                if message:
                    self.expect_refusal(server.url, message)
                    self.assertNotIn("PUT", server.methods())
                else:
                    result = self.publish(server.url)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    put = server.requests[-1]
                    self.assertEqual((put.method, put.headers.get("If-Match")), ("PUT", '"7"'))


if __name__ == "__main__":
    EXPORT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
