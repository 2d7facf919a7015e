"""A small HTTPS server on the loopback address for the update tests.

    https_server.py CERT KEY ROOT

Serves the files under ROOT and prints the port it listens on. A few paths behave
badly on purpose:
  /redirect-plain/NAME  redirects to http://127.0.0.1:PORT/NAME
  /redirect-https/NAME  redirects to https://127.0.0.1:PORT/NAME
  /huge                 claims 600 MB and sends a few bytes
  /silent               never answers
"""
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, directory=sys.argv[3], **kwargs)

    def log_message(self, *args):
        pass

    def do_GET(self):
        port = self.server.server_address[1]
        for prefix, scheme in (("/redirect-plain/", "http"), ("/redirect-https/", "https")):
            if self.path.startswith(prefix):
                self.send_response(302)
                self.send_header("Location", "%s://127.0.0.1:%d/%s" %
                                 (scheme, port, self.path[len(prefix):]))
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
        if self.path == "/huge":
            self.send_response(200)
            self.send_header("Content-Length", str(600 * 1024 * 1024))
            self.end_headers()
            self.wfile.write(b"x" * 1024)
            time.sleep(30)
            return
        if self.path == "/silent":
            time.sleep(30)
            return
        # The update reply is a file of its own whatever the query says.
        self.path = self.path.split("?", 1)[0]
        super().do_GET()


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that hang up on purpose (a refused download) are no news.
        pass


def main():
    server = Server(("127.0.0.1", 0), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(sys.argv[1], sys.argv[2])
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
