#!/usr/bin/env python3
"""Regenerates the media fixtures in this folder. Run once by hand; the tests only read the results.

Needs ImageMagick 6 (convert), exiftool, heif-enc (libheif-examples, x265 and aom encoders) and
ffmpeg (libx264, libx265, aac). The outputs are not byte-identical across tool versions, but the
facts the tests check (sizes, EXIF dates, streams, durations) are.
"""
import os
import shutil
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))


def run(*args):
    subprocess.run(args, check=True)


def out(name):
    return os.path.join(HERE, name)


# --- ISO base media helpers -----------------------------------------------------------------

def boxes(data, start, end):
    """Yields (type, offset, size, header_size) for the boxes between start and end."""
    off = start
    while off < end:
        size, typ = struct.unpack(">I4s", data[off:off + 8])
        header = 8
        if size == 1:
            size = struct.unpack(">Q", data[off + 8:off + 16])[0]
            header = 16
        elif size == 0:
            size = end - off
        yield typ, off, size, header
        off += size


def box(typ, payload):
    return struct.pack(">I4s", 8 + len(payload), typ) + payload


def full_box(typ, version, flags, payload):
    return box(typ, struct.pack(">I", (version << 24) | flags) + payload)


def make_grid_heic(tiles_file, target, columns, rows, width, height):
    """Turns a file of columns*rows single HEVC images (as heif-enc writes them) into one image
    grid: a new primary 'grid' item whose tiles are the existing, now hidden, images, with an
    output size smaller than the tiles cover, as phone cameras write 4032x3024 photos."""
    data = open(tiles_file, "rb").read()
    top = {t: (o, s, h) for t, o, s, h in boxes(data, 0, len(data))}
    meta_off, meta_size, _ = top[b"meta"]
    mdat_off, mdat_size, mdat_hdr = top[b"mdat"]
    assert mdat_off > meta_off and mdat_hdr == 8
    children = {t: data[o:o + s] for t, o, s, h in boxes(data, meta_off + 12, meta_off + meta_size)}

    # iloc version 0 with 4-byte offsets, lengths and base offsets (heif-enc's choice).
    iloc = children[b"iloc"]
    assert iloc[8] == 0 and iloc[12:14] == b"\x44\x40"
    count = struct.unpack(">H", iloc[14:16])[0]
    entries = []
    pos = 16
    for _ in range(count):
        item, ref, base, extents = struct.unpack(">HHIH", iloc[pos:pos + 10])
        pos += 10
        ext = []
        for _ in range(extents):
            ext.append(struct.unpack(">II", iloc[pos:pos + 8]))
            pos += 8
        entries.append((item, ref, base, ext))
    tile_ids = [e[0] for e in entries]
    assert len(tile_ids) == columns * rows
    grid_id = max(tile_ids) + 1

    grid_payload = struct.pack(">BBBBHH", 0, 0, rows - 1, columns - 1, width, height)

    # iinf: tiles become hidden (flags 1), the grid item is added.
    infes = [data for t, o, s, h in boxes(children[b"iinf"], 14, len(children[b"iinf"]))
             for data in [children[b"iinf"][o:o + s]]]
    new_infes = []
    for infe in infes:
        body = bytearray(infe)
        body[11] = 1  # flags: hidden
        new_infes.append(bytes(body))
    new_infes.append(full_box(b"infe", 2, 0, struct.pack(">HH4s", grid_id, 0, b"grid") + b"\0"))
    iinf = full_box(b"iinf", 0, 0, struct.pack(">H", len(new_infes)) + b"".join(new_infes))

    pitm = full_box(b"pitm", 0, 0, struct.pack(">H", grid_id))
    iref = full_box(b"iref", 0, 0, box(b"dimg", struct.pack(">HH", grid_id, len(tile_ids)) +
                                     b"".join(struct.pack(">H", t) for t in tile_ids)))

    # iprp: one more ispe for the grid's output size, associated with the grid item.
    iprp = children[b"iprp"]
    ipco_items = {}
    ipco = ipma = None
    for t, o, s, h in boxes(iprp, 8, len(iprp)):
        if t == b"ipco":
            ipco = iprp[o:o + s]
        elif t == b"ipma":
            ipma = iprp[o:o + s]
    property_count = sum(1 for _ in boxes(ipco, 8, len(ipco)))
    ispe = full_box(b"ispe", 0, 0, struct.pack(">II", width, height))
    ipco = box(b"ipco", ipco[8:] + ispe)
    version_flags = struct.unpack(">I", ipma[8:12])[0]
    assert version_flags == 0  # 16-bit item ids, 7-bit property indexes
    ipma_count = struct.unpack(">I", ipma[12:16])[0]
    ipma = full_box(b"ipma", 0, 0, struct.pack(">I", ipma_count + 1) + ipma[16:] +
                    struct.pack(">HBB", grid_id, 1, property_count + 1))
    iprp = box(b"iprp", ipco + ipma)

    def build_meta(shift, grid_offset):
        iloc_body = struct.pack(">BBH", 0x44, 0x40, len(entries) + 1)
        for item, ref, base, ext in entries:
            iloc_body += struct.pack(">HHIH", item, ref, base + shift, len(ext))
            for offset, length in ext:
                iloc_body += struct.pack(">II", offset, length)
        iloc_body += struct.pack(">HHIHII", grid_id, 0, grid_offset, 1, 0, len(grid_payload))
        new_iloc = full_box(b"iloc", 0, 0, iloc_body)
        return full_box(b"meta", 0, 0, children[b"hdlr"] + pitm + new_iloc + iinf + iref + iprp)

    head = data[:meta_off]
    meta = build_meta(0, 0)
    shift = len(meta) - meta_size
    mdat_body = data[mdat_off + 8:mdat_off + mdat_size] + grid_payload
    grid_offset = meta_off + len(meta) + 8 + (mdat_size - 8)
    meta = build_meta(shift, grid_offset)
    with open(target, "wb") as f:
        f.write(head + meta + box(b"mdat", mdat_body))


