"""A private Xvfb for the benches: on a display number the caller chose, or on the
first free one (Xvfb names it through -displayfd)."""
import os
import subprocess
import sys
import time


def start_xvfb(number=None, size="1920x1200"):
    """Starts Xvfb with one 24-bit screen of the size; returns the process and ":N"."""
    args = ["-screen", "0", size + "x24", "-nolisten", "tcp", "-noreset"]
    if number is not None:
        proc = subprocess.Popen(["Xvfb", f":{number}", *args], stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        display = f":{number}"
        # Up once it answers.
        for _ in range(100):
            if subprocess.run(["xdpyinfo"], env={**os.environ, "DISPLAY": display},
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0:
                return proc, display
            time.sleep(0.1)
        sys.exit(f"Xvfb did not start on {display}")
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), *args], pass_fds=(w,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(w)
    with os.fdopen(r) as f:
        got = f.readline().strip()
    if not got:
        sys.exit("Xvfb did not start")
    return proc, ":" + got


def stop(processes):
    """Ends the processes one by one, last started first (the programs before their X
    servers, which they would otherwise report lost)."""
    for p in reversed([p for p in processes if p is not None]):
        p.terminate()
        try:
            p.wait(5)
        except subprocess.TimeoutExpired:
            p.kill()
            p.wait()
