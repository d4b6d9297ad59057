"""Small CalDAV servers that misbehave on purpose, each on a free port of 127.0.0.1.

A HostileServer answers like a minimal calendar collection at /cal/ (a calendar that takes
tasks, a listing of the objects in `objects`, PUT and DELETE taken) unless the test hands it a
`respond(request)` that answers instead; every request is recorded, so that a test can tell
what reached which server.
"""

import base64
import http.server
import threading
from xml.sax.saxutils import escape

COLLECTION = "/cal/"

CALENDAR_PROPERTIES = b"""<?xml version="1.0" encoding="utf-8"?>
<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">
 <d:response><d:href>/cal/</d:href><d:propstat><d:prop>
  <d:resourcetype><d:collection/><c:calendar/></d:resourcetype>
  <c:supported-calendar-component-set><c:comp name="VTODO"/></c:supported-calendar-component-set>
 </d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>
</d:multistatus>"""


def listing(entries):
    """A REPORT answer: entries are (href, etag or None, calendar data)."""
    parts = ['<?xml version="1.0" encoding="utf-8"?>\n'
             '<d:multistatus xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">']
    for href, etag, data in entries:
        etag_element = "" if etag is None else f"<d:getetag>{etag}</d:getetag>"
        parts.append(f"<d:response><d:href>{escape(href)}</d:href><d:propstat><d:prop>{etag_element}"
                     f"<c:calendar-data>{escape(data)}</c:calendar-data></d:prop>"
                     "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>")
    parts.append("</d:multistatus>")
    return "".join(parts).encode()


def todo(uid, summary="x"):
    return (f"BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:{uid}\r\n"
            f"DTSTAMP:20260101T000000Z\r\nSUMMARY:{summary}\r\nEND:VTODO\r\nEND:VCALENDAR\r\n")


class Request:
    def __init__(self, handler, body):
        self.handler = handler
        self.method = handler.command
        self.path = handler.path
        self.headers = handler.headers
        self.body = body

    def credentials(self):
        value = self.headers.get("Authorization", "")
        if not value.startswith("Basic "):
            return None
        return base64.b64decode(value[6:]).decode()

    def answer(self, status, body=b"", headers=None, reason=None):
        handler = self.handler
        handler.send_response(status, reason)
        for key, value in (headers or {}).items():
            handler.send_header(key, value)
        if "Content-Length" not in (headers or {}):
            handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)
        handler.wfile.flush()


class HostileServer:
    def __init__(self, respond=None, objects=None):
        self.respond = respond
        self.objects = objects if objects is not None else []  # listing entries
        self.requests = []
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle_any(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                request = Request(self, body)
                server.requests.append(request)
                try:
                    (server.respond or server.answer_as_calendar)(request)
                except (BrokenPipeError, ConnectionResetError):
                    self.close_connection = True

            do_GET = do_HEAD = do_PUT = do_DELETE = do_PROPFIND = do_REPORT = handle_any

        self.http = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.http.daemon_threads = True
        self.port = self.http.server_address[1]
        self.url = f"http://127.0.0.1:{self.port}{COLLECTION}"

    def answer_as_calendar(self, request):
        if request.method == "PROPFIND":
            request.answer(207, CALENDAR_PROPERTIES, {"Content-Type": "application/xml"})
        elif request.method == "REPORT":
            request.answer(207, listing(self.objects), {"Content-Type": "application/xml"})
        elif request.method == "PUT":
            request.answer(201, headers={"ETag": '"new"'})
        elif request.method == "DELETE":
            request.answer(204)
        else:
            request.answer(404)

    def methods(self):
        return [r.method for r in self.requests]

    def __enter__(self):
        threading.Thread(target=self.http.serve_forever, daemon=True).start()
        return self

    def __exit__(self, *exc):
        self.http.shutdown()
        self.http.server_close()
