#!/usr/bin/env python3
"""A VNC viewer's touch, from the protocol's wire format (RFC 6143): connects
to an RFB server without a password, presses pointer button 1 at a point and
lets it go, as a person clicking on the viewer's picture does; then, with a
text, types it at once, a key press and release for each character (its
Latin-1 key symbol), as a person typing straight after the click does. X and
Y given as "-" type without a click.

  rfb_touch.py HOST PORT X Y [TEXT]

Exits 0 once every event is sent; 1 with a message when the server refuses
or asks for a password.
"""
import socket
import struct
import sys


def take(sock, n):
    data = b""
    while len(data) < n:
        chunk = sock.recv(n - len(data))
        if not chunk:
            raise ConnectionError("the server closed the connection")
        data += chunk
    return data


def handshake(sock):
    version = take(sock, 12)
    if not version.startswith(b"RFB "):
        raise ConnectionError("not an RFB server: %r" % version)
    minor = int(version[8:11])
    sock.sendall(b"RFB 003.%03d\n" % min(minor, 8))
    if minor < 7:
        kind = struct.unpack(">I", take(sock, 4))[0]
        kinds = [kind]
    else:
        kinds = list(take(sock, take(sock, 1)[0]))
    if 1 not in kinds:
        raise ConnectionError("the server offers no security type None: %s" % kinds)
    if minor >= 7:
        sock.sendall(b"\x01")
    if minor >= 8 and struct.unpack(">I", take(sock, 4))[0] != 0:
        raise ConnectionError("the server refused the connection")
    sock.sendall(b"\x01")  # ClientInit: shared
    width, height = struct.unpack(">HH", take(sock, 4))
    take(sock, 16)  # pixel format
    take(sock, struct.unpack(">I", take(sock, 4))[0])  # name
    return width, height


def main(argv):
    if len(argv) not in (5, 6):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    click = argv[3] != "-"
    host, port = argv[1], int(argv[2])
    x, y = (int(argv[3]), int(argv[4])) if click else (0, 0)
    text = argv[5] if len(argv) == 6 else ""
    try:
        with socket.create_connection((host, port), timeout=30) as sock:
            width, height = handshake(sock)
            if not (0 <= x < width and 0 <= y < height):
                raise ConnectionError("%d,%d is off the %dx%d screen" % (x, y, width, height))
            for mask in (1, 0) if click else ():
                sock.sendall(struct.pack(">BBHH", 5, mask, x, y))
            for character in text:
                for down in (1, 0):
                    sock.sendall(struct.pack(">BBxxI", 4, down, ord(character)))
    except (OSError, ConnectionError, ValueError) as e:
        print("rfb_touch: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
