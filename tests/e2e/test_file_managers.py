"""The menu entry and the "Resize with Pixshrink" actions of the file
managers (and beside each, "Resize with Pixshrink for sharing"), checked
with GLib, xdg-mime and desktop-file-validate, and run as each file manager
runs them, with the built Pixshrink as the command `pixshrink`."""
import configparser
import fnmatch
import os
import shlex
import shutil
import subprocess
import time
import unittest

from harness import PIXSHRINK, E2ETestCase, dimensions, file_call, folder_call, make_image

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


# A terminal as file managers start one: `-T TITLE -e PROGRAM ARGS...` (and
# GLib's `-e PROGRAM ARGS...`). It records how it was called, then runs the
# program in its place, so the program's status is the terminal's.
TERMINAL = """#!/bin/sh
printf '%s\\0' "$@" > "$PIXSHRINK_TEST_TERMINAL"
while [ "$1" != -e ]; do shift; done
shift
exec "$@"
"""


def add_terminals(box, env):
    """The stand-in terminal on PATH as x-terminal-emulator and as xterm."""
    bin_dir = os.path.join(box.root, "terminal")
    os.makedirs(bin_dir)
    for name in ("x-terminal-emulator", "xterm"):
        with open(os.path.join(bin_dir, name), "w") as f:
            f.write(TERMINAL)
        os.chmod(os.path.join(bin_dir, name), 0o755)
    env["PATH"] = bin_dir + os.pathsep + env["PATH"]
    env["PIXSHRINK_TEST_TERMINAL"] = os.path.join(box.root, "terminal.args")


def offers_for(mime_types, mime_type):
    return any(fnmatch.fnmatchcase(mime_type, pattern) for pattern in mime_types.split(";") if pattern)