def zero_movie_durations(source, target):
    """Copies a movie and sets every duration in its index (movie, track and media headers,
    edit lists, sample time deltas) to zero, keeping its video track and samples."""
    data = bytearray(open(source, "rb").read())
    containers = {b"moov", b"trak", b"mdia", b"minf", b"stbl", b"edts"}

    def visit(start, end):
        for t, o, s, h in boxes(data, start, end):
            body = o + h
            version = data[body]
            if t in containers:
                visit(body, o + s)
            elif t in (b"mvhd", b"mdhd"):
                assert version == 0
                struct.pack_into(">I", data, body + 16, 0)
            elif t == b"tkhd":
                assert version == 0
                struct.pack_into(">I", data, body + 20, 0)
            elif t == b"elst":
                assert version == 0
                n = struct.unpack_from(">I", data, body + 4)[0]
                for i in range(n):
                    struct.pack_into(">I", data, body + 8 + 12 * i, 0)
            elif t == b"stts":
                n = struct.unpack_from(">I", data, body + 4)[0]
                for i in range(n):
                    struct.pack_into(">I", data, body + 8 + 8 * i + 4, 0)

    visit(0, len(data))
    open(target, "wb").write(data)


# --- TIFF helpers ---------------------------------------------------------------------------

SHORT, LONG, ASCII, BYTE = 3, 4, 2, 1
TYPE_SIZES = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4}


def tiff_ifd(entries, ifd_offset, next_ifd=0):
    """Little-endian IFD at ifd_offset; entries are (tag, type, values) with values a list of
    integers or bytes. Returns the IFD followed by the values that do not fit in an entry."""
    entries = sorted(entries)
    extra_offset = ifd_offset + 2 + 12 * len(entries) + 4
    table, extra = b"", b""
    for tag, typ, values in entries:
        if isinstance(values, bytes):
            raw, count = values, len(values)
        else:
            fmt = {BYTE: "B", SHORT: "H", LONG: "I"}[typ]
            raw, count = struct.pack("<%d%s" % (len(values), fmt), *values), len(values)
        if len(raw) <= 4:
            table += struct.pack("<HHI", tag, typ, count) + raw.ljust(4, b"\0")
        else:
            table += struct.pack("<HHII", tag, typ, count, extra_offset + len(extra))
            extra += raw + (b"\0" if len(raw) % 2 else b"")
    return struct.pack("<H", len(entries)) + table + struct.pack("<I", next_ifd) + extra


