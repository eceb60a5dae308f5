"""Files that would keep ImageMagick busy for ever or take more than a worker
may hold, and files whose reason must stay true, end to end with the real
ImageMagick: a slow file costs only itself, a header that declares too much
is refused before ImageMagick starts, metadata never costs a copy."""
import os
import struct
import subprocess
import sys
import time
import zlib

from harness import PIXSHRINK, E2ETestCase, dimensions, make_image, sizes_left_out
from test_adapter import leftovers, sources

# Seconds per source that the slow-file tests give; the adapter's own is far longer.
SHORT_LIMIT = 2

# 2.4 KB of SVG whose <use> elements nest ten deep, ten to a level: 10^9
# rectangles for a renderer that draws them.
USE_BOMB = ('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            'width="100" height="100">\n<defs><rect id="l0" width="1" height="1"/>\n' +
            "".join('<g id="l%d">%s</g>\n' % (i, '<use xlink:href="#l%d"/>' % (i - 1) * 10)
                    for i in range(1, 10)) +
            '</defs><use xlink:href="#l9"/></svg>\n').encode()

BILLION_LAUGHS = ('<?xml version="1.0"?>\n<!DOCTYPE svg [\n<!ENTITY a0 "ha">\n' +
                  "".join('<!ENTITY a%d "%s">\n' % (i, "&a%d;" % (i - 1) * 10)
                          for i in range(1, 10)) +
                  ']>\n<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">'
                  '<text x="0" y="20">&a9;</text></svg>\n').encode()

# An SVG that draws itself, twice, at every level.
SELF_LINK = (b'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
             b'width="10" height="10">\n<image xlink:href="self.msvg" width="10" height="10"/>'
             b'<image xlink:href="self.msvg" width="10" height="10"/>\n</svg>\n')

# A whole lossless WebP of one colour, 36 bytes, whose header says
# 16383x16383: ImageMagick took 1.19 GB before it said "too large".
WEBP_16383 = bytes.fromhex("524946461c000000574542505650384c0f0000002ffebfff0f0710fd8ffe"
                           "0722a2ff0100")

XMP = (b'<?xpacket begin="" id="W5M0MpCehiHzreSzNTczkc9d"?><x:xmpmeta xmlns:x="adobe:ns:meta/">'
       b'<rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#"><rdf:Description '
       b'rdf:about="" xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>%s</dc:title>'
       b'</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end="w"?>')


def with_xmp(jpeg, xmp):
    """`jpeg` with an XMP segment of these very bytes after its start marker."""
    body = b"http://ns.adobe.com/xap/1.0/\0" + xmp
    return jpeg[:2] + b"\xff\xe1" + struct.pack(">H", len(body) + 2) + body + jpeg[2:]


def write_slow_tiff(path, edge=11000):
    """A 350 KB TIFF of `edge` x `edge` black pixels, within every limit, that
    takes ImageMagick seconds to read and shrink: strips of deflated zeros.
    (A PNG no longer would: it is averaged in blocks before its resize.)"""
    rows_per_strip = 64
    strips = (edge + rows_per_strip - 1) // rows_per_strip
    last_rows = edge - rows_per_strip * (strips - 1)
    data = ([zlib.compress(b"\0" * (3 * edge * rows_per_strip), 6)] * (strips - 1) +
            [zlib.compress(b"\0" * (3 * edge * last_rows), 6)])
    offsets = [8 + sum(len(chunk) for chunk in data[:i]) for i in range(strips)]
    bits_at = 8 + sum(len(chunk) for chunk in data)
    offsets_at = bits_at + 6
    counts_at = offsets_at + 4 * strips
    ifd_at = counts_at + 4 * strips
    # (tag, type: 3 SHORT or 4 LONG, count, value or offset): RGB, 8 bits, Deflate.
    entries = [(256, 4, 1, edge), (257, 4, 1, edge), (258, 3, 3, bits_at), (259, 3, 1, 8),
               (262, 3, 1, 2), (273, 4, strips, offsets_at), (277, 3, 1, 3),
               (278, 4, 1, rows_per_strip), (279, 4, strips, counts_at), (284, 3, 1, 1)]
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", ifd_at) + b"".join(data))
        f.write(struct.pack("<3H", 8, 8, 8))
        f.write(struct.pack("<%dI" % strips, *offsets))
        f.write(struct.pack("<%dI" % strips, *[len(chunk) for chunk in data]))
        f.write(struct.pack("<H", len(entries)))
        for tag, kind, count, value in entries:
            f.write(struct.pack("<HHII", tag, kind, count, value))
        f.write(struct.pack("<I", 0))


