"""The settings menu of the built Pixshrink.exe: scripted through a pipe, and
driven key by key in a real pseudo-terminal."""
import os
import pty
import re
import resource
import select
import signal
import stat
import subprocess
import termios
import time
import unittest

from harness import PIXSHRINK, E2ETestCase, file_call

BANNER = "     Pixshrink by Quorvel\n===================================\n\n"


def menu(box="800x800", folder="resized"):
    return BANNER + (
        "This program is a frontend for\n"
        "the image editing and conversion\n"
        "package ImageMagick 6.3.7-5-Q16.\n"
        "https://imagemagick.org\n\n"
        "1. Help\n"
        "2. Change output size (%s)\n"
        "3. Change output directory (%s)\n"
        "4. Quit\n") % (box, folder)


def help_text(size, folder):
    """The help screen's text, wrapped as the menu shows it."""
    return ("Pixshrink resizes single/multiple\n"
            "images or folders full of images\n"
            "so the images fit within a box\n"
            "%sx%s pixels while maintaining\n"
            "their aspect ratio.\n"
            "\n"
            "To use Pixshrink, drag and drop\n"
            "a file or folder onto the Pixshrink\n"
            "icon.  When images are dropped\n"
            "in, resized files will appear\n"
            "in the same location as the originals\n"
            "and with the size, %s, appended\n"
            "to the name.  When dropping entire\n"
            "folders, a new directory called\n"
            "\"%s\" will be created in each\n"
            "folder and will contain the resized\n"
            "images.  In this case, the filenames\n"
            "will be unaltered.\n") % (size, size, size, folder)


PAUSE = "Press any key to continue . . . \n"
SIZE_SCREEN = BANNER + ("Output bounding box currently %s\n"
                        "Enter new size (e.g. 500, not 500x500): ")
FOLDER_SCREEN = BANNER + ("Output directory for folder operation currently %s\n"
                          "Enter new directory: ")
SIZE_REFUSED = "Size not changed: the size must be a whole number from 1 to 65535.\n"
FORBIDDEN = ", and no folder name may hold any of \\ / : * ? \" < > | % ! ^ & , ; =.\n"
DEVICE = (" is a Windows device name (CON, PRN, AUX, NUL, COM1-9 and LPT1-9, also with an "
          "extension).\n")


def folder_refused(why):
    return "Directory not changed: " + why


