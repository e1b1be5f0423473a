#!/usr/bin/env python3
"""A scripted HTTP server for the fetch tests: each path names a behaviour.

  scripted_http.py DIR IMAGE

listens on 127.0.0.1 and 127.0.0.2 on one free port, prints the port on a
line of its own, and appends every request it reads to DIR/requests.log as
one line of JSON {"address", "raw" (hex of the bytes)}. IMAGE is the body of
the good answers.

  /img.jpg            200, Content-Length, the image
  /nolength.jpg       200 without Content-Length, the image, then close
  /tiny.jpg           200 without Content-Length, 4 bytes, then close
  /retry502.jpg       502 to HTTP/1.0, the image to HTTP/1.1
  /always502.jpg      502
  /cross.jpg          302 to http://127.0.0.2:PORT/img.jpg
  /loop.jpg           302 to /loop.jpg, forever
  /stall.jpg          reads the request and never answers
  /hold/NAME.jpg      waits until DIR/release exists, then 200 with the image
  /holdfail/NAME.jpg  waits until DIR/release exists, then 404
  /trickle/NAME.jpg   200 with the image, its status line and header one byte
                      every 3 s; "open NAME T" and "closed NAME T" go to
                      DIR/streams.log
  /longline.jpg       200 with a header line of 10000 bytes
  /manyheaders.jpg    200 with 200 header lines
  /huge.jpg           200 with Content-Length 999999999 and the image
  /endless.jpg        200 without Content-Length, 20 MB of bytes
  /continue.jpg       100 Continue, then 200 with the image
  /continueblank.jpg  100 Continue and an empty line, then 200 with the image
  /short.jpg          200 with a Content-Length 100 above the bytes sent
  /raw/NAME           DIR/NAME.raw as it stands (status, headers and body),
                      then close; "open NAME T" and "closed NAME T" (seconds
                      of the monotonic clock) go to DIR/streams.log
  /rawhold/NAME       the same, but closes only once DIR/release exists
  /forever/NAME       a motion-JPEG stream of IMAGE, one part after the other
                      with a Content-Length each, until the client goes;
                      "open NAME T" and "closed NAME T" go to DIR/streams.log
  /stallstream/NAME   a motion-JPEG stream of one part of IMAGE, then nothing
                      until the client goes; "open NAME T" and "closed NAME T"
                      go to DIR/streams.log
  /gst/N              a motion-JPEG stream of N frames of 160 x 120 from
                      GStreamer's jpegenc ! multipartmux, then close
  /ffmpeg/N           the same from ffmpeg's mpjpeg muxer
"""
import json
import os
import socket
import subprocess
import sys
import threading
import time

directory, image_path = sys.argv[1], sys.argv[2]
with open(image_path, "rb") as f:
    image = f.read()
log_lock = threading.Lock()
listeners = []
for address in ("127.0.0.1", "127.0.0.2"):
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    s.bind((address, listeners[0].getsockname()[1] if listeners else 0))
    s.listen(64)
    listeners.append(s)
port = listeners[0].getsockname()[1]


def read_request(conn):
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = conn.recv(4096)
        if not chunk:
            break
        data += chunk
    return data


def answer(conn, status, headers, body=b""):
    head = "HTTP/1.0 %s\r\n" % status
    for name, value in headers:
        head += "%s: %s\r\n" % (name, value)
    conn.sendall(head.encode() + b"\r\n" + body)


def stream_log(name, what):
    with log_lock, open(os.path.join(directory, "streams.log"), "a") as log:
        log.write("%s %s %.6f\n" % (what, name, time.monotonic()))


def relay(conn, boundary, command):
    """A multipart reply whose body is what the command writes."""
    head = "HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=%s\r\n\r\n" % boundary
    conn.sendall(head.encode())
    with subprocess.Popen(command, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL) as source:
        while True:
            block = source.stdout.read1(65536)
            if not block:
                break
            conn.sendall(block)


def raw_fixture(path):
    """The fixture name of a /raw/ or /rawhold/ path, None for others."""
    for prefix in ("/raw/", "/rawhold/"):
        name = path[len(prefix):]
        if path.startswith(prefix) and name and "/" not in name and \
                os.path.exists(os.path.join(directory, name + ".raw")):
            return name
    return None


