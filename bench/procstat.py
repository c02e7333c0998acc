"""What a program and its X server cost over an interval, read from /proc: CPU,
context switches, peak resident memory, threads. Shared by the desktop benches."""
import os
import time


def cpu_ns(pid):
    """The process's CPU clock: utime + stime of all its threads, living and ended, in ns."""
    return time.clock_gettime_ns(((~pid) << 3) | 2)


def stat_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def status(pid):
    out = {}
    for line in open(f"/proc/{pid}/status"):
        key, _, value = line.partition(":")
        out[key] = value.split()
    return out


def switches(pid):
    vol = invol = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            s = status(f"{pid}/task/{task}")
        except OSError:
            continue  # ended meanwhile
        vol += int(s["voluntary_ctxt_switches"][0])
        invol += int(s["nonvoluntary_ctxt_switches"][0])
    return vol, invol


def snapshot(pid):
    return {"ns": cpu_ns(pid), "ticks": stat_ticks(pid), "cs": switches(pid)}


class Pair:
    """A program and the X server it draws on."""

    def __init__(self, name, proc, xvfb):
        self.name, self.proc, self.xvfb = name, proc, xvfb

    def begin(self):
        self.a = (snapshot(self.proc.pid), snapshot(self.xvfb.pid), time.monotonic_ns())

    def end(self):
        b = (snapshot(self.proc.pid), snapshot(self.xvfb.pid), time.monotonic_ns())
        a = self.a
        secs = (b[2] - a[2]) / 1e9
        hz = os.sysconf("SC_CLK_TCK")
        cpu = sum(b[i]["ns"] - a[i]["ns"] for i in (0, 1)) / 1e9
        ticks = sum(b[i]["ticks"] - a[i]["ticks"] for i in (0, 1)) / hz
        s = status(self.proc.pid)
        return {
            "CPU % (prog + X)": 100 * cpu / secs,
            "  of it X server %": 100 * (b[1]["ns"] - a[1]["ns"]) / 1e9 / secs,
            "CPU % (stat ticks)": 100 * ticks / secs,
            "voluntary cs/s": (b[0]["cs"][0] - a[0]["cs"][0]) / secs,
            "involuntary cs/s": (b[0]["cs"][1] - a[0]["cs"][1]) / secs,
            "peak RSS MB": int(s["VmHWM"][0]) / 1024,
            "RSS MB": int(s["VmRSS"][0]) / 1024,
            "threads": int(s["Threads"][0]),
        }
