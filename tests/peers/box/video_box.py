#!/usr/bin/env python3
"""A stand-in for the video expansion box: the HTTP side of its digital video card.

  video_box.py DIR

listens on 127.0.0.1 on a free port, prints the port on a line of its own and
ends when its standard input closes. Every GET it reads goes to
DIR/requests.log as its target without the leading "/" (one line each, e.g.
"util?date=030514072024.09"). It answers each request with its status
document:

  <?xml version="1.0"?>
  <root><breakoutBox><status><version>..</version>...</status></breakoutBox></root>

and keeps what the requests set: "setvideomode?mode=M" makes inputInfo M
("setvideomode" alone: "auto"), "stream?start=S" makes streamInfo "started S",
"stream?stop=1" makes it "stopped", "util?date=D" stores date D,
"util?input=V" makes videoInput V, "video?format=F&resolution=R" makes
videoMode "F R".

Switches the test sets in DIR:
  down        the connection is closed without an answer
  code        the answer's HTTP status (the number in the file), empty body
  status.xml  the answer's body as it stands, instead of the document
  hold        the answer waits until this file is gone; when the file holds
              a text, only answers to targets that begin with it wait
"""
import os
import socket
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape

directory = sys.argv[1]
state = {
    "version": "2.1",
    "serialNo": "BX-20417",
    "macAddress": "00:60:9f:a1:b2:c3",
    "inputInfo": "DVI 1920x1080@60",
    "streamInfo": "stopped",
    "type": "AV-1",
}
lock = threading.Lock()


def path_of(name):
    return os.path.join(directory, name)


def apply(target):
    path, _, query = target.partition("?")
    values = dict(urllib.parse.parse_qsl(query, keep_blank_values=True))
    with lock:
        if path == "setvideomode":
            state["inputInfo"] = values.get("mode", "auto")
        elif path == "stream" and "start" in values:
            state["streamInfo"] = "started " + values["start"]
        elif path == "stream" and "stop" in values:
            state["streamInfo"] = "stopped"
        elif path == "util" and "date" in values:
            state["date"] = values["date"]
        elif path == "util" and "input" in values:
            state["videoInput"] = values["input"]
        elif path == "video":
            state["videoMode"] = "%s %s" % (values.get("format", ""), values.get("resolution", ""))


def document():
    with lock:
        body = "".join("<%s>%s</%s>" % (k, escape(v), k) for k, v in state.items())
    return ('<?xml version="1.0"?>\n<root><breakoutBox><status>%s</status></breakoutBox></root>\n' % body).encode()


def held(target):
    try:
        with open(path_of("hold")) as f:
            prefix = f.read().strip()
    except OSError:
        return False
    return target.startswith(prefix)


def answer(conn, status, body):
    head = "HTTP/1.0 %s\r\nContent-Type: text/xml\r\nContent-Length: %d\r\n\r\n" % (status, len(body))
    conn.sendall(head.encode() + body)


def serve(conn):
    try:
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
        line = data.split(b"\r\n", 1)[0].decode("latin-1").split(" ")
        target = line[1][1:] if len(line) > 1 and line[1].startswith("/") else ""
        with lock, open(path_of("requests.log"), "a") as log:
            log.write(target + "\n")
        while held(target):
            time.sleep(0.01)
        if os.path.exists(path_of("down")):
            return
        if os.path.exists(path_of("code")):
            with open(path_of("code")) as f:
                answer(conn, "%s Scripted" % f.read().strip(), b"")
            return
        apply(target)
        if os.path.exists(path_of("status.xml")):
            with open(path_of("status.xml"), "rb") as f:
                answer(conn, "200 OK", f.read())
            return
        answer(conn, "200 OK", document())
    except OSError:
        pass
    finally:
        conn.close()


listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
listener.bind(("127.0.0.1", 0))
listener.listen(16)


def accept():
    while True:
        conn, _ = listener.accept()
        threading.Thread(target=serve, args=(conn,), daemon=True).start()


threading.Thread(target=accept, daemon=True).start()
print(listener.getsockname()[1], flush=True)
sys.stdin.read()
