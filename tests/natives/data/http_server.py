#!/usr/bin/env python3
"""Local HTTP(S) peer for the Http module tests.

Listens on 127.0.0.1 on a free port and prints the port on one line.
  /echo        answers 200 with JSON: method, path, headers (in the order received), body
  /status/N    answers status N with the body "status N"
  /bytes       answers 200 with 100000 bytes that include NULs
  /redirect    answers 302 to /echo
  /silent      reads the request and never answers
With --tls CERT KEY it speaks HTTPS with that certificate.
"""
import http.server
import json
import ssl
import sys
import threading


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, body, content_type="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def handle_any(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length) if length else b""
        if self.path == "/echo":
            reply = {
                "method": self.command,
                "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()],
                "body": body.decode("utf-8", "replace"),
            }
            self.send(200, json.dumps(reply).encode(), "application/json")
        elif self.path.startswith("/status/"):
            code = int(self.path[len("/status/"):])
            self.send(code, ("status %d" % code).encode())
        elif self.path == "/bytes":
            self.send(200, bytes(range(256)) * 390 + b"\0" * 160, "application/octet-stream")
        elif self.path == "/redirect":
            self.send_response(302)
            self.send_header("Location", "/echo")
            self.send_header("Content-Length", "0")
            self.send_header("Connection", "close")
            self.end_headers()
        elif self.path == "/silent":
            threading.Event().wait(60)
        else:
            self.send(404, b"no such path")

    do_GET = handle_any
    do_POST = handle_any


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 4 and sys.argv[1] == "--tls":
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[2], sys.argv[3])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
