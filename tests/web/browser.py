"""Drives Debian's chromium, headless, through the DevTools protocol over a
pipe (--remote-debugging-pipe), and serves a folder on localhost: what the
web tests and the web benchmark share. Standard library only."""

import functools
import gzip
import http.server
import io
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

CHROMIUM = os.environ.get("CHROMIUM", "/usr/bin/chromium")


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def end_headers(self):
        # Every request sees the files as they are now.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class CompressingRangeHandler(QuietHandler):
    """As a server set up for speed serves: gzip for whatever the browser
    takes it in (a .gz file as it is, with Content-Encoding: gzip, as
    Apache's AddEncoding does), and byte ranges."""

    def send_head(self):
        path = self.translate_path(self.path)
        if not os.path.isfile(path):
            return super().send_head()
        with open(path, "rb") as f:
            data = f.read()
        status, headers = 200, {}
        ranged = re.match(r"bytes=(\d+)-(\d*)$", self.headers.get("Range", ""))
        if ranged:
            first = int(ranged.group(1))
            last = int(ranged.group(2)) if ranged.group(2) else len(data) - 1
            headers["Content-Range"] = "bytes %d-%d/%d" % (first, last, len(data))
            data, status = data[first:last + 1], 206
        elif "gzip" in self.headers.get("Accept-Encoding", ""):
            headers["Content-Encoding"] = "gzip"
            if not path.endswith(".gz"):
                data = gzip.compress(data)
            self.server.compressed += 1
        self.send_response(status)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Accept-Ranges", "bytes")
        for name, value in headers.items():
            self.send_header(name, value)
        self.end_headers()
        return io.BytesIO(data)


class QuietServer(http.server.ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        # A page left before its files came closes their connections.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


class Server:
    """A static file server for `folder` on a free localhost port; with
    `compressing`, one that also compresses and serves byte ranges."""

    def __init__(self, folder, compressing=False):
        handler = functools.partial(CompressingRangeHandler if compressing else QuietHandler,
                                    directory=folder)
        self.httpd = QuietServer(("127.0.0.1", 0), handler)
        self.httpd.compressed = 0
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    @property
    def compressed(self):
        """Responses sent with Content-Encoding: gzip."""
        return self.httpd.compressed

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()


class ProtocolError(Exception):
    pass


class Browser:
    """One headless chromium with one page; events are kept in self.events."""

    def __init__(self, width=1366, height=1024, extra_flags=()):
        if not os.path.exists(CHROMIUM):
            raise RuntimeError("no chromium at %s: run scripts/install-deps.sh web" % CHROMIUM)
        self.profile = tempfile.mkdtemp(prefix="vellorum-chromium-")
        to_chrome_r, to_chrome_w = os.pipe()
        from_chrome_r, from_chrome_w = os.pipe()

        def child_fds():
            # Chromium reads commands from fd 3 and writes replies to fd 4.
            reads, writes = os.dup(to_chrome_r), os.dup(from_chrome_w)
            os.dup2(reads, 3)
            os.dup2(writes, 4)

        flags = [
            CHROMIUM, "--headless=new", "--remote-debugging-pipe", "--no-sandbox",
            "--no-first-run", "--no-default-browser-check", "--disable-extensions",
            "--disable-background-networking", "--disable-sync", "--mute-audio",
            "--user-data-dir=" + self.profile, "--window-size=%d,%d" % (width, height),
        ] + list(extra_flags)
        self.process = subprocess.Popen(
            flags, preexec_fn=child_fds, pass_fds=(3, 4),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(to_chrome_r)
        os.close(from_chrome_w)
        self.writer = os.fdopen(to_chrome_w, "wb", buffering=0)
        self.reader = os.fdopen(from_chrome_r, "rb", buffering=0)
        self.pending = b""
        self.next_id = 0
        self.events = []
        self.session = None
        target = self.call("Target.createTarget", {"url": "about:blank"}, browser=True)
        attached = self.call("Target.attachToTarget",
                             {"targetId": target["targetId"], "flatten": True}, browser=True)
        self.session = attached["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.call(domain + ".enable")

    def _read_message(self):
        while b"\0" not in self.pending:
            chunk = self.reader.read(1 << 16)
            if not chunk:
                raise ProtocolError("chromium closed the pipe")
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, browser=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if self.session and not browser:
            message["sessionId"] = self.session
        self.writer.write(json.dumps(message).encode() + b"\0")
        while True:
            reply = self._read_message()
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise ProtocolError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def evaluate(self, expression, timeout=30):
        """The value of a JavaScript expression (promises awaited)."""
        result = self.call("Runtime.evaluate", {
            "expression": expression, "awaitPromise": True, "returnByValue": True,
            "timeout": timeout * 1000})
        if "exceptionDetails" in result:
            raise ProtocolError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=30, interval=0.05):
        """Polls until the expression is truthy; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except ProtocolError:
                value = None  # the page is still loading
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError("timed out waiting for " + expression)
            time.sleep(interval)

    def throttle(self, megabits, round_trip_ms):
        """An emulated network of this speed and round trip; None for none."""
        self.call("Network.enable")
        if megabits is None:
            self.call("Network.emulateNetworkConditions", {
                "offline": False, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
            return
        rate = megabits * 1e6 / 8
        self.call("Network.emulateNetworkConditions", {
            "offline": False, "latency": round_trip_ms, "downloadThroughput": rate,
            "uploadThroughput": rate})

    def navigate(self, url):
        self.call("Page.navigate", {"url": url})

    def console_errors(self):
        """Console errors, uncaught exceptions and failed loads seen so far."""
        self.evaluate("0")  # collects the events that came meanwhile
        errors = []
        for event in self.events:
            method, params = event["method"], event.get("params", {})
            if method == "Runtime.consoleAPICalled" and params.get("type") == "error":
                errors.append(" ".join(str(a.get("value", a.get("description", "")))
                                       for a in params.get("args", [])))
            elif method == "Runtime.exceptionThrown":
                errors.append(str(params.get("exceptionDetails", {}).get("exception", {})
                                  .get("description", params)))
            elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
                errors.append(params["entry"].get("text", ""))
        return errors

    def pids(self):
        """The browser's process and all its children."""
        found = [self.process.pid]
        for pid in found:
            try:
                with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
                    found += [int(p) for p in f.read().split()]
            except OSError:
                pass
        return found

    def close(self):
        try:
            self.call("Browser.close", browser=True)
        except (ProtocolError, OSError):
            pass
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
