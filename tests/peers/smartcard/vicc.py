#!/usr/bin/env python3
"""A virtual PIV card for vsmartcard's vpcd reader driver:

  vicc.py PORT MODE [DATA]

connects to vpcd on 127.0.0.1:PORT (the card is then in the reader) and
answers as a T=0 card (ATR 3B 00) until its standard input closes (the card
is then taken out). SELECT of the PIV application gets 90 00; GET DATA of
the Card Holder Unique Identifier gets, by MODE:

  whole    DATA (hex) and 90 00 in one response
  chain    DATA in 100-byte pieces, each but the last ending in 61 xx
  endless  61 FF, and 255 bytes AB and 61 FF for every GET RESPONSE
  status   6A 82 alone
Every command APDU is printed as hex, one a line.
"""
import socket
import struct
import sys
import threading

port, mode = int(sys.argv[1]), sys.argv[2]
data = bytes.fromhex(sys.argv[3]) if len(sys.argv) > 3 else b""
sock = socket.create_connection(("127.0.0.1", port))
pending = b""


def send(payload):
    sock.sendall(struct.pack(">H", len(payload)) + payload)


def receive_exactly(n):
    chunk = b""
    while len(chunk) < n:
        got = sock.recv(n - len(chunk))
        if not got:
            return None
        chunk += got
    return chunk


def piece():
    """The next piece of the pending data with its status word."""
    global pending
    if mode == "endless":
        return b"\xab" * 255 + b"\x61\xff"
    head, pending = pending[:100], pending[100:]
    return head + (bytes([0x61, min(len(pending), 255)]) if pending else b"\x90\x00")


def answer(apdu):
    global pending
    if apdu[1] == 0xA4:
        return b"\x90\x00"
    if apdu[1] == 0xCB:
        if mode == "status":
            return b"\x6a\x82"
        if mode == "whole":
            return data + b"\x90\x00"
        if mode == "endless":
            return b"\x61\xff"
        pending = data
        return piece()
    if apdu[1] == 0xC0:
        return piece()
    return b"\x6d\x00"


def serve():
    while True:
        head = receive_exactly(2)
        if head is None:
            return
        message = receive_exactly(struct.unpack(">H", head)[0])
        if message is None:
            return
        if len(message) == 1:
            if message[0] == 0x04:
                send(bytes.fromhex("3B00"))
            continue
        print(message.hex(), flush=True)
        send(answer(message))


threading.Thread(target=serve, daemon=True).start()
sys.stdin.read()
sock.close()
