#!/usr/bin/env python3
# Writes the six firmware image tables the tool carries as raw flash-order files (<TableName>.bin),
# deterministic stand-ins shaped like the real images until the maker's files are put in.
"""Usage: gen_images.py OUTPUT_DIR

Each file holds the table's 32-bit words little-endian, so its bytes are the image's flash bytes
in order. The generator checks what the engine relies on before it writes anything."""

import os
import sys
import zlib

# Table name -> own word count; must match flash/images/image_tables.h.
WORDS = {
    "ZqMainImage": 85406,
    "ZqFallbackImage": 85398,
    "PelloroMainImage": 116050,
    "KmzMainImage": 116050,
    "KmzFireWireImage": 116050,
    "KmzDspImage": 53828,
}

SYNC_16 = bytes([0xAA, 0x99])              # Spartan-3A
SYNC_32 = bytes([0xAA, 0x99, 0x55, 0x66])  # Spartan-6
HEADER_WORDS = 17                          # MultiBoot header ahead of the 8-sector fallback copy


def require(condition, what):
    if not condition:
        raise SystemExit("gen_images.py: " + (what or "image check failed"))


class XorShift32:
    """Small fixed generator: the same seed gives the same bytes on every Python."""

    def __init__(self, seed):
        self.x = (seed & 0xFFFFFFFF) or 1

    def next(self):
        x = self.x
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.x = x
        return x


# Configuration registers and commands of the Spartan-3A/Spartan-6 packet layout.
REG = {"CRC": 0x00, "FAR_MAJ": 0x01, "FAR_MIN": 0x02, "FDRI": 0x03, "CMD": 0x05, "CTL": 0x06,
       "MASK": 0x07, "COR1": 0x0A, "COR2": 0x0B, "FLR": 0x0D, "IDCODE": 0x0E, "CWDT": 0x0F}
CMD_WCFG, CMD_LFRM, CMD_RCRC, CMD_START, CMD_DESYNC, CMD_GRESTORE = 0x01, 0x03, 0x07, 0x05, 0x0D, 0x0A
NOOP = 0x2000


def type1_write(reg, count):
    return 0x3000 | (REG[reg] << 5) | count


def type2_write(reg):
    return 0x5000 | (REG[reg] << 5)


def be16(words):
    out = bytearray()
    for w in words:
        out += bytes([(w >> 8) & 0xFF, w & 0xFF])
    return bytes(out)


