"""The Debian package, made from this build, checked by lintian, installed
with apt-get, used by a throw-away user, and removed again. It changes the
machine, so it runs only as root (as CI does, on a machine of its own)."""
import glob
import os
import pwd
import subprocess
import tempfile
import unittest
import uuid

from harness import DIST, dimensions, make_image

BUILD = os.environ.get("PIXSHRINK_BUILD") or os.path.join(DIST, "..")
APT = ["apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-q"]
# What the package adds besides the shipped folder.
SCRIPT = "/usr/share/pixshrink/Resize with Pixshrink"
SHARING_SCRIPT = "/usr/share/pixshrink/Resize with Pixshrink for sharing"
SYSTEM_FILES = ["/usr/bin/pixshrink", "/usr/share/applications/pixshrink.desktop",
                "/usr/share/kio/servicemenus/pixshrink-resize.desktop",
                "/usr/share/nemo/actions/pixshrink-resize.nemo_action",
                "/usr/share/Thunar/sendto/pixshrink-sendto.desktop",
                "/usr/share/file-manager/actions/pixshrink-resize.desktop",
                # Beside each: "Resize with Pixshrink for sharing".
                "/usr/share/kio/servicemenus/pixshrink-share.desktop",
                "/usr/share/nemo/actions/pixshrink-share.nemo_action",
                "/usr/share/Thunar/sendto/pixshrink-share-sendto.desktop",
                "/usr/share/file-manager/actions/pixshrink-share.desktop", SHARING_SCRIPT,
                "/usr/share/icons/hicolor/scalable/apps/pixshrink.svg",
                "/usr/share/man/man1/pixshrink.1.gz", SCRIPT,
                "/usr/share/doc/pixshrink/copyright"]


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)


def group_writable(folder):
    """Makes `folder` and what it holds group-writable; returns the modes to put back."""
    modes = {}
    for path in [folder] + [os.path.join(folder, name) for name in os.listdir(folder)]:
        modes[path] = os.lstat(path).st_mode & 0o7777
        if not os.path.islink(path):
            os.chmod(path, modes[path] | 0o020)
    return modes


def restore_modes(modes):
    for path, mode in modes.items():
        if not os.path.islink(path):
            os.chmod(path, mode)


def installed(package):
    return "install ok installed" in run(["dpkg-query", "-W", "-f", "${Status}", package]).stdout


@unittest.skipUnless(os.geteuid() == 0,
                     "installs a Debian package system-wide and adds a user: run as root, "
                     "on a machine that may be changed (CI runs it)")
