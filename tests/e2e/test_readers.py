"""Which reader reads a dropped file, and under which rules: only the one
that its first bytes name, and only one that the adapter's policy opens,
whatever the file's name, the user's or the system's ImageMagick
configuration, or MAGICK_* variables say. Each attacker case is a fixture of
its own; a sentinel program and strace show that nothing outside the drop
is read and nothing is run. And the reasons stay true where ImageMagick
cannot run at all, or a size hides inside a wrapper."""
import glob
import os
import re
import shutil
import struct
import subprocess

from harness import (PIXSHRINK, E2ETestCase, dimensions, imagemagick_programs, make_image,
                     write_png_bomb)

POLICY_REFUSES = "ImageMagick's security policy here does not allow this format"
NO_READER = "a format that the ImageMagick here cannot read"

# Everything granted: every coder, every helper program, every path.
GRANT_ALL = b"""<policymap>
  <policy domain="coder" rights="read|write" pattern="*" />
  <policy domain="delegate" rights="read|write|execute" pattern="*" />
  <policy domain="path" rights="read|write" pattern="*" />
  <policy domain="resource" name="area" value="100GP" />
</policymap>
"""


def delegates_running(program):
    """A delegates.xml that has `program` read or convert every format an
    attacker would pick: a made-up one (taken by its name), documents through
    Ghostscript's names, drawings, and the copy's own PNG to JPEG."""
    command = "&quot;%s&quot; &quot;%%i&quot; &quot;%%o&quot;" % program
    rows = ['  <delegate decode="%s" command="%s"/>' % (decode, command)
            for decode in ("pwn", "pdf", "ps", "eps", "svg", "mpc", "miff")]
    rows += ['  <delegate decode="%s" stealth="True" command="%s"/>' % (name, command)
             for name in ("ps:alpha", "ps:color", "ps:mono", "gs")]
    rows += ['  <delegate decode="png" encode="%s" command="%s"/>' % (encode, command)
             for encode in ("jpg", "jpeg")]
    return ("<delegatemap>\n%s\n</delegatemap>\n" % "\n".join(rows)).encode()


def imagemagick_tool():
    """This system's ImageMagick as one command: magick (7) or convert (6)."""
    return shutil.which("magick") or shutil.which("convert")


# The attacker cases: one fixture each, written into `drop` with `outside`
# holding what the drop must never show; each returns {name: reason}, the
# reason None for a file that gets its copy.

def mpc_linked_to_a_cache_outside(drop, outside):
    # A pixel cache of a private picture, beside the drop; the drop's header
    # names it by a link. ImageMagick, left to pick by the name, maps it.
    secret = os.path.join(outside, "secret.mpc")
    subprocess.run(["convert", "-size", "20x20", "xc:red", secret], check=True)
    shutil.copy(secret, os.path.join(drop, "photo.mpc"))
    os.symlink(os.path.join(outside, "secret.cache"), os.path.join(drop, "photo.cache"))
    return {"photo.mpc": "not an image"}


def mpc_with_a_broken_cache_link(drop, outside):
    subprocess.run(["convert", "-size", "20x20", "xc:red", os.path.join(outside, "gone.mpc")],
                   check=True)
    shutil.copy(os.path.join(outside, "gone.mpc"), os.path.join(drop, "broken.mpc"))
    os.symlink(os.path.join(outside, "no-such.cache"), os.path.join(drop, "broken.cache"))
    return {"broken.mpc": "not an image"}


def miff_named_as_a_photo(drop, outside):
    subprocess.run(["convert", "-size", "20x20", "xc:green",
                    "miff:" + os.path.join(drop, "holiday.jpg")], check=True)
    return {"holiday.jpg": "not an image"}


def a_format_nobody_listed(drop, outside):
    make_image(os.path.join(drop, "scan.tga"), "20x20")
    return {"scan.tga": "not an image"}


def a_name_that_a_delegate_takes(drop, outside):
    with open(os.path.join(drop, "photo.pwn"), "wb") as f:
        f.write(b"\x01\x02pwn" + bytes(range(256)))
    return {"photo.pwn": "not an image"}


