"""Starts Debian's Orca as /usr/bin/orca does, with two differences of the launcher's own:
its debug file is written line by line, so that what it says can be read while it runs, and it
looks for other Orcas in this session only (the session bus is private to the test)."""
import builtins
import sys

debug_file = next(a.split("=", 1)[1] for a in sys.argv if a.startswith("--debug-file="))
real_open = builtins.open


def line_buffered(file, mode="r", *args, **kwargs):
    if file == debug_file and "w" in mode:
        kwargs["buffering"] = 1
    return real_open(file, mode, *args, **kwargs)


builtins.open = line_buffered
launcher = {"__name__": "orca_launcher", "__file__": "/usr/bin/orca"}
with real_open("/usr/bin/orca", encoding="utf-8") as source:
    exec(compile(source.read(), "/usr/bin/orca", "exec"), launcher)  # noqa: S102
launcher["otherOrcas"] = lambda: []
sys.argv[0] = "/usr/bin/orca"
sys.exit(launcher["main"]())
