"""The "Open with" entry and the "Resize with Pixshrink" actions of the file
managers, checked with GLib and desktop-file-validate, and run as each file
manager runs them, with the built Pixshrink as the command `pixshrink`."""
import configparser
import fnmatch
import os
import shlex
import shutil
import subprocess
import unittest

from harness import PIXSHRINK, E2ETestCase, dimensions, make_image

SHIPPED_DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "dist")
MENU_ENTRY = os.path.join(SHIPPED_DATA, "pixshrink.desktop")
FILE_MANAGERS = os.path.join(SHIPPED_DATA, "file-managers")


def read_entry(path):
    """A key file as GLib and KDE read it: case-sensitive keys, no interpolation."""
    entry = configparser.ConfigParser(interpolation=None, delimiters=("=",))
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry


def expand_exec(exec_line, paths):
    """An Exec line with %F (every path) or %f (the first) filled in, split
    into the words that are started, without a shell."""
    argv = []
    for word in shlex.split(exec_line):
        if word == "%F":
            argv += paths
        elif word == "%f":
            argv.append(paths[0])
        else:
            assert "%" not in word, "field code not expected here: " + word
            argv.append(word)
    return argv


def env_with_the_command(box):
    """The box's environment with the built Pixshrink on PATH as `pixshrink`,
    as the package installs it."""
    bin_dir = os.path.join(box.root, "bin")
    os.makedirs(bin_dir)
    os.symlink(os.path.abspath(PIXSHRINK), os.path.join(bin_dir, "pixshrink"))
    env = box.env()
    env["PATH"] = bin_dir + os.pathsep + env["PATH"]
    return env


def offers_for(mime_types, mime_type):
    return any(fnmatch.fnmatchcase(mime_type, pattern) for pattern in mime_types.split(";") if pattern)


class MenuEntry(E2ETestCase):
    def test_is_valid_and_offered_for_images_but_not_for_folders(self):
        result = subprocess.run(["desktop-file-validate", MENU_ENTRY], capture_output=True,
                                text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""))

        applications = os.path.join(self.box.home, ".local", "share", "applications")
        os.makedirs(applications)
        shutil.copy(MENU_ENTRY, applications)
        subprocess.run(["update-desktop-database", applications], check=True)
        env = env_with_the_command(self.box)  # GLib hides entries whose command is missing
        for mime_type, offered in [("image/png", True), ("image/jpeg", True), ("image/webp", True),
                                   ("inode/directory", False), ("text/plain", False)]:
            with self.subTest(mime_type=mime_type):
                answer = subprocess.run(["gio", "mime", mime_type], env=env,
                                        capture_output=True, text=True).stdout
                self.assertEqual("pixshrink.desktop" in answer, offered, answer)


class ResizeActions(E2ETestCase):
    """Each action gets a selection of an image with an unkind name and a
    folder, as its file manager hands them over."""

    def setUp(self):
        super().setUp()
        self.env = env_with_the_command(self.box)
        self.image = "it's $(touch pwned) 50%.png"
        make_image(self.box.path(self.image), "1600x800", "xc:olive")
        os.makedirs(self.box.path("album"))
        make_image(self.box.path("album", "cat.gif"), "400x1600", "xc:purple")

    def assert_resized(self):
        self.assertEqual(dimensions(self.box.path("it's $(touch pwned) 50%_800.jpg")),
                         "JPEG 800x400")
        self.assertEqual(dimensions(self.box.path("album", "resized", "cat.jpg")), "JPEG 200x800")
        self.assertFalse(os.path.exists(self.box.path("pwned")))

    def run_selection(self, argv, cwd, env=None):
        result = subprocess.run(argv, cwd=cwd, env=env or self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"converting: ", result.stdout)

    def test_dolphin_service_menu(self):
        # KIO fills %F with the selected paths and starts the words itself.
        menu = read_entry(os.path.join(FILE_MANAGERS, "pixshrink-resize.desktop"))
        main = menu["Desktop Entry"]
        self.assertEqual(main["Type"], "Service")
        self.assertIn("KonqPopupMenu/Plugin", main["X-KDE-ServiceTypes"])
        for mime_type in ("image/png", "image/gif", "inode/directory"):
            self.assertTrue(offers_for(main["MimeType"], mime_type), mime_type)
        [action] = [a for a in main["Actions"].split(";") if a]
        self.assertEqual(menu["Desktop Action " + action]["Name"], "Resize with Pixshrink")
        exec_line = menu["Desktop Action " + action]["Exec"]
        self.run_selection(expand_exec(exec_line, [self.box.path(self.image),
                                                   self.box.path("album")]), "/")
        self.assert_resized()

    def test_nemo_action(self):
        # Nemo puts each path of %F in shell quotes and GLib splits them back
        # into words (g_shell_parse_argv): no shell runs.
        action = read_entry(os.path.join(FILE_MANAGERS, "pixshrink-resize.nemo_action"))
        group = action["Nemo Action"]
        self.assertEqual(group["Name"], "Resize with Pixshrink")
        self.assertEqual(group["Selection"].lower(), "notnone")
        for mime_type in ("image/png", "image/gif", "inode/directory"):
            self.assertTrue(offers_for(group["Mimetypes"], mime_type), mime_type)
        quoted = " ".join(shlex.quote(p) for p in [self.box.path(self.image),
                                                   self.box.path("album")])
        self.run_selection(shlex.split(group["Exec"].replace("%F", quoted)), "/")
        self.assert_resized()

    def test_nautilus_and_caja_scripts(self):
        # Both start an executable script of their Scripts folder in the
        # folder shown, with the selected names as its arguments.
        script = os.path.join(FILE_MANAGERS, "Resize with Pixshrink")
        self.assertTrue(os.access(script, os.X_OK))
        for file_manager in ("NAUTILUS", "CAJA"):
            with self.subTest(file_manager=file_manager):
                shutil.rmtree(self.box.path("album", "resized"), ignore_errors=True)
                env = dict(self.env)
                env[file_manager + "_SCRIPT_SELECTED_FILE_PATHS"] = "".join(
                    self.box.path(n) + "\n" for n in (self.image, "album"))
                self.run_selection([script, self.image, "album"], self.box.work, env)
                self.assert_resized()


if __name__ == "__main__":
    unittest.main()