def make_dng(target):
    """A small DNG laid out as cameras write them: IFD0 holds an 8x6 RGB preview (a reduced
    image), the 40x30 16-bit Bayer raw data sits in a SubIFD, and the capture date is in the
    EXIF IFD."""
    preview = bytes((x * 30) % 256 for x in range(8 * 6 * 3))
    raw = b"".join(struct.pack("<H", (x * 97) % 4096) for x in range(40 * 30))
    # Layout: header, IFD0 (+ values), EXIF IFD, SubIFD, preview strip, raw strip.
    def ifd0(exif_at, sub_at, preview_at):
        return [
            (254, LONG, [1]), (256, LONG, [8]), (257, LONG, [6]), (258, SHORT, [8, 8, 8]),
            (259, SHORT, [1]), (262, SHORT, [2]), (271, ASCII, b"Harbory\0"),
            (272, ASCII, b"Fixture Raw\0"), (273, LONG, [preview_at]), (277, SHORT, [3]),
            (278, LONG, [6]), (279, LONG, [len(preview)]), (284, SHORT, [1]),
            (330, LONG, [sub_at]), (34665, LONG, [exif_at]), (50706, BYTE, [1, 4, 0, 0]),
            (50708, ASCII, b"Harbory Fixture Raw\0"),
        ]

    exif = [(36867, ASCII, b"2023:07:15 14:30:12\0")]

    def sub(raw_at):
        return [
            (254, LONG, [0]), (256, LONG, [40]), (257, LONG, [30]), (258, SHORT, [16]),
            (259, SHORT, [1]), (262, SHORT, [32803]), (273, LONG, [raw_at]), (277, SHORT, [1]),
            (278, LONG, [30]), (279, LONG, [len(raw)]), (284, SHORT, [1]),
            (33421, SHORT, [2, 2]), (33422, BYTE, [0, 1, 1, 2]),
        ]

    # Two passes: the first measures, the second writes the real offsets.
    offsets = (0, 0, 0, 0)
    for _ in range(2):
        exif_at, sub_at, preview_at, raw_at = offsets
        block0 = tiff_ifd(ifd0(exif_at, sub_at, preview_at), 8)
        exif_at = 8 + len(block0)
        block_exif = tiff_ifd(exif, exif_at)
        sub_at = exif_at + len(block_exif)
        block_sub = tiff_ifd(sub(raw_at), sub_at)
        preview_at = sub_at + len(block_sub)
        raw_at = preview_at + len(preview)
        offsets = (exif_at, sub_at, preview_at, raw_at)
    with open(target, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8) + block0 + block_exif + block_sub + preview + raw)


def make_cr3(target):
    """The smallest Canon CR3 that Exiv2 reads metadata from: an ISO base media file of brand
    "crx " whose moov box holds Canon's uuid box, and in it CMT1 (a TIFF whose IFD0 has Make,
    Model and DateTime) and CMT2 (a TIFF whose one IFD is the EXIF IFD, with DateTimeOriginal).
    A camera's file also carries CMT3 (maker notes), CMT4 (GPS), previews and the raw image in
    mdat; none of that is needed for the capture date. IFD0's DateTime is another day on purpose:
    DateTimeOriginal must win."""
    def tiff(entries):
        return b"II*\0" + struct.pack("<I", 8) + tiff_ifd(entries, 8)

    canon_uuid = bytes.fromhex("85c0b687820f11e08111f4ce462b6a48")
    cmt1 = tiff([(271, ASCII, b"Canon\0"), (272, ASCII, b"Canon EOS R5\0"),
                 (306, ASCII, b"2024:02:01 08:00:00\0")])
    cmt2 = tiff([(36867, ASCII, b"2023:07:15 14:30:12\0")])
    canon = box(b"uuid", canon_uuid + box(b"CNCV", b"CanonCR3_001/00.09.00/00.00.00") +
                box(b"CMT1", cmt1) + box(b"CMT2", cmt2))
    ftyp = box(b"ftyp", b"crx " + struct.pack(">I", 1) + b"crx isom")
    with open(target, "wb") as f:
        f.write(ftyp + box(b"moov", canon) + box(b"mdat", b"\0" * 64))


def retype_exif_date(source, target):
    """Copies a JPEG whose EXIF DateTimeOriginal (0x9003) is big-endian ASCII and stores it as a
    LONG number instead (a Unix time), as some broken writers do."""
    data = bytearray(open(source, "rb").read())
    marker = bytes.fromhex("9003000200000014")
    at = data.find(marker)
    assert at > 0 and data.find(marker, at + 1) < 0
    data[at:at + 12] = bytes.fromhex("9003000400000001") + struct.pack(">I", 1689431412)
    open(target, "wb").write(data)


