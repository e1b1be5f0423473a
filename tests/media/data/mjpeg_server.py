#!/usr/bin/env python3
"""A motion-JPEG camera on loopback for the tests: serves the JPEG files of a
folder over and over as one multipart/x-mixed-replace response, but only to a
request with the HTTP Basic credentials it was given. Writes its port to the
port file once it listens and one line per request ("ok" or "refused") to the
log file.

  mjpeg_server.py FOLDER USER PASSWORD PORTFILE LOGFILE
"""
import base64
import glob
import http.server
import os
import sys
import time

folder, user, password, port_file, log_file = sys.argv[1:6]
frames = [open(p, "rb").read() for p in sorted(glob.glob(os.path.join(folder, "*.jpg")))]
expected = "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


def note(text):
    with open(log_file, "a") as log:
        log.write(text + "\n")


class Camera(http.server.BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.headers.get("Authorization") != expected:
            note("refused " + str(self.headers.get("Authorization")))
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="camera"')
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        note("ok " + self.path)
        self.send_response(200)
        self.send_header("Content-Type", "multipart/x-mixed-replace; boundary=frame")
        self.end_headers()
        try:
            while True:
                for frame in frames:
                    self.wfile.write(b"--frame\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(frame))
                    self.wfile.write(frame + b"\r\n")
                    self.wfile.flush()
                    time.sleep(0.04)
        except (BrokenPipeError, ConnectionResetError):
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Camera)
with open(port_file + ".tmp", "w") as out:
    out.write(str(server.server_address[1]))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