class MenuEntry(E2ETestCase):
    def test_is_valid_and_opens_the_settings_menu_in_a_terminal(self):
        result = subprocess.run(["desktop-file-validate", MENU_ENTRY], capture_output=True,
                                text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        entry = read_entry(MENU_ENTRY)["Desktop Entry"]
        self.assertNotIn("MimeType", entry)
        self.assertEqual((entry["Terminal"], entry["Icon"]), ("true", "pixshrink"))
        # No field code: it takes no files. GLib puts it in a terminal.
        argv = ["xterm", "-e"] + expand_exec(entry["Exec"], [])
        self.assertEqual(argv[2:4], ["env", "PIXSHRINK_STARTED_FROM=desktop"])
        result = subprocess.run(argv, env=self.env_with_terminal(), input=b"4\n",
                                capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(b"4. Quit", result.stdout)

    def env_with_terminal(self):
        env = env_with_the_command(self.box)
        add_terminals(self.box, env)
        return env

    def test_pixshrink_never_becomes_the_opener_of_images(self):
        # The package's data files in a data folder of their own, before the system's.
        data = os.path.join(self.box.root, "data")
        places = [("applications", MENU_ENTRY),
                  ("kio/servicemenus", os.path.join(FILE_MANAGERS, "pixshrink-resize.desktop")),
                  ("Thunar/sendto", os.path.join(FILE_MANAGERS, "pixshrink-sendto.desktop")),
                  ("file-manager/actions",
                   os.path.join(FILE_MANAGERS, "pixshrink-resize-action.desktop"))] + [
                  (folder, os.path.join(FILE_MANAGERS, name)) for folder, name in (
                      ("kio/servicemenus", "pixshrink-share.desktop"),
                      ("Thunar/sendto", "pixshrink-share-sendto.desktop"),
                      ("file-manager/actions", "pixshrink-share-action.desktop"))]
        for folder, source in places:
            os.makedirs(os.path.join(data, folder), exist_ok=True)
            shutil.copy(source, os.path.join(data, folder))
        subprocess.run(["update-desktop-database", os.path.join(data, "applications")],
                       check=True)
        env = env_with_the_command(self.box)  # GLib hides entries whose command is missing
        env["XDG_DATA_DIRS"] = data + os.pathsep + "/usr/local/share:/usr/share"
        env["XDG_DATA_HOME"] = os.path.join(self.box.home, ".local", "share")
        for desktop in (None, "XFCE", "LXDE", "GNOME"):
            for mime_type in ("image/jpeg", "image/webp", "image/bmp", "image/png",
                              "inode/directory"):
                with self.subTest(desktop=desktop, mime_type=mime_type):
                    if desktop:
                        env["XDG_CURRENT_DESKTOP"] = desktop
                    else:
                        env.pop("XDG_CURRENT_DESKTOP", None)
                    default = subprocess.run(["xdg-mime", "query", "default", mime_type],
                                             env=env, capture_output=True, text=True)
                    self.assertNotIn("pixshrink", default.stdout + default.stderr)
                    offered = subprocess.run(["gio", "mime", mime_type], env=env,
                                             capture_output=True, text=True)
                    self.assertNotIn("pixshrink", offered.stdout + offered.stderr)


class ResizeActions(E2ETestCase):
    """Each action gets a selection of two images, one with an unkind name,
    and a folder, as its file manager hands them over."""

    def setUp(self):
        super().setUp()
        self.env = env_with_the_command(self.box)
        add_terminals(self.box, self.env)
        self.image = "it's $(touch pwned) 50%.png"
        make_image(self.box.path(self.image), "1600x800", "xc:olive")
        make_image(self.box.path("second photo.jpg"), "900x900", "xc:navy")
        os.makedirs(self.box.path("album"))
        make_image(self.box.path("album", "cat.gif"), "400x1600", "xc:purple")
        self.selection = [self.image, "second photo.jpg", "album"]

    def assert_resized(self):
        self.assertEqual(dimensions(self.box.path("it's $(touch pwned) 50%_800.jpg")),
                         "JPEG 800x400")
        self.assertEqual(dimensions(self.box.path("second photo_800.jpg")), "JPEG 800x800")
        self.assertEqual(dimensions(self.box.path("album", "resized", "cat.jpg")), "JPEG 200x800")
        self.assertFalse(os.path.exists(self.box.path("pwned")))

    def run_selection(self, argv, cwd, env=None, status=0):
        result = subprocess.run(argv, cwd=cwd, env=env or self.env, stdin=subprocess.DEVNULL,
                                capture_output=True, timeout=120)
        self.assertEqual(result.returncode, status, result.stderr)
        self.assertEqual(result.stdout.count(b"converting: "), len(self.selection))

    def started_in_terminal(self):
        """How the stand-in terminal was called."""
        with open(self.env["PIXSHRINK_TEST_TERMINAL"], "rb") as f:
            return [os.fsdecode(word) for word in f.read().split(b"\0")[:-1]]

    def paths(self):
        return [self.box.path(n) for n in self.selection]

    def test_dolphin_service_menu(self):
        # KIO fills %F with the selected paths and starts the words itself.
        menu = read_entry(os.path.join(FILE_MANAGERS, "pixshrink-resize.desktop"))
        main = menu["Desktop Entry"]
        self.assertEqual(main["Type"], "Service")
        self.assertEqual(main["Terminal"], "true")
        self.assertIn("KonqPopupMenu/Plugin", main["X-KDE-ServiceTypes"])
        for mime_type in ("image/png", "image/gif", "inode/directory"):
            self.assertTrue(offers_for(main["MimeType"], mime_type), mime_type)
        [action] = [a for a in main["Actions"].split(";") if a]
        self.assertEqual(menu["Desktop Action " + action]["Name"], "Resize with Pixshrink")
        self.assertEqual(menu["Desktop Action " + action]["Icon"], "pixshrink")
        exec_line = menu["Desktop Action " + action]["Exec"]
        self.assertTrue(exec_line.startswith("env PIXSHRINK_STARTED_FROM=desktop pixshrink "))
        self.run_selection(expand_exec(exec_line, self.paths()), "/")
        self.assert_resized()

    def test_nemo_action(self):
        # Nemo puts each path of %F in shell quotes and GLib splits them back
        # into words (g_shell_parse_argv): no shell runs.
        action = read_entry(os.path.join(FILE_MANAGERS, "pixshrink-resize.nemo_action"))
        group = action["Nemo Action"]
        self.assertEqual(group["Name"], "Resize with Pixshrink")
        self.assertEqual(group["Selection"].lower(), "notnone")
        self.assertEqual((group["Terminal"], group["Icon-Name"]), ("true", "pixshrink"))
        for mime_type in ("image/png", "image/gif", "inode/directory"):
            self.assertTrue(offers_for(group["Mimetypes"], mime_type), mime_type)
        quoted = " ".join(shlex.quote(p) for p in self.paths())
        self.assertTrue(group["Exec"].startswith("env PIXSHRINK_STARTED_FROM=desktop pixshrink "))
        self.run_selection(shlex.split(group["Exec"].replace("%F", quoted)), "/")
        self.assert_resized()

    def test_thunar_send_to(self):
        # Thunar launches a Send To entry through GLib, which puts a
        # Terminal=true entry in a terminal (xterm here) with the paths as words.
        entry = os.path.join(FILE_MANAGERS, "pixshrink-sendto.desktop")
        result = subprocess.run(["desktop-file-validate", entry], capture_output=True, text=True)
        self.assertEqual((result.returncode, result.stdout), (0, ""))
        group = read_entry(entry)["Desktop Entry"]
        self.assertEqual((group["Name"], group["Icon"]), ("Resize with Pixshrink", "pixshrink"))
        for mime_type in ("image/png", "image/jpeg", "inode/directory"):
            self.assertTrue(offers_for(group["MimeType"], mime_type), mime_type)
        subprocess.run(["gio", "launch", entry] + self.paths(), env=self.env, cwd="/",
                       check=True, timeout=60, capture_output=True)
        outputs = [self.box.path("second photo_800.jpg"),
                   self.box.path("album", "resized", "cat.jpg")]
        deadline = time.monotonic() + 60
        while not all(os.path.exists(o) for o in outputs) and time.monotonic() < deadline:
            time.sleep(0.2)
        time.sleep(0.5)  # let the last copy be renamed into place
        self.assertEqual(self.started_in_terminal(),
                         ["-e", "env", "PIXSHRINK_STARTED_FROM=desktop", "pixshrink"] +
                         self.paths())
        self.assert_resized()

    def test_file_manager_actions_of_pcmanfm_and_caja(self):
        # Both expand %F into the paths, each in shell quotes, and split the
        # line into words as GLib does; the action opens its terminal itself.
        entry = read_entry(os.path.join(FILE_MANAGERS, "pixshrink-resize-action.desktop"))
        main = entry["Desktop Entry"]
        self.assertEqual((main["Type"], main["Name"], main["Icon"]),
                         ("Action", "Resize with Pixshrink", "pixshrink"))
        [profile] = [p for p in main["Profiles"].split(";") if p]
        profile = entry["X-Action-Profile " + profile]
        for mime_type in ("image/png", "image/gif", "inode/directory"):
            self.assertTrue(offers_for(profile["MimeTypes"], mime_type), mime_type)
        quoted = " ".join(shlex.quote(p) for p in self.paths())
        self.run_selection(shlex.split(profile["Exec"].replace("%F", quoted)), "/")
        self.assertEqual(self.started_in_terminal(),
                         ["-T", "Pixshrink", "-e", "env", "PIXSHRINK_STARTED_FROM=desktop",
                          "pixshrink"] + self.paths())
        self.assert_resized()

    def test_nautilus_and_caja_scripts(self):
        # Both start an executable script of their Scripts folder in the
        # folder shown, with the selected names as its arguments and no terminal.
        script = os.path.join(FILE_MANAGERS, "Resize with Pixshrink")
        self.assertTrue(os.access(script, os.X_OK))
        for file_manager in ("NAUTILUS", "CAJA"):
            with self.subTest(file_manager=file_manager):
                shutil.rmtree(self.box.path("album", "resized"), ignore_errors=True)
                env = dict(self.env)
                env[file_manager + "_SCRIPT_SELECTED_FILE_PATHS"] = "".join(
                    p + "\n" for p in self.paths())
                self.run_selection([script] + self.selection, self.box.work, env)
                self.assertEqual(self.started_in_terminal(),
                                 ["-T", "Pixshrink", "-e", "env",
                                  "PIXSHRINK_STARTED_FROM=desktop", "pixshrink", "--"] +
                                 self.selection)
                self.assert_resized()

    def test_a_failure_is_the_status_of_the_action(self):
        # A file that gets no copy: the terminal ends with Pixshrink's status.
        self.box.make_file("album", "notes.txt", data=b"not an image\n")
        script = os.path.join(FILE_MANAGERS, "Resize with Pixshrink")
        self.run_selection([script] + self.selection, self.box.work, status=1)
        self.assert_resized()



# Each first entry and the entry for sharing beside it, as its file manager
# starts it: (first entry, sharing entry, how the names reach it).
SHARING = [
    ("pixshrink-resize.desktop", "pixshrink-share.desktop", "Dolphin"),
    ("pixshrink-resize.nemo_action", "pixshrink-share.nemo_action", "Nemo"),
    ("pixshrink-sendto.desktop", "pixshrink-share-sendto.desktop", "Thunar"),
    ("pixshrink-resize-action.desktop", "pixshrink-share-action.desktop", "PCManFM and Caja"),
    ("Resize with Pixshrink", "Resize with Pixshrink for sharing", "Nautilus and Caja scripts"),
]
SHARING_OPTIONS = ["--box", "1920", "--under", "1MB", "--no-metadata"]


def entry_group(path):
    """The group of a desktop entry or action that holds its Exec, and the
    group that names it."""
    entry = read_entry(path)
    for name in entry.sections():
        if "Exec" in entry[name]:
            return entry[name]
    raise AssertionError("no Exec in " + path)


def settings_of(path):
    """An entry's keys and values, but for those that name or describe it and its command."""
    varying = ("Name", "Comment", "Tooltip", "Exec", "Actions", "Profiles")
    return sorted((key, value) for group in read_entry(path).values()
                  for key, value in group.items() if key not in varying)


class SharingActions(E2ETestCase):
    """"Resize with Pixshrink for sharing" stands beside every first entry,
    alike but for its name and the options for copies to send. Stand-in
    tools record the commands; a name that starts with "-" stays a name."""

    def setUp(self):
        super().setUp()
        self.box.install_recorders()
        self.env = env_with_the_command(self.box)
        add_terminals(self.box, self.env)
        self.selection = ["-dash.png", "photo.jpg", "album"]
        for name in self.selection[:2]:
            self.box.make_file(name)
        os.makedirs(self.box.path("album"))

    def started_words(self, kind, path, names):
        """The words that `kind` starts for the selection `names`."""
        if kind.endswith("scripts"):
            return [path] + names
        group = entry_group(path)
        line = group["Exec"]
        if kind in ("Nemo", "PCManFM and Caja"):  # each path in shell quotes, split as GLib does
            return shlex.split(line.replace("%F", " ".join(shlex.quote(n) for n in names)))
        words = expand_exec(line, names)
        return ["xterm", "-e"] + words if kind == "Thunar" else words

    def test_each_first_entry_has_one_for_sharing_beside_it(self):
        for first, sharing, kind in SHARING:
            with self.subTest(kind=kind):
                first_path = os.path.join(FILE_MANAGERS, first)
                sharing_path = os.path.join(FILE_MANAGERS, sharing)
                if kind == "Thunar":
                    check = subprocess.run(["desktop-file-validate", sharing_path],
                                           capture_output=True, text=True)
                    self.assertEqual((check.returncode, check.stdout), (0, ""))
                if kind.endswith("scripts"):
                    self.assertTrue(os.access(sharing_path, os.X_OK))
                    with open(first_path) as f, open(sharing_path) as g:
                        first_run, sharing_run = f.read().splitlines()[-1], g.read().splitlines()[-1]
                else:
                    first_group, sharing_group = entry_group(first_path), entry_group(sharing_path)
                    self.assertEqual(first_group["Name"], "Resize with Pixshrink")
                    self.assertEqual(sharing_group["Name"], "Resize with Pixshrink for sharing")
                    # Alike but for the names, the texts and the command: the same
                    # file types, icon, terminal and selection.
                    self.assertEqual(settings_of(sharing_path), settings_of(first_path))
                    first_run, sharing_run = first_group["Exec"], sharing_group["Exec"]
                # The same command, with the options and the end of options before the names.
                first_words = shlex.split(first_run)
                command = first_words.index("pixshrink") + 1
                self.assertEqual(shlex.split(sharing_run),
                                 first_words[:command] + SHARING_OPTIONS + ["--"] +
                                 [w for w in first_words[command:] if w != "--"])

    def test_sharing_entries_make_copies_to_send(self):
        for _, sharing, kind in SHARING:
            with self.subTest(kind=kind):
                if os.path.exists(self.box.log):
                    os.remove(self.box.log)
                scripts = kind.endswith("scripts")
                # Scripts get the names as shown, in the folder shown; the others whole paths.
                names = self.selection if scripts else [self.box.path(n) for n in self.selection]
                argv = self.started_words(kind, os.path.join(FILE_MANAGERS, sharing), names)
                result = subprocess.run(argv, cwd=self.box.work if scripts else "/", env=self.env,
                                        stdin=subprocess.DEVNULL, capture_output=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                item = "./-dash.png" if scripts else names[0]
                copy = ("./-dash" if scripts else self.box.path("-dash")) + "_1920.jpg"
                photo = names[1]
                added = ["-define", "jpeg:extent=1000000", "-strip"]
                calls = [c["args"] for c in self.box.calls()]
                self.assertEqual(calls, [
                    file_call(item, copy, "1920x1920")[:5] + added + [copy],
                    file_call(photo, photo[:-4] + "_1920.jpg", "1920x1920")[:5] + added +
                    [photo[:-4] + "_1920.jpg"],
                    folder_call("1920x1920")[:4] + added + folder_call("1920x1920")[4:]])
                shutil.rmtree(self.box.path("album", "resized"))


if __name__ == "__main__":
    unittest.main()
