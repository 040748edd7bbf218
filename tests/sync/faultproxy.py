#!/usr/bin/python3
# A proxy in front of the CalDAV server of the sync tests that answers chosen
# requests with a fault, as a failing server or network would.
#   faultproxy.py UPSTREAM-PORT RULES-FILE LOG-FILE
# Listens on 127.0.0.1 at a free port and prints that port as its first line.
# RULES-FILE (JSON, read at each request; a new "generation" starts the counters
# again; missing = no faults):
#   {"nosync": true,            # a server without sync-collection
#    "rules": [{"method": "PUT", "path": "part of the path", "body": "part of the body",
#               "nth": 2,       # the n-th request that matches (0: every one)
#               "action": "status" | "stall" | "drop",
#               "status": 503, "answer": "body (XML when it starts with <?xml)",
#               "compressed": true}]}  # a dropped answer stays compressed as the server sent it
# Only requests that carry credentials are counted (the first, unauthenticated
# try of a client and its 401 pass through). "stall" holds the request without
# an answer until the client gives up; "drop" lets the server do the request,
# then sends the head of its answer with part of the body and closes the socket.
# LOG-FILE gets one line per request: METHOD PATH STATUS-or-fault.
import http.client
import http.server
import json
import re
import socketserver
import sys
import threading

UPSTREAM = int(sys.argv[1])
RULES_FILE = sys.argv[2]
LOG_FILE = sys.argv[3]

lock = threading.Lock()
state = {"generation": None, "config": {}, "counts": []}

NO_REPORT = (b'<?xml version="1.0" encoding="utf-8"?>\n'
             b'<D:error xmlns:D="DAV:"><D:supported-report/></D:error>\n')


def config():
    # The rules as the file holds them now; counters start again with a new
    # generation of the file.
    try:
        with open(RULES_FILE, encoding="utf-8") as f:
            cfg = json.load(f)
    except (OSError, ValueError):
        cfg = {}
    with lock:
        if cfg.get("generation") != state["generation"]:
            state["generation"] = cfg.get("generation")
            state["config"] = cfg
            state["counts"] = [0] * len(cfg.get("rules", []))
        return state["config"]


def matching_rule(cfg, method, path, body, authed):
    if not authed:
        return None
    with lock:
        for i, rule in enumerate(cfg.get("rules", [])):
            if rule.get("method") and rule["method"] != method:
                continue
            if rule.get("path") and rule["path"] not in path:
                continue
            if rule.get("body") and rule["body"].encode() not in body:
                continue
            state["counts"][i] += 1
            nth = rule.get("nth", 0)
            if nth == 0 or state["counts"][i] == nth:
                return rule
    return None


def log(line):
    with lock:
        with open(LOG_FILE, "a", encoding="utf-8") as f:
            f.write(line + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        authed = "Authorization" in self.headers
        cfg = config()
        rule = matching_rule(cfg, self.command, self.path, body, authed)
        if rule is None and cfg.get("nosync") and authed and self.command == "REPORT" \
                and b"sync-collection" in body:
            rule = {"action": "status", "status": cfg.get("nosync_status", 403), "xml": True}
        if rule is not None:
            action = rule.get("action", "status")
            log("%s %s %s" % (self.command, self.path, action if action != "status" else rule.get("status")))
            if action == "stall":
                self.stall()
                return
            if action == "status":
                answer = NO_REPORT if rule.get("xml") else (rule.get("answer") or "Fehler").encode()
                xml = answer.startswith(b"<?xml")
                self.send_response(int(rule.get("status", 500)))
                self.send_header("Content-Type", "application/xml" if xml else "text/plain")
                self.send_header("Content-Length", str(len(answer)))
                self.end_headers()
                self.wfile.write(answer)
                return
        status, headers, data = self.forward(body, rule is not None and rule.get("compressed"))
        if cfg.get("nosync") and self.command == "PROPFIND":
            # The server's list of reports without sync-collection.
            data = re.sub(rb"<([A-Za-z0-9]+:)?supported-report>\s*<([A-Za-z0-9]+:)?report>\s*"
                          rb"<([A-Za-z0-9]+:)?sync-collection\s*/>\s*</([A-Za-z0-9]+:)?report>\s*"
                          rb"</([A-Za-z0-9]+:)?supported-report>", b"", data)
        if rule is not None and rule.get("action") == "drop":
            self.send_response(status)
            for name, value in headers:
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(data) + 100))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        log("%s %s %d" % (self.command, self.path, status))
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def forward(self, body, compressed):
        conn = http.client.HTTPConnection("127.0.0.1", UPSTREAM, timeout=120)
        # Uncompressed unless a rule keeps it, so that a cut answer is shorter
        # than the length its head names.
        drop = ("connection", "keep-alive") if compressed else ("connection", "keep-alive", "accept-encoding")
        headers = {k: v for k, v in self.headers.items() if k.lower() not in drop}
        conn.request(self.command, self.path, body=body, headers=headers)
        resp = conn.getresponse()
        data = resp.read()
        out = [(k, v) for k, v in resp.getheaders()
               if k.lower() not in ("content-length", "transfer-encoding", "connection", "keep-alive")]
        conn.close()
        return resp.status, out, data

    def stall(self):
        # No answer: wait until the client closes the connection (its time-out).
        self.close_connection = True
        self.connection.settimeout(300)
        try:
            while self.connection.recv(4096):
                pass
        except OSError:
            pass

    do_GET = do_HEAD = do_PUT = do_DELETE = do_POST = do_OPTIONS = handle_any
    do_PROPFIND = do_PROPPATCH = do_REPORT = do_MKCOL = do_MKCALENDAR = do_MOVE = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # A client that went away (killed, timed out) is what the tests do.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


main()
