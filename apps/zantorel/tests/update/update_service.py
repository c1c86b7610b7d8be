#!/usr/bin/python3
"""A private update service for the update's checks: HTTPS on 127.0.0.1.

    update_service.py ROOT CERT KEY

Serves the files under ROOT by their paths on a port the system picks, and prints that
port on its first line. ROOT/mode.txt, read at every request, bends the answers:

    (none)        the files as they are
    404           every request answers 404
    oversized     the manifest is answered with one byte more than 65,536
    extra-byte    a package is answered with one byte more than the file holds
    changed       the second manifest request (and every later one) gets stable.json.next
    http-redirect the manifest request is redirected to the same path over plain http://

Every request is appended to ROOT/requests.txt as "METHOD PATH". The caller stops the
service by its process id.
"""
import http.server
import os
import ssl
import sys
import threading

ROOT, CERT, KEY = sys.argv[1:4]
lock = threading.Lock()
manifest_requests = 0


def mode():
    try:
        with open(os.path.join(ROOT, "mode.txt")) as f:
            return f.read().strip()
    except FileNotFoundError:
        return ""


class Handler(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def send_body(self, body, status=200):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        # A client that stops reading early (it has all it wants) closes the connection.
        try:
            self.wfile.write(body)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass

    def do_GET(self):
        global manifest_requests
        with lock:
            with open(os.path.join(ROOT, "requests.txt"), "a") as f:
                f.write(f"GET {self.path}\n")
        current = mode()
        is_manifest = self.path.endswith("/stable.json")
        if current == "404":
            return self.send_body(b"not here", 404)
        if is_manifest and current == "http-redirect":
            self.send_response(302)
            self.send_header("Location", f"http://127.0.0.1:{self.server.server_port}{self.path}")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if is_manifest and current == "oversized":
            return self.send_body(b" " * 65537)
        path = os.path.join(ROOT, self.path.lstrip("/"))
        if is_manifest:
            with lock:
                manifest_requests += 1
                if current == "changed" and manifest_requests > 1:
                    path += ".next"
        if not os.path.isfile(path):
            return self.send_body(b"not here", 404)
        extra = b"!" if not is_manifest and current == "extra-byte" else b""
        self.send_file(path, extra)

    def send_file(self, path, extra):
        """The file streamed in blocks (a package may be large), then `extra`."""
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(os.path.getsize(path) + len(extra)))
        self.end_headers()
        try:
            with open(path, "rb") as f:
                while block := f.read(1 << 20):
                    self.wfile.write(block)
            self.wfile.write(extra)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(CERT, KEY)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
