#!/usr/bin/python3
# Writes the vCard fixtures of the contact tests (run it from this folder).
# The cards are serialised by vobject where it writes the version, so a
# second reader agrees on what they hold.
import base64
import struct
import zlib

import vobject


def png(width, height, rgb):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * width
    raw = row * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))


def header_only_png(width, height):
    # A picture that claims a huge size; its pixels are never there.
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(b"\x00" * 16)) + chunk(b"IEND", b""))


def card3(uid, given, family, phones=(), emails=(), photo=None, adr=None):
    card = vobject.vCard()
    card.add("uid").value = uid
    card.add("n").value = vobject.vcard.Name(family=family, given=given)
    card.add("fn").value = f"{given} {family}"
    for kind, number in phones:
        tel = card.add("tel")
        tel.value = number
        tel.type_param = kind
    for kind, address in emails:
        email = card.add("email")
        email.value = address
        email.type_param = kind
    if adr:
        a = card.add("adr")
        a.value = vobject.vcard.Address(**adr)
        a.type_param = "HOME"
    if photo is not None:
        p = card.add("photo")
        p.value = photo
        p.encoding_param = "b"
        p.type_param = "PNG"
    return card.serialize()


with open("ada.vcf", "w", newline="") as f:
    f.write(card3("ada-lovelace-1815", "Ada", "Lovelace",
                  phones=[("CELL", "+44 20 7946 0001"), ("WORK", "+44 20 7946 0002")],
                  emails=[("INTERNET", "Ada@Example.org")],
                  photo=png(64, 48, (200, 30, 40))))

with open("alan.vcf", "w", newline="") as f:
    f.write(card3("alan-turing-1912", "Alan", "Turing",
                  phones=[("HOME", "+44 1625 000 111")],
                  emails=[("INTERNET", "alan@bletchley.example")],
                  adr=dict(street="Hollymeade", city="Wilmslow", country="UK")))

with open("bomb.vcf", "w", newline="") as f:
    f.write(card3("pixel-bomb", "Huge", "Picture", phones=[("CELL", "+1 555 0199")],
                  photo=header_only_png(100000, 100000)))

def fold(line):
    # Continuation lines begin with one space, 75 characters a line.
    return "\r\n ".join(line[i:i + 74] for i in range(0, len(line), 74))


# vCard 4.0: the number as a "tel:" address and the picture as a "data:" address.
blue = base64.b64encode(png(32, 32, (20, 60, 220))).decode()
grace = "\r\n".join([
    "BEGIN:VCARD",
    "VERSION:4.0",
    "UID:grace-hopper-1906",
    "FN:Grace Hopper",
    "N:Hopper;Grace;;;",
    "TEL;VALUE=uri;TYPE=work:tel:+1-555-0100",
    "EMAIL;TYPE=work:grace@navy.example",
    fold("PHOTO:data:image/png;base64," + blue),
    "END:VCARD",
]) + "\r\n"
with open("grace.vcf", "w", newline="") as f:
    f.write(grace)

# Two cards in one file, neither with a UID, the second in vCard 2.1 with a
# quoted-printable name.
pair = "\r\n".join([
    "BEGIN:VCARD",
    "VERSION:3.0",
    "FN:Edsger Dijkstra",
    "N:Dijkstra;Edsger;;;",
    "TEL;TYPE=CELL:+31 40 000 0001",
    "END:VCARD",
    "BEGIN:VCARD",
    "VERSION:2.1",
    "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:G=C3=B6del;Kurt;;;",
    "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Kurt G=C3=B6del",
    "EMAIL;INTERNET:kurt@ias.example",
    "END:VCARD",
]) + "\r\n"
with open("pair.vcf", "w", newline="") as f:
    f.write(pair)
