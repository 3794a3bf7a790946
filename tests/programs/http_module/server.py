#!/usr/bin/env python3
"""Peer of the http_module case: listens on 127.0.0.1, prints its port.
  GET /hello     200 "hello from the server"
  GET /missing   404 "nothing here"
  POST /echo     200 "<content type>|<body>"
"""
import http.server
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body):
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def do_GET(self):
        if self.path == "/hello":
            self.answer(200, "hello from the server")
        else:
            self.answer(404, "nothing here")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0") or "0")
        body = self.rfile.read(length).decode()
        self.answer(200, "%s|%s" % (self.headers.get("Content-Type", ""), body))


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