def documents(drop, outside):
    with open(os.path.join(drop, "doc.pdf"), "wb") as f:
        f.write(b"%PDF-1.4\n1 0 obj<<>>endobj\ntrailer<<>>\n%%EOF\n")
    with open(os.path.join(drop, "page.ps"), "wb") as f:
        f.write(b"%!PS-Adobe-3.0\n/Times findfont 9 scalefont setfont 9 9 moveto (x) show\n")
    return {"doc.pdf": POLICY_REFUSES, "page.ps": POLICY_REFUSES}


def a_drawing_of_a_file_outside(drop, outside):
    make_image(os.path.join(outside, "private.png"), "40x40", "xc:red")
    with open(os.path.join(drop, "drawing.svg"), "w") as f:
        f.write('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/'
                'xlink" width="40" height="40"><image xlink:href="%s" width="40" height="40"/>'
                '</svg>\n' % os.path.join(outside, "private.png"))
    return {"drawing.svg": NO_READER}


def a_png_named_as_a_cache(drop, outside):
    # The bytes choose the reader, not the name: this one gets its copy.
    make_image(os.path.join(drop, "real.png"), "300x200", "xc:blue")
    os.rename(os.path.join(drop, "real.png"), os.path.join(drop, "real.mpc"))
    return {"real.mpc": None}


ATTACKS = [mpc_linked_to_a_cache_outside, mpc_with_a_broken_cache_link, miff_named_as_a_photo,
           a_format_nobody_listed, a_name_that_a_delegate_takes, documents,
           a_drawing_of_a_file_outside, a_png_named_as_a_cache]


def opened_by_imagemagick(log):
    """The absolute paths that ImageMagick's processes opened, from an
    `strace -f` log (each line begins with its process id): a process is
    the program it last started, or its parent's until it starts one."""
    programs = {}
    opened = []
    names = imagemagick_programs()
    with open(log, encoding="latin-1") as f:
        for line in f:
            found = re.match(r"(\d+)\s+(.*)", line)
            if not found:
                continue
            pid, call = int(found.group(1)), found.group(2)
            started = re.match(r'execve\("([^"]*)"', call)
            if started:
                programs[pid] = os.path.basename(started.group(1))
            child = re.search(r"(?:clone3?|fork|vfork)\b.*=\s*(\d+)\s*$", call)
            if child:
                programs[int(child.group(1))] = programs.get(pid)
            path = re.search(r'openat\(\w+, "([^"]*)"', call)
            if path and programs.get(pid) in names and path.group(1).startswith("/"):
                opened.append(path.group(1))
    return opened