class ScriptedMenu(E2ETestCase):
    def menu_run(self, script):
        result = self.box.pixshrink(stdin=script.encode(), merged=True, timeout=20)
        self.assertEqual(result.returncode, 0)
        return result.stdout.decode()

    def test_confirmed_size_is_saved_and_loaded_by_the_next_start(self):
        out = self.menu_run("2\n640\ny\n4\n")
        self.assertEqual(out, menu() + SIZE_SCREEN % "800x800" +
                         "Is 640 correct (y/n)?  Preferences updated.\n" + PAUSE +
                         menu("640x640"))
        self.assertEqual(self.box.read_preferences(), b"640\nresized\n")

        self.box.install_recorders()
        self.box.pixshrink("a.png")
        self.assertEqual(self.box.calls()[0]["args"], file_call("a.png", "a_640.jpg", "640x640"))
        self.assertEqual(self.menu_run("4\n"), menu("640x640"))

    def test_size_entries(self):
        cases = [  # entry, answer, what follows the prompt, stored size (None: no file)
            ("500x500", "y", "Is 500 correct (y/n)?  Preferences updated.\n", b"500"),
            ("0500", "Y", "Is 500 correct (y/n)?  Preferences updated.\n", b"500"),
            ("12abc", "y", "Is 12 correct (y/n)?  Preferences updated.\n", b"12"),
            ("+65535", "y", "Is 65535 correct (y/n)?  Preferences updated.\n", b"65535"),
            ("640", "n", "Is 640 correct (y/n)?  Size not changed\n", None),
            ("640", "", "Is 640 correct (y/n)?  Size not changed\n", None),
            ("abc", None, SIZE_REFUSED, None),
            ("-5", None, SIZE_REFUSED, None),
            ("0", None, SIZE_REFUSED, None),
            ("65536", None, SIZE_REFUSED, None),
            ("99999999999999999999", None, SIZE_REFUSED, None),
            ("1" * 300, None, SIZE_REFUSED, None),
        ]
        for entry, answer, said, stored in cases:
            with self.subTest(entry=entry, answer=answer):
                if os.path.exists(self.box.preferences_path()):
                    os.remove(self.box.preferences_path())
                script = "2\n" + entry + "\n" + ("" if answer is None else answer + "\n") + "4\n"
                out = self.menu_run(script)
                box = "%sx%s" % (stored.decode(), stored.decode()) if stored else "800x800"
                self.assertEqual(out, menu() + SIZE_SCREEN % "800x800" + said + PAUSE + menu(box))
                if stored is None:
                    self.assertFalse(os.path.exists(self.box.preferences_path()))
                else:
                    self.assertEqual(self.box.read_preferences(), stored + b"\nresized\n")

    def test_folder_entries(self):
        self.box.write_preferences(b"640\nthumbs\n")
        cases = [  # entry, answer, what follows the prompt, folder afterwards
            ("small", "y", "Is small correct (y/n)?  Preferences updated.\n", "small"),
            ("big", "x", "Is big correct (y/n)?  Directory not changed\n", "small"),
            ("../elsewhere", None, folder_refused("the name holds /" + FORBIDDEN), "small"),
            ("a|b", None, folder_refused("the name holds |" + FORBIDDEN), "small"),
            ("CON", None, folder_refused("CON" + DEVICE), "small"),
            ("nul", None, folder_refused("nul" + DEVICE), "small"),
            ("con.txt", None, folder_refused("con.txt" + DEVICE), "small"),
            ("%PATH%", None, folder_refused("the name holds %" + FORBIDDEN), "small"),
            ("@list", None, folder_refused("the name may not begin with @ (ImageMagick reads "
                                           "it as a list of file names).\n"), "small"),
            ("a;b", None, folder_refused("the name holds ;" + FORBIDDEN), "small"),
            ("f" * 256, None, folder_refused("the name is too long (at most 255 characters)."
                                             "\n"), "small"),
            ("f" * 300, None, folder_refused("the name is too long (at most 255 characters)."
                                             "\n"), "small"),
        ]
        current = "thumbs"
        for entry, answer, said, after in cases:
            with self.subTest(entry=entry):
                script = "3\n" + entry + "\n" + ("" if answer is None else answer + "\n") + "4\n"
                out = self.menu_run(script)
                self.assertEqual(out, menu("640x640", current) + FOLDER_SCREEN % current +
                                 said + PAUSE + menu("640x640", after))
                self.assertEqual(self.box.read_preferences(), b"640\n" + after.encode() + b"\n")
                current = after

    def test_second_word_of_an_entry_feeds_the_next_screen(self):
        out = self.menu_run("3\nmy pictures\ny\n2\n4\n")
        self.assertEqual(out, menu() + FOLDER_SCREEN % "resized" +
                         "Is my correct (y/n)?  Preferences updated.\n" + PAUSE +
                         menu("800x800", "my") + SIZE_SCREEN % "800x800" + SIZE_REFUSED + PAUSE +
                         menu("800x800", "my"))
        self.assertEqual(self.box.read_preferences(), b"800\nmy\n")

    def test_help_screen_and_unassigned_keys(self):
        cases = [  # settings file (none: the defaults), size, folder
            (None, "800", "resized"),
            (b"640\nthumbs\n", "640", "thumbs"),
        ]
        for data, size, folder in cases:
            with self.subTest(size=size, folder=folder):
                if data is not None:
                    self.box.write_preferences(data)
                box = "%sx%s" % (size, size)
                out = self.menu_run("x\n\x1b\n1\n4\n")
                self.assertEqual(out, menu(box, folder) * 3 + BANNER + help_text(size, folder) +
                                 PAUSE + menu(box, folder))

    def test_end_of_input_ends_the_menu(self):
        cases = [  # script, transcript
            ("", menu()),
            ("7", menu() * 2),
            ("2\n", menu() + SIZE_SCREEN % "800x800" + "Is 800 correct (y/n)?  Size not changed\n"
             + PAUSE + menu()),
            ("3", menu() + FOLDER_SCREEN % "resized" +
             "Is resized correct (y/n)?  Directory not changed\n" + PAUSE + menu()),
        ]
        for script, transcript in cases:
            with self.subTest(script=script):
                self.assertEqual(self.menu_run(script), transcript)
        self.assertFalse(os.path.exists(self.box.preferences_path()))

    def test_a_linked_file_is_saved_through_the_link_keeping_its_permissions(self):
        dotfiles = os.path.join(self.box.root, "dotfiles")
        os.makedirs(dotfiles)
        kept = os.path.join(dotfiles, "pixshrink.txt")
        link = self.box.preferences_path()
        umask = os.umask(0)
        os.umask(umask)
        # name, link text (None: a plain file), file written, its mode, its text (None: no file)
        cases = [
            ("absolute link", kept, kept, 0o600, b"640\nthumbs\n"),
            ("relative link", "../../../../dotfiles/pixshrink.txt", kept, 0o640, b"640\nthumbs\n"),
            ("link to a link", os.path.join(dotfiles, "current"), kept, 0o600, b"640\nthumbs\n"),
            ("link to no file yet", kept, kept, None, None),
            ("plain file", None, link, 0o600, b"640\nthumbs\n"),
        ]
        for name, link_text, target, mode, old in cases:
            with self.subTest(name):
                for path in (link, kept, os.path.join(dotfiles, "current")):
                    if os.path.lexists(path):
                        os.remove(path)
                os.symlink("pixshrink.txt", os.path.join(dotfiles, "current"))
                if link_text is not None:
                    os.symlink(link_text, link)
                if old is not None:
                    with open(target, "wb") as f:
                        f.write(old)
                    os.chmod(target, mode)
                folder = "thumbs" if old else "resized"
                out = self.menu_run("2\n500\ny\n4\n")
                self.assertEqual(out, menu("640x640" if old else "800x800", folder) +
                                 SIZE_SCREEN % ("640x640" if old else "800x800") +
                                 "Is 500 correct (y/n)?  Preferences updated.\n" + PAUSE +
                                 menu("500x500", folder))
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), b"500\n" + folder.encode() + b"\n")
                if link_text is not None:
                    self.assertEqual(os.readlink(link), link_text, "the link stays a link")
                self.assertEqual(stat.S_IMODE(os.stat(target).st_mode),
                                 mode if mode is not None else 0o666 & ~umask)
                self.assertLessEqual(set(os.listdir(dotfiles)), {"current", "pixshrink.txt"},
                                     "no temporary file is left")
                self.assertEqual(os.listdir(self.box.install_dir), ["pixshrink_preferences.txt"])

    def test_a_link_that_leads_round_in_a_circle_is_not_replaced(self):
        link = self.box.preferences_path()
        os.symlink("pixshrink_preferences.txt", link)
        out = self.menu_run("2\n500\ny\n4\n")
        self.assertIn("Is 500 correct (y/n)?  Preferences not saved: cannot write " + link, out)
        self.assertTrue(out.endswith(PAUSE + menu()), out)
        self.assertEqual(os.readlink(link), "pixshrink_preferences.txt")

    def test_a_failed_save_is_reported_and_the_old_file_kept(self):
        self.box.write_preferences(b"640\nthumbs\n")
        os.chmod(self.box.install_dir, 0o555)
        self.addCleanup(os.chmod, self.box.install_dir, 0o755)
        box, folder = "640x640", "thumbs"
        if os.access(self.box.install_dir, os.W_OK):
            # root writes anywhere: a folder in the file's place, read as no file
            os.chmod(self.box.install_dir, 0o755)
            os.remove(self.box.preferences_path())
            os.makedirs(os.path.join(self.box.preferences_path(), "in the way"))
            box, folder = "800x800", "resized"
        out = self.menu_run("2\n500\ny\n4\n")
        self.assertIn("Is 500 correct (y/n)?  Preferences not saved: cannot write " +
                      self.box.preferences_path(), out)
        self.assertNotIn("Preferences updated.", out)
        self.assertTrue(out.endswith(PAUSE + menu(box, folder)), out)
        if folder == "thumbs":
            self.assertEqual(self.box.read_preferences(), b"640\nthumbs\n")


