"""Runs one unittest module as ctest's test, verbosely. Its exit status is
77 when every test of the module was skipped (ctest shows it as skipped,
with the reason above), 1 when any failed, else 0."""
import sys
import unittest

SKIPPED = 77


def main(module_name):
    suite = unittest.defaultTestLoader.loadTestsFromName(module_name)
    result = unittest.TextTestRunner(verbosity=2).run(suite)
    if not result.wasSuccessful():
        return 1
    # A class or module that skips as a whole counts as one skip and runs none.
    if result.skipped and result.testsRun <= len(result.skipped):
        reasons = sorted({reason for _, reason in result.skipped})
        print("All of " + module_name + " skipped: " + "; ".join(reasons))
        return SKIPPED
    return 0


if __name__ == "__main__":
    sys.path.insert(0, ".")
    sys.exit(main(sys.argv[1]))
