"""A reader for the PNG pictures the page tests and benches look at: horavant-sim's
shots (8-bit RGB, or a palette of 1 to 8 bits a pixel) and Chromium's screenshots and
screencast frames (8-bit RGB or RGBA), none interlaced."""
import struct
import zlib


def decode_png(data, name="PNG"):
    """Width, height and RGB bytes (any alpha dropped) of the PNG in data."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", name
    pos, idat, width, height, depth, colour, plte = 8, b"", 0, 0, 8, 2, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert interlace == 0 and ((depth == 8 and colour in (2, 6)) or colour == 3), \
                f"{name}: neither 8-bit RGB(A) nor a palette"
        elif kind == b"PLTE":
            plte = body
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    bpp = {2: 3, 6: 4}.get(colour, 1)  # bytes a filter looks back
    stride = width * bpp if colour in (2, 6) else (width * depth + 7) // 8
    rows = []
    prev = bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    if colour == 2:
        return width, height, b"".join(rows)
    if colour == 6:
        return width, height, b"".join(bytes(v for i, v in enumerate(line) if i % 4 != 3) for line in rows)
    out = bytearray()
    per_byte, mask = 8 // depth, (1 << depth) - 1
    for line in rows:
        for x in range(width):
            shift = 8 - depth * (x % per_byte + 1)
            index = (line[x // per_byte] >> shift) & mask
            out += plte[3 * index:3 * index + 3]
    return width, height, bytes(out)


def read_png(path):
    """Width, height and RGB bytes of the PNG file."""
    with open(path, "rb") as f:
        return decode_png(f.read(), path)