def no_file_may_grow():
    """In the child: every write that would grow a file fails, as on a full disk,
    with an error rather than the signal that would end the program."""
    signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
    resource.setrlimit(resource.RLIMIT_FSIZE, (0, resource.getrlimit(resource.RLIMIT_FSIZE)[1]))


class FailedSave(E2ETestCase):
    """A save that fails while the menu runs, then works again."""

    def test_the_menu_keeps_the_value_in_force_and_saves_that_one_later(self):
        self.box.write_preferences(b"640\nthumbs\n")
        limit = resource.getrlimit(resource.RLIMIT_FSIZE)
        process = subprocess.Popen([PIXSHRINK], cwd=self.box.work, env=self.box.env(),
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.STDOUT, preexec_fn=no_file_may_grow)
        self.addCleanup(process.kill)
        process.stdin.write(b"2\n500\ny\n")
        process.stdin.flush()
        out = b""
        deadline = time.monotonic() + 20
        while out.count(b"4. Quit\n") < 2:  # the menu after the failed save
            left = max(0, deadline - time.monotonic())
            ready = select.select([process.stdout], [], [], left)[0]
            chunk = os.read(process.stdout.fileno(), 65536) if ready else b""
            self.assertTrue(chunk, "waited for the second menu in %r" % out)
            out += chunk
        resource.prlimit(process.pid, resource.RLIMIT_FSIZE, limit)
        rest, _ = process.communicate(b"3\nsmall\ny\n4\n", timeout=20)
        out = (out + rest).decode()

        failure = "Is 500 correct (y/n)?  Preferences not saved: cannot write " + \
            self.box.preferences_path() + " ("
        self.assertIn(failure, out)
        said = out[out.index(failure):].split("\n", 1)[0] + "\n"
        self.assertEqual(out, menu("640x640", "thumbs") + SIZE_SCREEN % "640x640" + said +
                         PAUSE + menu("640x640", "thumbs") + FOLDER_SCREEN % "thumbs" +
                         "Is small correct (y/n)?  Preferences updated.\n" + PAUSE +
                         menu("640x640", "small"))
        self.assertEqual(self.box.read_preferences(), b"640\nsmall\n")
        self.assertEqual(process.returncode, 0)


