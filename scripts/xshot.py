#!/usr/bin/env python3
"""Saves the root window of an X display as a PNG: xshot.py OUT.png [X Y W H]

Talks the X11 protocol directly over the display's Unix socket (no client
library or image tool needed), so it works against the project's private
Xvfb displays, which take connections without authorisation.
"""
import os
import socket
import struct
import sys
import zlib


def recv_exact(sock, count):
    data = bytearray()
    while len(data) < count:
        chunk = sock.recv(count - len(data))
        if not chunk:
            sys.exit("xshot: the X server closed the connection")
        data += chunk
    return bytes(data)


def connect(display):
    number = display.split(":", 1)[1].split(".", 1)[0]
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.connect(f"/tmp/.X11-unix/X{number}")
    sock.sendall(struct.pack("<BxHHHHxx", 0x6C, 11, 0, 0, 0))
    status, _, _, _, length = struct.unpack("<BBHHH", recv_exact(sock, 8))
    setup = recv_exact(sock, length * 4)
    if status != 1:
        sys.exit("xshot: the X server refused the connection")
    vendor_len, = struct.unpack_from("<H", setup, 16)
    formats = setup[21]
    screen_at = 32 + (vendor_len + 3) // 4 * 4 + 8 * formats
    root, = struct.unpack_from("<I", setup, screen_at)
    width, height = struct.unpack_from("<HH", setup, screen_at + 20)
    depth = setup[screen_at + 38]
    bits_per_pixel = {setup[32 + (vendor_len + 3) // 4 * 4 + 8 * i]: setup[33 + (vendor_len + 3) // 4 * 4 + 8 * i]
                      for i in range(formats)}[depth]
    return sock, root, width, height, bits_per_pixel


def get_image(sock, root, x, y, w, h):
    # GetImage (73), ZPixmap, all planes.
    sock.sendall(struct.pack("<BBHIhhHHI", 73, 2, 5, root, x, y, w, h, 0xFFFFFFFF))
    header = recv_exact(sock, 32)
    if header[0] != 1:
        sys.exit("xshot: GetImage failed (error %d)" % header[1])
    length, = struct.unpack_from("<I", header, 4)
    return recv_exact(sock, length * 4)


def png(path, w, h, rgb_rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
    raw = b"".join(b"\0" + row for row in rgb_rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 6)))
        out.write(chunk(b"IEND", b""))


def main():
    if len(sys.argv) not in (2, 6):
        sys.exit(__doc__)
    sock, root, width, height, bpp = connect(os.environ.get("DISPLAY", ":0"))
    if bpp != 32:
        sys.exit("xshot: only 24-bit displays with 32 bits per pixel are supported")
    x, y, w, h = (int(v) for v in sys.argv[2:]) if len(sys.argv) == 6 else (0, 0, width, height)
    data = get_image(sock, root, x, y, w, h)
    rows = []
    for row in range(h):
        line = data[row * w * 4:(row + 1) * w * 4]
        rgb = bytearray(w * 3)
        rgb[0::3], rgb[1::3], rgb[2::3] = line[2::4], line[1::4], line[0::4]
        rows.append(bytes(rgb))
    png(sys.argv[1], w, h, rows)


main()