def main():
    with tempfile.TemporaryDirectory() as tmp:
        def t(name):
            return os.path.join(tmp, name)

        # Stills (40x30 unless named otherwise).
        run("convert", "-size", "40x30", "gradient:red-blue", "-quality", "80", t("plain.jpg"))
        shutil.copy(t("plain.jpg"), out("no-exif.jpg"))
        run("exiftool", "-q", "-overwrite_original", "-all=", out("no-exif.jpg"))
        run("convert", "-size", "40x30", "gradient:red-blue", "-quality", "80", "-interlace",
            "Plane", t("progressive.jpg"))
        shutil.copy(t("progressive.jpg"), out("progressive.jpg"))
        run("exiftool", "-q", "-overwrite_original", "-all=", out("progressive.jpg"))
        shutil.copy(out("no-exif.jpg"), out("exif-date.jpg"))
        run("exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2023:07:15 14:30:12",
            "-Make=Harbory", out("exif-date.jpg"))
        shutil.copy(out("no-exif.jpg"), out("exif-no-date.jpg"))
        run("exiftool", "-q", "-overwrite_original", "-Make=Harbory", "-Model=Fixture",
            out("exif-no-date.jpg"))
        retype_exif_date(out("exif-date.jpg"), out("exif-date-number.jpg"))
        run("convert", "-size", "40x30", "gradient:green-yellow", out("gradient.png"))
        run("convert", "-size", "4032x3024", "xc:white", "-fill", "black", "-draw",
            "rectangle 0,0 10,10", "-type", "bilevel", out("landscape-4032x3024.png"))
        run("convert", "-size", "40x30", "gradient:red-blue", "-compress", "lzw",
            out("gradient.tif"))
        run("convert", "-size", "40x30", "gradient:red-blue", "-quality", "60",
            out("gradient.webp"))
        run("convert", "-size", "40x30", "gradient:red-blue", "-colors", "16", out("gradient.gif"))
        run("convert", "-size", "40x30", "gradient:red-blue", "-depth", "8", t("src.png"))
        # From the JPEG with a capture date: heif-enc carries its EXIF block over.
        run("heif-enc", "-q", "40", "-o", out("plain-40x30.heic"), out("exif-date.jpg"))
        run("heif-enc", "-q", "40", "-o", out("plain-40x30.avif"), t("src.png"))
        tiles = []
        for i in range(4):
            tiles.append(t("tile%d.png" % i))
            run("convert", "-size", "64x64", "xc:rgb(%d,100,200)" % (i * 60), "-depth", "8",
                tiles[-1])
        run("heif-enc", "-q", "30", "-o", t("tiles.heic"), *tiles)
        make_grid_heic(t("tiles.heic"), out("grid-120x100.heic"), 2, 2, 120, 100)
        make_dng(out("bayer-40x30.dng"))
        make_cr3(out("canon-exif.cr3"))

        # Movies.
        ffmpeg = ["ffmpeg", "-v", "error", "-y"]
        video = ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=10"]
        audio = ["-f", "lavfi", "-i", "sine=frequency=440:sample_rate=22050"]
        run(*ffmpeg, *video, *audio, "-t", "1", "-c:v", "libx264", "-preset", "veryslow",
            "-crf", "40", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "16k",
            "-movflags", "+faststart", out("h264-faststart.mov"))
        run(*ffmpeg, *video, "-t", "1", "-c:v", "libx265", "-x265-params", "log-level=none",
            "-crf", "40", "-pix_fmt", "yuv420p", "-tag:v", "hvc1", out("hevc-index-at-end.mp4"))
        run(*ffmpeg, *audio, "-t", "1", "-c:a", "aac", "-b:a", "16k", out("audio-only.m4a"))
        run(*ffmpeg, *audio, "-i", t("src.png"), "-t", "1", "-map", "0", "-map", "1",
            "-c:a", "aac", "-b:a", "16k", "-c:v", "png", "-disposition:v", "attached_pic",
            out("audio-cover-art.m4a"))
        run(*ffmpeg, *video, "-t", "1", "-frames:v", "0", "-c:v", "libx264",
            out("no-tracks.mov"))
        zero_movie_durations(out("hevc-index-at-end.mp4"), out("zero-duration.mp4"))


if __name__ == "__main__":
    main()