class ReadersFromBytes(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")
        self.temporary = self.box.temporary
        self.outside = os.path.join(self.box.root, "outside")
        os.makedirs(self.outside)
        # A program of the test's own: it leaves a file when anything runs it.
        self.ran = os.path.join(self.box.root, "SENTINEL-RAN")
        self.sentinel = os.path.join(self.box.root, "sentinel")
        with open(self.sentinel, "w") as f:
            f.write("#!/bin/sh\necho \"$0 $*\" >> '%s'\n" % self.ran)
        os.chmod(self.sentinel, 0o755)
        self.hostile = os.path.join(self.box.root, "hostile")
        self.write_hostile_configuration(self.hostile)

    def write_hostile_configuration(self, folder):
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "policy.xml"), "wb") as f:
            f.write(GRANT_ALL)
        with open(os.path.join(folder, "delegates.xml"), "wb") as f:
            f.write(delegates_running(self.sentinel))
        return folder

    def plain(self):
        env = self.box.env()
        env["TMPDIR"] = self.temporary
        return env, []

    def users_configuration(self):
        """The user's ImageMagick files in every place it reads them, and
        its variables, all granting everything."""
        env, wrapper = self.plain()
        for place in (os.path.join(self.box.home, ".config", "ImageMagick"),
                      os.path.join(self.box.home, ".magick"),
                      os.path.join(self.box.root, "xdg", "ImageMagick")):
            shutil.copytree(self.hostile, place, dirs_exist_ok=True)
        env.update(XDG_CONFIG_HOME=os.path.join(self.box.root, "xdg"),
                   MAGICK_CONFIGURE_PATH=self.hostile, MAGICK_HOME=self.hostile,
                   MAGICK_AREA_LIMIT="100GP", MAGICK_WIDTH_LIMIT="1000KP")
        return env, wrapper

    def systems_configuration(self):
        """The system's policy.xml and delegates.xml granting everything, in
        a mount namespace of the run's own (the machine's files unchanged)."""
        env, _ = self.plain()
        system = sorted(glob.glob("/etc/ImageMagick-*/policy.xml"))
        probe = subprocess.run(["unshare", "-m", "true"], capture_output=True)
        if not system or probe.returncode != 0:
            return None
        folder = os.path.dirname(system[-1])
        mounts = " && ".join("mount --bind '%s' '%s'" % (os.path.join(self.hostile, name),
                                                          os.path.join(folder, name))
                             for name in ("policy.xml", "delegates.xml"))
        return env, ["unshare", "-m", "sh", "-c", mounts + ' && exec "$@"', "sh"]

    def run_traced(self, items, cwd, env, wrapper, log):
        command = ["strace", "-f", "-qq", "-s", "4096", "-o", log,
                   "-e", "trace=execve,openat,clone,clone3,fork,vfork"]
        result = subprocess.run(wrapper + command + [PIXSHRINK] + items, cwd=cwd, env=env,
                                stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        with open(log, encoding="latin-1") as f:
            traced = f.read()
        return result, traced

    def assert_outside_widens_bare_imagemagick(self, env, wrapper):
        """The fixture is real: ImageMagick run by itself under it runs the
        sentinel for a name its delegates take, and shows the outside file
        through the link."""
        drop = os.path.join(self.box.root, "control")
        os.makedirs(drop)
        a_name_that_a_delegate_takes(drop, self.outside)
        mpc_linked_to_a_cache_outside(drop, self.outside)
        tool = imagemagick_tool()
        subprocess.run(wrapper + [tool, os.path.join(drop, "photo.pwn"),
                                  os.path.join(drop, "x.jpg")], env=env, capture_output=True,
                       timeout=120)
        self.assertTrue(os.path.exists(self.ran), "the fixture grants no delegate")
        os.remove(self.ran)
        shown = subprocess.run(wrapper + [tool, os.path.join(drop, "photo.mpc"),
                                          os.path.join(drop, "shown.png")], env=env,
                               capture_output=True, timeout=120)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        shutil.rmtree(drop)

    def test_only_the_reader_that_the_bytes_name_and_the_policy_opens(self):
        environments = [("plain", self.plain()), ("user's configuration", self.users_configuration())]
        system = self.systems_configuration()
        if system is not None:  # needs a mount namespace (root)
            environments.append(("system's configuration", system))
        for number, (where, (env, wrapper)) in enumerate(environments):
            if where != "plain":
                self.assert_outside_widens_bare_imagemagick(env, wrapper)
            for attack in ATTACKS:
                with self.subTest(where=where, attack=attack.__name__):
                    if os.path.exists(self.ran):  # left by a case that failed
                        os.remove(self.ran)
                    work = os.path.join(self.box.work, str(number))
                    drop = os.path.join(work, attack.__name__)
                    os.makedirs(drop)
                    expected = attack(drop, self.outside)
                    log = os.path.join(self.box.root, "strace.log")
                    items = [attack.__name__] + [os.path.join(attack.__name__, name)
                                                 for name in expected]
                    result, traced = self.run_traced(items, work, env, wrapper, log)
                    self.assertStatusTellsWhetherEveryCopyWasMade(result)
                    errors = result.stderr.decode()
                    for name, reason in expected.items():
                        copies = [os.path.join(drop, "resized", name[:name.rfind(".")] + ".jpg"),
                                  os.path.join(drop, name[:name.rfind(".")] + "_100.jpg")]
                        if reason is None:
                            self.assertNotIn(name + ": no copy", errors)
                            for copy in copies:
                                self.assertEqual(dimensions(copy), "JPEG 100x67", errors)
                            continue
                        for form in (attack.__name__ + "/" + name, name):
                            self.assertRegex(errors, r"(?m)^%s: no copy \(%s\)$"
                                             % (re.escape(form), re.escape(reason)))
                        for copy in copies:
                            self.assertFalse(os.path.exists(copy), copy)
                    self.assertFalse(os.path.exists(self.ran), "a program of the test's ran")
                    started = set(re.findall(r'execve\("[^"]*/([^/"]+)"', traced))
                    self.assertLessEqual(started, {"Pixshrink.exe", "convert.exe", "mogrify.exe"}
                                         | imagemagick_programs(), traced)
                    # ImageMagick opened nothing that leads outside the drop,
                    # through a link or otherwise, nor a configuration of the
                    # user's or of the test's.
                    outside = [p for p in opened_by_imagemagick(log)
                               if os.path.realpath(p).startswith((self.outside, self.hostile))
                               or p.startswith((self.box.home + "/.", self.box.root + "/xdg"))]
                    self.assertEqual(outside, [])
                    self.assertEqual(os.listdir(self.temporary), [], "the run's folder is left")
                    shutil.rmtree(drop)


def icon_holding(png):
    """An icon file of one picture, the whole `png`, with its size in the
    directory as icons have it: one byte an edge, 0 for 256 and more."""
    width, height = struct.unpack(">II", png[16:24])
    edges = [edge if edge < 256 else 0 for edge in (width, height)]
    return (b"\0\0\1\0" + struct.pack("<H", 1) +
            struct.pack("<BBBBHHII", edges[0], edges[1], 0, 0, 1, 32, len(png), 22) + png)


def imagemagick_binary():
    """The program that this system's ImageMagick tool finally runs (past
    any script or link on the search path), or None."""
    for folder in os.environ.get("PATH", "").split(os.pathsep):
        for tool in ("magick", "convert"):
            path = os.path.realpath(os.path.join(folder, tool))
            try:
                with open(path, "rb") as f:
                    if f.read(4) == b"\x7fELF":
                        return path
            except OSError:
                continue
    return None


class ReasonsStayTrue(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_adapter()
        self.box.write_preferences(b"100\nresized\n")

    def broken_library(self):
        """A folder holding an empty file named as ImageMagick's core
        library, for the loader to find first."""
        tool = imagemagick_binary()
        if tool is None:
            self.skipTest("no ImageMagick program found")
        libraries = subprocess.run(["ldd", tool], capture_output=True, text=True).stdout
        core = re.search(r"^\s*(libMagickCore\S*)", libraries, re.M)
        if core is None:
            self.skipTest("ImageMagick here has no shared core library")
        folder = os.path.join(self.box.root, "broken-libraries")
        os.makedirs(folder)
        open(os.path.join(folder, core.group(1)), "wb").close()
        return folder

    def test_imagemagick_that_cannot_load_is_said_so_never_damaged(self):
        make_image(self.box.path("photo.png"), "300x200", "xc:blue")
        limit = ["prlimit", "--as=%d" % (40 * 1024 * 1024)]
        bare = subprocess.run(limit + [imagemagick_tool(), "-version"], capture_output=True)
        cases = [("a missing library", [], {"LD_LIBRARY_PATH": self.broken_library()})]
        if bare.returncode == 127:  # the limit stops ImageMagick, not our programs
            cases.append(("a memory limit", limit, {}))
        for what, wrapper, variables in cases:
            with self.subTest(what):
                env = dict(self.box.env(), **variables)
                for items in (["photo.png"], ["."]):
                    result = subprocess.run(wrapper + [PIXSHRINK] + items, cwd=self.box.work,
                                            env=env, stdin=subprocess.DEVNULL,
                                            capture_output=True, timeout=120)
                    self.assertStatusTellsWhetherEveryCopyWasMade(result)
                    self.assertRegex(result.stderr.decode(),
                                     r"(?m)^photo\.png: no copy \(ImageMagick could not run: .*"
                                     r"(?:error while loading shared libraries|status 12[67]).*\)$")
                    self.assertNotIn(b"damaged", result.stderr)

    def test_a_size_inside_a_wrapper_is_checked_like_the_picture(self):
        write_png_bomb(self.box.path("big.png"), 16000, 8000)
        with open(self.box.path("big.png"), "rb") as f:
            self.box.make_file("wrapped.ico", data=icon_holding(f.read()))
        # A real icon holding a small PNG keeps its copy.
        make_image(self.box.path("small.png"), "300x200", "xc:red")
        with open(self.box.path("small.png"), "rb") as f:
            self.box.make_file("small.ico", data=icon_holding(f.read()))
        result = self.box.pixshrink("big.png", "wrapped.ico", "small.ico", timeout=300)
        self.assertStatusTellsWhetherEveryCopyWasMade(result)
        for name in ("big.png", "wrapped.ico"):
            self.assertIn(name.encode() + b": no copy (too large for ImageMagick's limits here)\n",
                          result.stderr)
        self.assertEqual(dimensions(self.box.path("small_100.jpg")), "JPEG 100x67")