def bitstream(total_bytes, ff_bytes, sync, idcode, flr, seed):
    """FF padding, the sync word, then 16-bit configuration words high byte first: set-up writes,
    one FDRI frame-data packet that fills the image to its size, CRC, start-up and desync."""
    head = [NOOP, type1_write("CMD", 1), CMD_RCRC, NOOP,
            type1_write("FLR", 1), flr,
            type1_write("COR1", 1), 0x3D00 ^ (seed & 0x00FF),
            type1_write("COR2", 1), 0x09EE,
            type1_write("IDCODE", 2), idcode >> 16, idcode & 0xFFFF,
            type1_write("MASK", 1), 0x00CF,
            type1_write("CTL", 1), 0x0081,
            NOOP, NOOP,
            type1_write("FAR_MAJ", 2), 0x0000, 0x0000,
            type1_write("CMD", 1), CMD_WCFG, NOOP,
            type1_write("FDRI", 0), type2_write("FDRI")]
    tail_len = 15
    fixed = ff_bytes + len(sync) + 2 * (len(head) + 2 + tail_len)
    frame_words = (total_bytes - fixed) // 2
    require(fixed + 2 * frame_words == total_bytes, "image size must leave whole 16-bit words")
    rng = XorShift32(seed)
    frames = []
    for _ in range(frame_words // 2):
        v = rng.next()
        frames += [v >> 16, v & 0xFFFF]
    if frame_words % 2:
        frames.append(rng.next() >> 16)
    crc = zlib.crc32(be16(frames))
    tail = [type1_write("CRC", 2), crc >> 16, crc & 0xFFFF,
            type1_write("CMD", 1), CMD_GRESTORE,
            type1_write("CMD", 1), CMD_LFRM,
            type1_write("CMD", 1), CMD_START,
            type1_write("CMD", 1), CMD_DESYNC,
            NOOP, NOOP, NOOP, NOOP]
    require(len(tail) == tail_len, "trailer length")
    body = head + [frame_words >> 16, frame_words & 0xFFFF] + frames + tail
    return b"\xFF" * ff_bytes + sync + be16(body)


# Application Image Script commands (32-bit little-endian words).
AIS_MAGIC = 0x41504954
AIS_SECTION_LOAD = 0x58535901
AIS_SECTION_FILL = 0x5853590A
AIS_JUMP_CLOSE = 0x58535906


def ais_image(total_words, seed):
    """Magic word, section loads and one zero fill, then jump-and-close with the entry address."""
    entry = 0x11800400
    rng = XorShift32(seed)
    words = [AIS_MAGIC]
    # Section loads into internal RAM, the last one sized so that the script fills the table.
    sections = [(0x11800000, 12000), (0x11810000, 9000), (0xC0000000, None)]
    fill = [AIS_SECTION_FILL, 0xC0100000, 0x8000, 0x00000000]
    for address, count in sections:
        if count is None:
            count = total_words - len(words) - 3 - len(fill) - 2
        words += [AIS_SECTION_LOAD, address, 4 * count]
        words += [rng.next() for _ in range(count)]
    words += fill
    words += [AIS_JUMP_CLOSE, entry]
    require(len(words) == total_words, "script length")
    return b"".join(w.to_bytes(4, "little") for w in words)


def fallback_scan_corrupt(page0):
    """The engine's integrity scan of flash page 0 (words 17 to 63): 1 when a counted byte differs
    from its sync byte."""
    matches = mismatches = 0
    for j in range(HEADER_WORDS, 64):
        for k in range(4):
            b = page0[4 * j + k]
            if b == 0xFF:
                continue
            if b == SYNC_32[k]:
                matches += 1
            else:
                mismatches += 1
        if matches + mismatches >= 4:
            break
    return 1 if mismatches else 0


def build():
    images = {
        "ZqMainImage": bitstream(4 * WORDS["ZqMainImage"], 74, SYNC_16, 0x02218093, 0x0040, 0x5A11),
        "ZqFallbackImage": bitstream(4 * WORDS["ZqFallbackImage"], 36, SYNC_16, 0x02218093, 0x0040, 0x5A22),
        "PelloroMainImage": bitstream(4 * WORDS["PelloroMainImage"], 20, SYNC_32, 0x04001093, 0x0041, 0x6B33),
        "KmzMainImage": bitstream(4 * WORDS["KmzMainImage"], 16, SYNC_32, 0x04002093, 0x0041, 0x7C44),
        "KmzFireWireImage": bitstream(4 * WORDS["KmzFireWireImage"], 16, SYNC_32, 0x04001093, 0x0041, 0x8D55),
        "KmzDspImage": ais_image(WORDS["KmzDspImage"], 0x9E66),
    }
    check(images)
    return images


def check(images):
    for name, data in images.items():
        require(len(data) == 4 * WORDS[name], name)
        require(data[-4:] != b"\xFF\xFF\xFF\xFF", name + " must not end in an all-ones word")
    require(len(set(images.values())) == len(images), "the six images must differ")
    zq_main, zq_fallback = images["ZqMainImage"], images["ZqFallbackImage"]
    require(zq_main[:74] == b"\xFF" * 74 and zq_main[74:76] == SYNC_16, "ZqMainImage: 74 bytes 0xFF, then 0xAA 0x99")
    require(zq_fallback[:36] == b"\xFF" * 36 and zq_fallback[36:38] == SYNC_16, "ZqFallbackImage: 36 bytes 0xFF, then 0xAA 0x99")
    require(images["PelloroMainImage"][:24] == b"\xFF" * 20 + SYNC_32, "PelloroMainImage: sync word at word 5")
    for name in ("KmzMainImage", "KmzFireWireImage"):
        require(images[name][:20] == b"\xFF" * 16 + SYNC_32, name)
    dsp = images["KmzDspImage"]
    require(dsp[:4] == bytes([0x54, 0x49, 0x50, 0x41]), "KmzDspImage: script magic first")
    require(int.from_bytes(dsp[-8:-4], "little") == AIS_JUMP_CLOSE, "KmzDspImage: jump-and-close before the entry address")
    # Page 0 as written: the 8-sector fallbacks are 68 header bytes then the main image.
    header = b"\xFF" * 16 + SYNC_32 + b"\x00" * 48  # only its length matters to the scan
    for name in ("PelloroMainImage", "KmzMainImage"):
        require(fallback_scan_corrupt((header + images[name])[:256]) == 0, name + " fallback must pass")
    require(fallback_scan_corrupt(zq_fallback[:256]) == 1, "the Solvane ZQ fallback must not pass")


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, data in build().items():
        path = os.path.join(out_dir, name + ".bin")
        tmp = path + ".tmp"
        with open(tmp, "wb") as f:
            f.write(data)
        os.replace(tmp, path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
