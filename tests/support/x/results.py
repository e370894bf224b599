"""The suites' tally of checks: each printed as it is made, and counted for the exit status."""

import sys
import traceback

import board
from xdriver import Timeout


class Results:
    def __init__(self):
        self.passed = 0
        self.failed = 0

    def check(self, name, ok, detail=""):
        if ok:
            self.passed += 1
            print(f"ok       {name}", flush=True)
        else:
            self.failed += 1
            print(f"FAILED   {name}{': ' + detail if detail else ''}", flush=True)
        return ok

    @staticmethod
    def skip(name, why):
        print(f"skipped  {name}: {why}", flush=True)

    def run(self, name, step):
        """Runs a group of checks; one that cannot go on fails here and ends the group."""
        try:
            step()
        except Exception as error:  # noqa: BLE001: every failure is reported the same way
            self.check(name, False, f"{type(error).__name__}: {error}")
            if not isinstance(error, (Timeout, board.ReadError)):
                traceback.print_exc(file=sys.stdout)