class PseudoTerminal(E2ETestCase):
    """A real pseudo-terminal that the test reads and types into."""

    def setUp(self):
        super().setUp()
        self.master, self.slave = pty.openpty()
        self.addCleanup(os.close, self.master)
        self.addCleanup(os.close, self.slave)
        self.original = termios.tcgetattr(self.slave)
        self.screen = b""

    def start(self, args):
        process = subprocess.Popen(args, cwd=self.box.work, env=self.box.env(),
                                   stdin=self.slave, stdout=self.slave, stderr=self.slave)
        self.addCleanup(process.kill)
        return process

    def wait_for(self, text, count=1, timeout=10):
        """Reads the terminal until `text` has appeared `count` times in all."""
        deadline = time.monotonic() + timeout
        while self.screen.count(text) < count:
            left = deadline - time.monotonic()
            self.assertGreater(left, 0, "waited for %r in %r" % (text, self.screen[-600:]))
            if select.select([self.master], [], [], left)[0]:
                self.screen += os.read(self.master, 65536)

    def press(self, keys):
        os.write(self.master, keys)

    def assert_raw_mode(self, timeout=10):
        """The program switches the mode right after drawing; give it that moment."""
        deadline = time.monotonic() + timeout
        while termios.tcgetattr(self.slave)[3] & (termios.ICANON | termios.ECHO | termios.ISIG):
            self.assertLess(time.monotonic(), deadline, "the terminal never went raw")
            time.sleep(0.05)