def listed_path(line):
    """The path of a line of `dpkg-deb --contents`: names may hold spaces, links end in ` -> TARGET`."""
    name = line.split(None, 5)[5]
    if line.startswith("l"):
        name = name.split(" -> ")[0]
    return os.path.normpath(name.lstrip("."))


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        """The package, made once for the suite."""
        if installed("pixshrink"):
            raise unittest.SkipTest("a pixshrink package is installed here already; left alone")
        cls.folder = tempfile.mkdtemp(prefix="pixshrink-deb-")
        cls.addClassCleanup(subprocess.run, ["rm", "-rf", cls.folder])
        # As an ordinary user of Debian 13 builds it: umask 0002, so the shipped
        # folder's programs and files are group-writable in the build tree.
        modes = group_writable(DIST)
        cls.addClassCleanup(restore_modes, modes)
        made = run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                    "-B", cls.folder], preexec_fn=lambda: os.umask(0o002))
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        [cls.deb] = glob.glob(os.path.join(cls.folder, "pixshrink_*_amd64.deb"))

    def add_user(self):
        name = "pxs" + uuid.uuid4().hex[:10]
        run(["useradd", "--create-home", "--shell", "/bin/sh", name], check=True)
        self.addCleanup(run, ["userdel", "--remove", name])
        return pwd.getpwnam(name)

    def as_user(self, user, args, stdin="", status=0):
        """Runs `args` as `user` in a clean login-like environment."""
        env = ["env", "-i", "HOME=" + user.pw_dir, "PATH=/usr/local/bin:/usr/bin:/bin",
               "LC_ALL=C", "USER=" + user.pw_name]
        result = run(["runuser", "-u", user.pw_name, "--"] + env + args, input=stdin,
                     cwd=user.pw_dir)
        self.assertEqual(result.returncode, status, result.stdout + result.stderr)
        return result.stdout

    def test_lintian_finds_no_error_or_warning(self):
        # Lintian may leave its index databases in TMPDIR: they go with the suite's folder.
        result = run(["lintian", "--fail-on", "error,warning", self.deb],
                     env=dict(os.environ, TMPDIR=self.folder))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotIn("no-manual-page", result.stdout)
        self.assertNotIn("manpage", result.stdout)  # no fault in the page either
        print("\n" + result.stdout, end="")

    def test_standard_modes_whatever_the_build_trees(self):
        """Folders and programs 0755, other files 0644, links as links."""
        listing = run(["dpkg-deb", "--contents", self.deb], check=True).stdout.splitlines()
        programs = {"/usr/lib/pixshrink/" + name for name in
                    ("Pixshrink.exe", "installer", "convert.exe", "mogrify.exe")} | {
                        SCRIPT, SHARING_SCRIPT}
        wrong = []
        for line in listing:
            mode, path = line.split()[0], listed_path(line)
            expected = ("lrwxrwxrwx" if mode.startswith("l") else
                        "drwxr-xr-x" if mode.startswith("d") else
                        "-rwxr-xr-x" if path in programs else "-rw-r--r--")
            if mode != expected:
                wrong.append(f"{mode} {path} (expected {expected})")
        self.assertEqual(wrong, [])

    def test_install_use_as_a_user_and_remove(self):
        listing = run(["dpkg-deb", "--contents", self.deb], check=True).stdout.splitlines()
        paths = [listed_path(line) for line in listing]
        existed = {path for path in paths if os.path.lexists(path)}  # folders others own
        result = run(APT + ["install", "./" + os.path.basename(self.deb)], cwd=self.folder,
                     env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.addCleanup(run, APT + ["purge", "pixshrink"])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("imagemagick", run(["dpkg-query", "-W", "-f", "${Depends}",
                                          "pixshrink"]).stdout)
        files = run(["dpkg-query", "-L", "pixshrink"]).stdout.splitlines()
        for name in sorted(os.listdir(DIST)):
            self.assertIn("/usr/lib/pixshrink/" + name, files)
        for path in SYSTEM_FILES:
            self.assertIn(path, files)
            self.assertTrue(os.path.exists(path), path)

        user = self.add_user()
        home = user.pw_dir
        self.as_user(user, ["mkdir", "-p", "pics/album"])
        for path, size in [("pics/wide photo.png", "1600x1200"), ("pics/album/tall.png", "600x1500")]:
            make_image(os.path.join(home, path), size, "xc:orange")
            os.chown(os.path.join(home, path), user.pw_uid, user.pw_gid)
        out = self.as_user(user, ["pixshrink", "pics/wide photo.png", "pics/album"])
        lines = out.splitlines()
        self.assertEqual([lines[0], lines[2]],
                         ["converting: pics/wide photo.png", "converting: pics/album"], out)
        self.assertRegex(lines[1], r"^pics/wide photo_800\.jpg: 800x600, ")
        self.assertEqual(dimensions(os.path.join(home, "pics", "wide photo_800.jpg")),
                         "JPEG 800x600")
        self.assertEqual(dimensions(os.path.join(home, "pics", "album", "resized", "tall.jpg")),
                         "JPEG 320x800")

        out = self.as_user(user, ["pixshrink"], stdin="2\n400\ny\n4\n")
        self.assertIn("Preferences updated.", out)
        saved = os.path.join(home, ".local", "share", "pixshrink", "pixshrink_preferences.txt")
        with open(saved, "rb") as f:
            self.assertEqual(f.read(), b"400\nresized\n")
        self.assertEqual(os.stat(saved).st_uid, user.pw_uid)
        self.as_user(user, ["pixshrink", "pics/wide photo.png"])
        self.assertEqual(dimensions(os.path.join(home, "pics", "wide photo_400.jpg")),
                         "JPEG 400x300")

        # A file without a copy is the exit status; the options answer alone.
        self.as_user(user, ["sh", "-c", "echo text > pics/notes.txt"])
        out = self.as_user(user, ["pixshrink", "pics/notes.txt", "pics/wide photo.png"], status=1)
        self.assertNotIn("Press any key", out)
        self.assertEqual(self.as_user(user, ["pixshrink", "--version"]), "Pixshrink 1.0.0\n")
        self.assertTrue(self.as_user(user, ["pixshrink", "--help"]).startswith(
            "Usage: pixshrink [IMAGE-OR-FOLDER]...\n"))
        manual = run(["man", "-P", "cat", "pixshrink"], env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(manual.returncode, 0, manual.stderr)
        for heading in ("SYNOPSIS", "FILES", "EXIT STATUS", "EXAMPLES"):
            self.assertIn(heading, manual.stdout)

        # One command gives the user the launcher and the Nautilus and Caja scripts.
        out = self.as_user(user, ["pixshrink", "--desktop-launcher"])
        launcher = os.path.join(home, "Desktop", "Pixshrink.exe.desktop")
        links = [os.path.join(home, ".local", "share", "nautilus", "scripts",
                              "Resize with Pixshrink"),
                 os.path.join(home, ".config", "caja", "scripts", "Resize with Pixshrink")]
        sharing_links = [link + " for sharing" for link in links]
        self.assertEqual(out.splitlines(), ["Desktop launcher: " + launcher,
                                            "Nautilus: " + links[0], "Caja: " + links[1],
                                            "Nautilus: " + sharing_links[0],
                                            "Caja: " + sharing_links[1]])
        with open(launcher) as f:
            entry = f.read()
        self.assertIn("\nExec=env PIXSHRINK_STARTED_FROM=desktop "
                      "\"/usr/lib/pixshrink/Pixshrink.exe\" %F\n", entry)
        self.assertIn("\nIcon=/usr/lib/pixshrink/pixshrink.svg\n", entry)
        self.assertEqual(os.stat(launcher).st_uid, user.pw_uid)
        self.assertTrue(os.stat(launcher).st_mode & 0o100)
        for link in links:
            self.assertEqual(os.readlink(link), SCRIPT)
        for link in sharing_links:
            self.assertEqual(os.readlink(link), SHARING_SCRIPT)

        result = run(APT + ["remove", "pixshrink"],
                     env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertFalse(installed("pixshrink"))
        left = [path for path in files
                if path not in existed | {"/."} and os.path.lexists(path)]
        self.assertEqual(left, [])


if __name__ == "__main__":
    unittest.main()