def processes_naming(folder):
    """The command lines of running processes that name something in `folder`."""
    found = []
    for entry in os.listdir("/proc"):
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                line = f.read()
        except OSError:
            continue
        if os.fsencode(folder) in line:
            found.append(line.replace(b"\0", b" "))
    return found


def patched(data, at, value):
    return data[:at] + value + data[at + len(value):]


class Limits(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")

    def run_checked(self, *items, seconds=None, timeout=300):
        """Runs Pixshrink (with a short time per source when `seconds` is
        given) and checks what must hold after any run; its result and how
        long it took."""
        before = sources(self.box.work)
        env = self.box.env()
        if seconds:
            env["PIXSHRINK_SECONDS_PER_IMAGE"] = str(seconds)
        started = time.monotonic()
        result = subprocess.run([PIXSHRINK] + list(items), cwd=self.box.work, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=timeout)
        took = time.monotonic() - started
        self.assertStatusTellsWhetherEveryCopyWasMade(result)
        self.assertEqual(sources(self.box.work), before, "sources unchanged")
        self.assertEqual(leftovers(self.box.work), [], "temporary files left")
        self.assertEqual(processes_naming(self.box.root), [], "ImageMagick left running")
        return result, took

    def photos(self, folder, count):
        for i in range(count):
            make_image(os.path.join(folder, "photo%d.jpg" % i), "320x240", "plasma:")

    def test_a_slow_file_costs_only_itself(self):
        album = self.box.path("album")
        self.photos(album, 4)
        write_slow_tiff(os.path.join(album, "m-slow.tif"))
        make_image(os.path.join(album, "z.png"), "300x200")
        write_slow_tiff(self.box.path("slow.tif"))

        result, took = self.run_checked("album", "slow.tif", seconds=SHORT_LIMIT)

        reason = b"no copy (took longer than %d s to read)" % SHORT_LIMIT
        lines = result.stderr.splitlines()
        self.assertIn(b"m-slow.tif: " + reason, lines)
        self.assertIn(b"slow.tif: " + reason, lines)
        self.assertEqual(sorted(os.listdir(os.path.join(album, "resized"))),
                         ["photo0.jpg", "photo1.jpg", "photo2.jpg", "photo3.jpg", "z.jpg"])
        self.assertIn(b"5 copies in album/resized; 1 file got none.\n",
                      sizes_left_out(result.stdout))
        self.assertFalse(os.path.exists(self.box.path("slow_100.jpg")))
        # Each slow file is given up once, after its limit: not made again alone.
        self.assertLess(took, 4 * SHORT_LIMIT + 20, result)

    def test_svg_bombs_end_with_a_reason(self):
        """A <use> bomb named like a photo among photos, and billion laughs:
        whether the ImageMagick here renders SVG or not, each ends within its
        limit, with a reason that is not "damaged", and costs no photo its copy."""
        album = self.box.path("album")
        self.photos(album, 3)
        self.box.make_file("album", "holiday.jpg", data=USE_BOMB)
        self.box.make_file("album", "laughs.svg", data=BILLION_LAUGHS)
        self.box.make_file("album", "self.msvg", data=SELF_LINK)
        self.box.make_file("bomb.svg", data=USE_BOMB)

        result, took = self.run_checked("album", "bomb.svg", seconds=SHORT_LIMIT)

        self.assertEqual(sorted(os.listdir(os.path.join(album, "resized"))),
                         ["photo0.jpg", "photo1.jpg", "photo2.jpg"])
        lines = result.stderr.decode().splitlines()
        for name in ("holiday.jpg", "laughs.svg", "self.msvg", "bomb.svg"):
            said = [line for line in lines if line.startswith(name + ": no copy (")]
            self.assertEqual(len(said), 1, result.stderr)
            self.assertNotIn("disk", said[0])
            if name != "self.msvg":  # unreadable where it is rendered: it never ends
                self.assertNotIn("damaged", said[0])
        self.assertLess(took, 4 * SHORT_LIMIT + 20, result)

    def test_sizes_declared_in_headers_are_checked_before_imagemagick(self):
        """Each format whose header declares a size: the real file gets its
        copy, the same file declaring more than the limits is refused at once,
        and no process of the run passes 1 GiB."""
        album = self.box.path("album")
        os.makedirs(album)
        real = {}
        for name, words in [("lossy.webp", []), ("lossless.webp", ["-define", "webp:lossless=true"]),
                            ("v5.bmp", []), ("os2.bmp", []), ("layers.psd", []),
                            ("pages.tif", []), ("photo.heic", [])]:
            path = os.path.join(album, name)
            prefix = "BMP2:" if name == "os2.bmp" else ""
            subprocess.run(["convert", "-size", "301x203", "plasma:"] + words + [prefix + path],
                           check=True)
            with open(path, "rb") as f:
                real[name] = f.read()
        bombs = {
            "bomb.webp": WEBP_16383,
            "bomb-lossy.webp": patched(real["lossy.webp"], 26, struct.pack("<HH", 16383, 16383)),
            "bomb-v5.bmp": patched(real["v5.bmp"], 18, struct.pack("<ii", 20000, -20000)),
            "bomb-os2.bmp": patched(real["os2.bmp"], 18, struct.pack("<HH", 16001, 10)),
            "bomb.psd": patched(real["layers.psd"], 14, struct.pack(">II", 30000, 30000)),
        }
        for name, data in bombs.items():
            self.box.make_file("album", name, data=data)
        # A TIFF whose second picture declares 20000x20000.
        subprocess.run(["convert", "-size", "64x48", "xc:red", "-size", "32x24", "xc:blue",
                        "-compress", "none", os.path.join(album, "tall.tif")], check=True)
        with open(os.path.join(album, "tall.tif"), "r+b") as f:
            tiff = f.read()
            order = "<" if tiff[:2] == b"II" else ">"
            first = struct.unpack(order + "I", tiff[4:8])[0]
            count = struct.unpack(order + "H", tiff[first:first + 2])[0]
            second = struct.unpack(order + "I", tiff[first + 2 + 12 * count:first + 6 + 12 * count])[0]
            count = struct.unpack(order + "H", tiff[second:second + 2])[0]
            for entry in range(second + 2, second + 2 + 12 * count, 12):
                tag, kind = struct.unpack(order + "HH", tiff[entry:entry + 4])
                if tag in (0x100, 0x101):
                    value = struct.pack(order + ("HH" if kind == 3 else "I"),
                                        *((20000, 0) if kind == 3 else (20000,)))
                    f.seek(entry + 8)
                    f.write(value)

        measure = ("import resource, subprocess, sys; subprocess.run(sys.argv[1:]); "
                   "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)")
        started = time.monotonic()
        run = subprocess.run([sys.executable, "-c", measure, PIXSHRINK, "album"],
                             cwd=self.box.work, env=self.box.env(), capture_output=True,
                             timeout=300)
        took = time.monotonic() - started
        largest_kib = int(run.stdout.decode().split()[-1])

        made = sorted(os.listdir(os.path.join(album, "resized")))
        for name in real:
            self.assertIn(os.path.splitext(name)[0] + ".jpg", made, run.stderr)
        self.assertEqual(dimensions(os.path.join(album, "resized", "lossy.jpg")), "JPEG 100x67")
        for name in list(bombs) + ["tall.tif"]:
            self.assertIn(name.encode() + b": no copy (too large for ImageMagick's limits here)\n",
                          run.stderr)
        self.assertLess(largest_kib, 1024 * 1024, "a process passed 1 GiB")
        self.assertLess(took, 60)

    def test_too_large_names_the_file_or_the_copy(self):
        """A box of 16000 asks for a copy of 16000x12000 of a 1200x900 photo:
        the copy is too large, not the file; a smaller photo gets its copy."""
        self.box.write_preferences(b"16000\nresized\n")
        make_image(self.box.path("photo.jpg"), "1200x900", "plasma:")
        make_image(self.box.path("tiny.png"), "120x10")
        self.box.make_file("huge.webp", data=WEBP_16383)

        result, _ = self.run_checked("photo.jpg", "tiny.png", "huge.webp")

        self.assertIn(b"photo.jpg: no copy (the copy at this box size would be too large for "
                      b"ImageMagick's limits here)\n", result.stderr)
        self.assertIn(b"huge.webp: no copy (too large for ImageMagick's limits here)\n",
                      result.stderr)
        self.assertEqual(dimensions(self.box.path("tiny_16000.jpg")), "JPEG 16000x1333")

    def test_sloppy_metadata_costs_no_copy(self):
        """JPEGs whose XMP ImageMagick finds corrupt (an unescaped "&", a
        Latin-1 byte, cut short) but whose pixels are whole get their copies,
        in a folder (one batch) and as file items, as plain convert makes them."""
        album = self.box.path("album")
        make_image(os.path.join(album, "base.jpg"), "300x200", "plasma:")
        with open(os.path.join(album, "base.jpg"), "rb") as f:
            base = f.read()
        sloppy = {"amp.jpg": XMP % b"Tom & Jerry", "latin1.jpg": XMP % b"Caf\xe9",
                  "cut.jpg": (XMP % b"title")[:120]}
        for name, xmp in sloppy.items():
            self.box.make_file("album", name, data=with_xmp(base, xmp))
            self.box.make_file(name, data=with_xmp(base, xmp))
            plain = subprocess.run(["convert", os.path.join(album, name), "jpg:-"],
                                   capture_output=True)
            # ImageMagick 6 warns "CorruptImageProfile" here, 7 says nothing:
            # either way plain convert makes the copy.
            self.assertEqual(plain.returncode, 0, plain.stderr)

        result, _ = self.run_checked("album", *sloppy)

        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(sorted(os.listdir(os.path.join(album, "resized"))),
                         ["amp.jpg", "base.jpg", "cut.jpg", "latin1.jpg"])
        for name in sloppy:
            self.assertEqual(dimensions(self.box.path(name[:-4] + "_100.jpg")), "JPEG 100x67")
        self.assertNotIn(b"no copy", result.stderr)

    def test_formats_without_a_reader_here_say_so(self):
        """JPEG XL (which this ImageMagick cannot read) and SVG where no
        renderer is installed are formats it cannot read, not damaged files."""
        self.box.make_file("album", "a.jxl",
                           data=b"\0\0\0\x0cJXL \r\n\x87\n\0\0\0\x14ftypjxl \0\0\0\0jxl ")
        self.box.make_file("album", "b.jxl", data=b"\xff\x0a\xfa\x7f\x01\x90\x08\x06\x01\x00")
        make_image(self.box.path("album", "photo.png"))
        result, _ = self.run_checked("album")
        for name in (b"a.jxl", b"b.jxl"):
            self.assertIn(name + b": no copy (a format that the ImageMagick here cannot read)\n",
                          result.stderr)
        self.assertIn(b"1 copy in album/resized; 2 files got none.\n", sizes_left_out(result.stdout))