class TerminalMenu(PseudoTerminal):
    """Keys pressed one at a time, without Enter."""

    def setUp(self):
        super().setUp()
        self.process = self.start([PIXSHRINK])

    def test_keys_without_enter_including_ctrl_c_and_an_arrow(self):
        quit_line = b"4. Quit\r\n"
        self.wait_for(quit_line)
        self.assert_raw_mode()

        self.press(b"\x03")  # Ctrl+C is an ordinary key: the menu is drawn again
        self.wait_for(quit_line, 2)
        self.press(b"\x1b[A")  # an arrow is two codes, 224 and 72: two redraws
        self.wait_for(quit_line, 4)
        self.press(b"\x1b")  # a lone Esc
        self.wait_for(quit_line, 5)
        self.assertIsNone(self.process.poll())

        self.press(b"2")
        self.wait_for(b"Enter new size (e.g. 500, not 500x500): ")
        self.assertTrue(termios.tcgetattr(self.slave)[3] & termios.ECHO, "entries are echoed")
        self.press(b"640\r")
        self.wait_for(b"Is 640 correct (y/n)?  ")
        self.press(b"y")
        self.wait_for(b"Preferences updated.\r\nPress any key to continue . . . ")
        self.press(b"q")
        self.wait_for(b"2. Change output size (640x640)")
        self.assertIn(b"\x1b[H\x1b[2J", self.screen, "the screen is cleared")

        self.press(b"4")
        self.assertEqual(self.process.wait(timeout=10), 0)
        self.assertEqual(termios.tcgetattr(self.slave), self.original)
        self.assertEqual(self.box.read_preferences(), b"640\nresized\n")
        self.assertNotIn(b"640\r\n640", self.screen)


class SignalDuringAKeyWait(PseudoTerminal):
    """The menu ended by a signal under dash, a shell that repairs no terminal
    mode: the next command in the same terminal finds it as it was."""

    # The inner dash says its process number, then becomes Pixshrink.
    SCRIPT = ('ulimit -c 0; dash -c \'echo "pid $$"; exec "$0"\' "$0"; '
              'echo "status $?"; stty -a; echo "stty done"')
    FLAGS = {b"echo", b"-echo", b"icanon", b"-icanon", b"isig", b"-isig"}

    def test_the_terminal_mode_comes_back_and_the_signal_ends_the_program(self):
        waits = [  # keys pressed first, what the program then waits under
            (b"", b"4. Quit\r\n"),
            (b"1", b"Press any key to continue . . . "),
        ]
        for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGINT):
            for keys, prompt in waits:
                with self.subTest(signal=number.name, keys=keys):
                    termios.tcsetattr(self.slave, termios.TCSANOW, self.original)
                    self.screen = b""
                    shell = self.start(["dash", "-c", self.SCRIPT, PIXSHRINK])
                    self.wait_for(b"4. Quit\r\n")
                    self.press(keys)
                    self.wait_for(prompt)
                    self.assert_raw_mode()
                    os.kill(int(re.search(rb"pid (\d+)", self.screen).group(1)), number)

                    self.wait_for(b"stty done")
                    self.assertEqual(shell.wait(timeout=10), 0)
                    self.assertIn(b"status %d" % (128 + number), self.screen)
                    settings = self.screen[self.screen.rindex(b"status"):].split()
                    self.assertEqual(set(settings) & self.FLAGS, {b"echo", b"icanon", b"isig"})
                    self.assertEqual(termios.tcgetattr(self.slave), self.original)

    def test_a_signal_ignored_by_whoever_started_the_program_stays_ignored(self):
        shell = self.start(["dash", "-c", "trap '' HUP; " + self.SCRIPT, PIXSHRINK])
        self.wait_for(b"4. Quit\r\n")
        self.assert_raw_mode()
        os.kill(int(re.search(rb"pid (\d+)", self.screen).group(1)), signal.SIGHUP)
        self.press(b"x")  # still there: the menu is drawn again
        self.wait_for(b"4. Quit\r\n", 2)
        self.press(b"4")
        self.wait_for(b"stty done")
        self.assertEqual(shell.wait(timeout=10), 0)
        self.assertIn(b"status 0", self.screen)
        self.assertEqual(termios.tcgetattr(self.slave), self.original)


if __name__ == "__main__":
    unittest.main()
