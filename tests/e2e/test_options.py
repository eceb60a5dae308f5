"""The options of one run (--box, --under, --no-metadata) in the commands that
the built Pixshrink.exe runs, with stand-in tools that record their calls;
the notes file through which the tools say that copies show a place."""
import os
import shutil
import signal
import subprocess
import unittest

from harness import (PIXSHRINK, E2ETestCase, dimensions, file_call, folder_call,
                     make_image, wait_for)

NOTICE_ONE = "1 copy shows where it was taken (--no-metadata leaves that out).\n"
NOTICE = "%d copies show where they were taken (--no-metadata leaves that out).\n"


class Options(E2ETestCase):
    def setUp(self):
        super().setUp()
        self.box.install_noting_recorders()
        self.box.write_preferences(b"640\nthumbs\n")
        os.makedirs(self.box.path("pics"))

    def pixshrink(self, *args, gps=None):
        env = self.box.env()
        if gps is not None:
            env["PIXSHRINK_TEST_GPS"] = str(gps)
        return subprocess.run([PIXSHRINK] + list(args), cwd=self.box.work, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=60)

    def forget_calls(self):
        if os.path.exists(self.box.log):
            os.remove(self.box.log)

    def test_options_follow_the_box_in_each_command_for_this_run_only(self):
        cases = [  # arguments, box, copy's name, what follows the box
            (["photo.png", "pics"], "640x640", "photo_640.jpg", []),
            (["--box", "1920", "photo.png", "pics"], "1920x1920", "photo_1920.jpg", []),
            (["photo.png", "--box=0800", "pics"], "800x800", "photo_800.jpg", []),
            (["--under", "300KB", "--no-metadata", "photo.png", "pics"], "640x640",
             "photo_640.jpg", ["-define", "jpeg:extent=300000", "-strip"]),
            (["photo.png", "pics", "--no-metadata", "--under=1MiB", "--box", "1920"],
             "1920x1920", "photo_1920.jpg", ["-define", "jpeg:extent=1048576", "-strip"]),
            (["--under", "1.5mb", "--", "photo.png", "pics"], "640x640", "photo_640.jpg",
             ["-define", "jpeg:extent=1500000"]),
            (["--no-metadata", "photo.png", "pics"], "640x640", "photo_640.jpg", ["-strip"]),
        ]
        for args, box, copy, added in cases:
            with self.subTest(args=args):
                self.forget_calls()
                shutil.rmtree(self.box.path("pics", "thumbs"), ignore_errors=True)
                result = self.pixshrink(*args)
                self.assertEqual((result.returncode, result.stderr), (0, b""))
                self.assertEqual(result.stdout.decode(), "converting: photo.png\nconverting: pics\n")
                file_args, folder_args = [c["args"] for c in self.box.calls()]
                expected_file = file_call("photo.png", copy, box)
                self.assertEqual(file_args, expected_file[:5] + added + expected_file[5:])
                expected_folder = folder_call(box, "thumbs")
                self.assertEqual(folder_args, expected_folder[:4] + added + expected_folder[4:])
                self.assertEqual(self.box.read_preferences(), b"640\nthumbs\n")

    def test_the_example_in_the_help_makes_copies_for_an_upload_form_in_one_command(self):
        help_text = self.pixshrink("--help").stdout.decode()
        lines = help_text.splitlines()
        asked = [i for i, line in enumerate(lines) if "up to 1 MB, without the place" in line]
        self.assertEqual(len(asked), 1, help_text)
        words = lines[asked[0] + 1].split()
        self.assertEqual(words[0], "Pixshrink.exe")
        os.makedirs(self.box.path("Holiday"))
        result = self.pixshrink(*words[1:])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual([c["args"] for c in self.box.calls()], [
            ["-format", "jpg", "-resize", "1920x1920", "-define", "jpeg:extent=1000000", "-strip",
             "-path", "thumbs", "*.*"]])

    def test_a_bad_command_line_gets_one_line_status_2_and_nothing_made(self):
        cases = [  # arguments, the line
            (["--under", "0", "photo.png", "pics"],
             "--under 0: the size must be at least 1 byte"),
            (["pics", "--under", "12XB"], "--under 12XB: the size is a number with KB, MB, KiB "
             "or MiB, or a number of bytes, such as 300KB or 1.5MB"),
            (["--box", "0", "pics"], "--box 0: the box is a whole number from 1 to 65535 (pixels)"),
            (["pics", "--box"],
             "--box needs a value: a whole number from 1 to 65535, such as --box 1920"),
            (["--shrink", "pics"], "unknown option --shrink (see Pixshrink.exe --help; for a file "
             "of that name, write ./--shrink)"),
            (["pics", "-photo.png"], "unknown option -photo.png (see Pixshrink.exe --help; for a "
             "file of that name, write ./-photo.png)"),
            (["--help", "pics"],
             "--help stands alone, without files or options (for a file of that name, write "
             "./--help)"),
            (["--no-metadata"], "no file or folder to resize: name them after the options, such "
             "as Pixshrink.exe --box 1920 Holiday/"),
            (["--box", "1920", "--"], "no file or folder to resize: name them after the "
             "options, such as Pixshrink.exe --box 1920 Holiday/"),
        ]
        for args, line in cases:
            with self.subTest(args=args):
                result = self.pixshrink(*args)
                self.assertEqual((result.returncode, result.stdout, result.stderr.decode()),
                                 (2, b"", "Pixshrink.exe: " + line + "\n"))
                self.assertEqual(self.box.calls(), [])
                self.assertEqual(os.listdir(self.box.path("pics")), [])  # no subfolder made
        self.assertEqual(self.box.read_preferences(), b"640\nthumbs\n")

    def test_names_that_look_like_options_are_files_as_paths_or_after_the_end_mark(self):
        absolute = self.box.path("--box")
        cases = [  # arguments, the item that convert.exe is given, its copy
            (["./--box"], "./--box", "./--box_640.jpg"),
            (["--", "--box"], "./--box", "./--box_640.jpg"),
            (["--no-metadata", "--", "-x.jpg"], "./-x.jpg", "./-x_640.jpg"),
            ([absolute], absolute, absolute + "_640.jpg"),
        ]
        for args, item, copy in cases:
            with self.subTest(args=args):
                self.forget_calls()
                result = self.pixshrink(*args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stdout.decode(), "converting: %s\n" % args[-1])
                self.assertEqual(self.box.calls()[0]["args"][:1] + self.box.calls()[0]["args"][-1:],
                                 [item, copy])

    def test_copies_that_show_a_place_are_counted_once_at_the_end(self):
        cases = [  # arguments, what each tool run notes, the run's last line
            (["photo.png", "pics"], 1, NOTICE % 2),
            (["photo.png"], 1, NOTICE_ONE),
            (["pics", "photo.png", "pics"], 12, NOTICE % 36),
            (["photo.png", "pics"], 0, ""),
            (["photo.png", "pics"], None, ""),
            (["--box", "1920", "--under", "1MB", "photo.png", "pics"], 1, NOTICE % 2),
        ]
        for args, gps, notice in cases:
            with self.subTest(args=args, gps=gps):
                self.forget_calls()
                result = self.pixshrink(*args, gps=gps)
                self.assertEqual(result.returncode, 0, result.stderr)
                out = result.stdout.decode()
                lines = out.splitlines(keepends=True)
                self.assertEqual(lines[-1] if notice else "", notice, out)
                self.assertEqual(out.count("--no-metadata"), 1 if notice else 0)
                # A file of the run's own, made empty for it, open to this user alone.
                for call in self.box.calls():
                    self.assertEqual(call["notes"]["mode"], 0o600, call)
                    self.assertTrue(call["notes"]["absolute"] and call["notes"]["regular"], call)
                self.assertEqual(self.box.calls()[0]["notes"]["size"], 0)
                self.assertEqual(os.listdir(self.box.temporary), [])

    def test_without_metadata_no_notes_are_taken_not_even_in_a_file_from_outside(self):
        outside = self.box.make_file("outside.txt", data=b"kept\n")
        env = dict(self.box.env(), PIXSHRINK_NOTES=outside, PIXSHRINK_TEST_GPS="5")
        result = subprocess.run([PIXSHRINK, "--no-metadata", "photo.png", "pics"],
                                cwd=self.box.work, env=env, capture_output=True, timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn(b"taken", result.stdout)
        self.assertEqual([c["notes"] for c in self.box.calls()], [None, None])
        with open(outside, "rb") as f:
            self.assertEqual(f.read(), b"kept\n")
        self.assertEqual(os.listdir(self.box.temporary), [])

    def test_a_stop_takes_the_notes_file_away(self):
        hold = os.path.join(self.box.root, "tool-started")
        env = dict(self.box.env(), PIXSHRINK_TEST_HOLD=hold, PIXSHRINK_TEST_GPS="1")
        run = subprocess.Popen([PIXSHRINK, "photo.png", "pics"], cwd=self.box.work, env=env,
                               stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE)
        self.addCleanup(lambda: run.poll() is not None or run.kill())
        wait_for(lambda: os.path.exists(hold), "the tool to start")
        self.assertEqual(len(os.listdir(self.box.temporary)), 1)  # the notes, while it runs
        run.send_signal(signal.SIGINT)
        out, _ = run.communicate(timeout=60)
        self.assertEqual(run.returncode, -signal.SIGINT)
        self.assertNotIn(b"taken", out)
        self.assertEqual(os.listdir(self.box.temporary), [])



class BoxWithTheAdapter(E2ETestCase):
    def test_the_box_of_one_run_with_imagemagick_leaves_the_settings_as_they_were(self):
        self.box.install_adapter()
        self.box.write_preferences(b"640\nthumbs\n")
        before = os.stat(self.box.preferences_path())
        make_image(self.box.path("photo.png"), "400x200")
        make_image(self.box.path("album", "wide.png"), "200x400")
        result = self.box.pixshrink("--box", "300", "photo.png", "album")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(dimensions(self.box.path("photo_300.jpg")), "JPEG 300x150")
        self.assertEqual(dimensions(self.box.path("album", "thumbs", "wide.jpg")), "JPEG 150x300")
        self.assertFalse(os.path.exists(self.box.path("photo_640.jpg")))
        self.assertEqual(self.box.read_preferences(), b"640\nthumbs\n")
        after = os.stat(self.box.preferences_path())
        self.assertEqual((after.st_ino, after.st_mtime_ns), (before.st_ino, before.st_mtime_ns))
        self.assertIn(b"photo_300.jpg: 300x150, ", result.stdout)


if __name__ == "__main__":
    unittest.main()