def serve(conn, address):
    try:
        raw = read_request(conn)
        with log_lock, open(os.path.join(directory, "requests.log"), "a") as log:
            log.write(json.dumps({"address": address, "raw": raw.hex()}) + "\n")
        line = raw.split(b"\r\n", 1)[0].decode("latin-1")
        parts = line.split(" ")
        path = parts[1] if len(parts) > 1 else ""
        version = parts[2] if len(parts) > 2 else ""
        jpeg = [("Content-Type", "image/jpeg")]
        if path == "/img.jpg":
            answer(conn, "200 OK", jpeg + [("Content-Length", len(image))], image)
        elif path == "/nolength.jpg":
            answer(conn, "200 OK", jpeg, image)
        elif path == "/tiny.jpg":
            answer(conn, "200 OK", jpeg, image[:4])
        elif path == "/retry502.jpg":
            if version == "HTTP/1.1":
                answer(conn, "200 OK", jpeg + [("Content-Length", len(image))], image)
            else:
                answer(conn, "502 Bad Gateway", [("Content-Length", 0)])
        elif path == "/always502.jpg":
            answer(conn, "502 Bad Gateway", [("Content-Length", 0)])
        elif path == "/cross.jpg":
            answer(conn, "302 Found", [("Location", "http://127.0.0.2:%d/img.jpg" % port), ("Content-Length", 0)])
        elif path == "/loop.jpg":
            answer(conn, "302 Found", [("Location", "/loop.jpg"), ("Content-Length", 0)])
        elif path == "/stall.jpg":
            while conn.recv(4096):
                pass
        elif path.startswith("/hold/"):
            while not os.path.exists(os.path.join(directory, "release")):
                time.sleep(0.01)
            answer(conn, "200 OK", jpeg + [("Content-Length", len(image))], image)
        elif path.startswith("/holdfail/"):
            while not os.path.exists(os.path.join(directory, "release")):
                time.sleep(0.01)
            answer(conn, "404 Not Found", [("Content-Length", 0)])
        elif path.startswith("/trickle/"):
            name = path[len("/trickle/"):]
            stream_log(name, "open")
            try:
                head = "HTTP/1.0 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(image)
                for byte in head.encode():
                    conn.sendall(bytes([byte]))
                    time.sleep(3)
                conn.sendall(image)
            finally:
                stream_log(name, "closed")
        elif path == "/continue.jpg":
            conn.sendall(b"HTTP/1.1 100 Continue\r\n")
            answer(conn, "200 OK", jpeg + [("Content-Length", len(image))], image)
        elif path == "/continueblank.jpg":
            conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n")
            answer(conn, "200 OK", jpeg + [("Content-Length", len(image))], image)
        elif path == "/short.jpg":
            answer(conn, "200 OK", jpeg + [("Content-Length", len(image) + 100)], image)
        elif path == "/longline.jpg":
            answer(conn, "200 OK", jpeg + [("X-Long", "x" * 10000), ("Content-Length", len(image))], image)
        elif path == "/manyheaders.jpg":
            many = [("X-Header-%d" % i, "1") for i in range(200)]
            answer(conn, "200 OK", jpeg + many + [("Content-Length", len(image))], image)
        elif path == "/huge.jpg":
            answer(conn, "200 OK", jpeg + [("Content-Length", 999999999)], image)
        elif path == "/endless.jpg":
            answer(conn, "200 OK", jpeg)
            block = b"\xff" * 65536
            for _ in range(320):
                conn.sendall(block)
        elif raw_fixture(path):
            hold = path.startswith("/rawhold/")
            name = raw_fixture(path)
            stream_log(name, "open")
            with open(os.path.join(directory, name + ".raw"), "rb") as f:
                conn.sendall(f.read())
            while hold and not os.path.exists(os.path.join(directory, "release")):
                time.sleep(0.01)
            conn.shutdown(socket.SHUT_RDWR)
            stream_log(name, "closed")
        elif path.startswith("/forever/"):
            name = path[len("/forever/"):]
            stream_log(name, "open")
            try:
                conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=forever\r\n\r\n")
                part = b"--forever\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(image)
                while True:
                    conn.sendall(part + image + b"\r\n")
            finally:
                stream_log(name, "closed")
        elif path.startswith("/stallstream/"):
            name = path[len("/stallstream/"):]
            stream_log(name, "open")
            try:
                conn.sendall(b"HTTP/1.0 200 OK\r\nContent-Type: multipart/x-mixed-replace; boundary=stall\r\n\r\n")
                conn.sendall(b"--stall\r\nContent-Type: image/jpeg\r\nContent-Length: %d\r\n\r\n" % len(image)
                             + image + b"\r\n--stall\r\n")
                while conn.recv(4096):
                    pass
            finally:
                stream_log(name, "closed")
        elif path.startswith("/gst/") and path[5:].isdigit():
            relay(conn, "ThisRandomString",
                  ["gst-launch-1.0", "-q", "videotestsrc", "num-buffers=" + path[5:], "!",
                   "video/x-raw,width=160,height=120,framerate=25/1", "!", "jpegenc", "!", "multipartmux", "!",
                   "fdsink", "fd=1"])
        elif path.startswith("/ffmpeg/") and path[8:].isdigit():
            relay(conn, "ffmpeg",
                  ["ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                   "-frames:v", path[8:], "-f", "mpjpeg", "pipe:1"])
        else:
            answer(conn, "404 Not Found", [("Content-Length", 0)])
    except OSError:
        pass
    finally:
        conn.close()


def accept(listener, address):
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn, address), daemon=True).start()


for listener, address in zip(listeners, ("127.0.0.1", "127.0.0.2")):
    threading.Thread(target=accept, args=(listener, address), daemon=True).start()
print(port, flush=True)
# Ends with its standard input (the test's end).
sys.stdin.read()
