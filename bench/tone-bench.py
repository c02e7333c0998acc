#!/usr/bin/env python3
"""Tones through a real sound server: a private PulseAudio with a null sink, recorded
from its monitor while the window host's probe plays a tick tone, tick tones a few
ticks apart and the hourly chime's sweep of 34 tones. For each tone: how long after
the program's request it sounds at the sink, and how long it lasts there against the
length the program asked for. Exits 1 when a target is missed.

The recording is put on the monotonic clock by the arrival of its chunks: a sample
cannot have sounded later than the chunk that brought it arrived, so the earliest
arrival, less the samples before it, bounds when each sample sounded (taken over the
20 s around each run). Delays are thus upper bounds, by the few milliseconds the
monitor takes.

Inside the sweep the tones follow each other without a gap; each onset is found
from the zero crossings on both sides of it (the wave keeps its phase).

The delay of the first tone after the device opens is reported apart from the
tones inside a chime, with the spread inside each chime: the goal is the same delay,
within 1 ms, for all of them. How long the device took to open is read from where
the program placed its first tone (the latency less the open), and the openings
more than 1 ms off the median are named.

With --load N the same is measured again with N busy loops running beside the
program; for each, the median, worst and spread of the delays, and the underruns
heard: dropouts (a tone in pieces) and clicks (half waves cut short or drawn out
inside the sweep), those the program noticed itself (the "underruns" lines of
its HORAVANT_TRACE), and apart from both the server's underruns of the program's
stream (its queue ran dry: from the server's log). A break heard where the server
ran dry and the program's fills were on time is the server's, and is named so; so
is an opening whose whole stream is late though the device opened within the
latency. The recording is checked against the clock for samples the recorder
lost. Run it under taskset to measure on fewer processors.

The server is started as a desktop starts its own: asking for real-time and high
priority, with the limits raised as far as allowed (as root, that is granted);
--plain-server starts it without, --server-all-realtime puts its main thread in real
time too (more than a desktop does: to see what is left on the program's side). The
first line says what it got.

Usage: bench/tone-bench.py [--build build] [--runs 10] [--load N] [--plain-server]
Needs: pulseaudio and pulseaudio-utils (pulseaudio, pactl, parec).
"""
import argparse
import os
import re
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import threading
import time

RATE = 48000
PIT = 1193180


def raise_limits():
    """In the server's child: the real-time and nice limits raised as far as allowed
    (as a desktop's RealtimeKit would grant), so that --realtime and --high-priority
    can take effect."""
    for limit, want in ((resource.RLIMIT_RTPRIO, 9), (resource.RLIMIT_NICE, 31)):
        soft, hard = resource.getrlimit(limit)
        top = want if os.geteuid() == 0 else min(want, hard if hard != resource.RLIM_INFINITY else want)
        try:
            resource.setrlimit(limit, (max(soft, top), max(hard, top)))
        except (ValueError, OSError):
            pass


def scheduling(pid):
    """How the process's threads are scheduled: policy and priority, or nice, each with its count."""
    names = {os.SCHED_OTHER: "normal", os.SCHED_FIFO: "FIFO", os.SCHED_RR: "RR", os.SCHED_BATCH: "batch",
             os.SCHED_IDLE: "idle"}
    seen = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        nice, rt, policy = int(fields[16]), int(fields[37]), int(fields[38])
        what = f"{names.get(policy, policy)} {rt}" if rt else f"nice {nice}"
        seen[what] = seen.get(what, 0) + 1
    return ", ".join(f"{what} ({n} threads)" if n > 1 else what for what, n in sorted(seen.items()))


class Pulse:
    """A private PulseAudio server with one null sink, gone again on stop(). Started as
    a desktop starts it (real-time and high priority, where the limits allow) unless
    plain is asked for."""

    def __init__(self, tmp, plain=False):
        self.tmp = tmp
        self.socket = os.path.join(tmp, "native")
        self.log = os.path.join(tmp, "server.log")
        self.env = {**os.environ, "HOME": tmp, "XDG_RUNTIME_DIR": tmp, "PULSE_RUNTIME_PATH": tmp,
                    "PULSE_SERVER": "unix:" + self.socket}
        priority = ["--high-priority=no", "--realtime=no"] if plain else ["--high-priority=yes", "--realtime=yes"]
        # Its log, at the level that names each end of an underrun of a stream, on a
        # clock from its start.
        self.started_ns = time.monotonic_ns()
        self.proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--disable-shm=yes", f"--log-target=file:{self.log}", "--log-level=debug", "--log-time=1", *priority,
             "-L", f"module-native-protocol-unix socket={self.socket} auth-anonymous=1",
             "-L", f"module-null-sink sink_name=hv rate={RATE} channels=1"],
            env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            preexec_fn=None if plain else raise_limits)
        for _ in range(100):
            if subprocess.run(["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL).returncode == 0:
                return
            time.sleep(0.1)
        self.stop()
        sys.exit("pulseaudio did not start")

    def stop(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()

    def streams(self, windows):
        """From the server's log, for each (t0, t1) window: its underruns of the
        program's streams, and when the first stream began to play (None without one).
        Each underrun shows as an end of underrun: the queue ran empty, and its data
        came after, while the sink played silence in its place, so each is heard,
        whatever the program did. A new stream has them while its first data arrives,
        the first of them its start; those within 30 ms of it, the server's buffer,
        are not counted. The log's clock counts whole milliseconds from the server's start."""
        out = [[0, None] for _ in windows]
        stream = None  # [created, began, ends of underrun after its start]
        streams = []
        with open(self.log, errors="replace") as f:
            for line in f:
                m = re.match(r"\(\s*([\d.]+)\|", line)
                if not m:
                    continue
                at = self.started_ns + float(m.group(1)) * 1e9
                if "Created input" in line:
                    stream = [at, None, 0]
                    streams.append(stream)
                elif "end of underrun" in line and stream is not None:
                    if stream[1] is None:
                        stream[1] = at
                    elif at - stream[1] > 30e6:
                        stream[2] += 1
                elif "Freeing input" in line:
                    stream = None
        for created, began, ends in streams:
            for i, (t0, t1) in enumerate(windows):
                if t0 - 100e6 <= created <= t1 + 100e6:
                    out[i][0] += ends
                    if out[i][1] is None:
                        out[i][1] = began
                    break
        return out


class Recorder(threading.Thread):
    """Records the sink's monitor, noting when each chunk arrived."""

    def __init__(self, pulse):
        super().__init__(daemon=True)
        self.proc = subprocess.Popen(
            ["parec", "-d", "hv.monitor", "--raw", "--format=s16le", f"--rate={RATE}", "--channels=1",
             "--latency-msec=5"], env=pulse.env, stdout=subprocess.PIPE)
        self.data = bytearray()
        self.arrivals = []  # (monotonic ns, samples received so far)

    def run(self):
        fd = self.proc.stdout.fileno()
        while True:
            chunk = os.read(fd, 960)
            if not chunk:
                return
            now = time.monotonic_ns()
            self.data += chunk
            self.arrivals.append((now, len(self.data) // 2))

    def stop(self):
        self.proc.terminate()
        self.join(5)

    def lost_ms(self):
        """How far the recording fell behind the monotonic clock from its first second
        to its end: the sink's samples keep pace with it, so what is missing there was
        lost on the way to the recorder. Its chunks come late by a few milliseconds,
        the earliest of each stretch of a second is taken."""
        def zero(i):
            t, n = self.arrivals[i]
            return min(t - n * 1e9 / RATE for t, n in self.arrivals[i:i + 200])
        start = next(i for i, (_, n) in enumerate(self.arrivals) if n >= 2 * RATE)
        return (zero(len(self.arrivals) - 200) - zero(start)) / 1e6

    def samples(self):
        return memoryview(bytes(self.data[:len(self.data) // 2 * 2])).cast("h")

    def clock(self, t0, t1):
        """ns of sample 0 for the chunks that arrived between t0 and t1, widened by 10 s on
        each side: the sink's samples keep pace with the monotonic clock, and under load
        the chunks of a single run can all come late."""
        return min(t - n * 1e9 / RATE for t, n in self.arrivals if t0 - 10e9 <= t <= t1 + 10e9)


def play(probe, program, pulse):
    """The tones the program played, and the underruns it noticed (its trace's count)."""
    trace = os.path.join(pulse.tmp, "trace")
    if os.path.exists(trace):
        os.unlink(trace)
    env = {**pulse.env, "SDL_AUDIODRIVER": "pulseaudio", "SDL_VIDEODRIVER": "dummy", "HORAVANT_TRACE": trace}
    out = subprocess.run([probe, program], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, check=True).stdout
    noticed = 0
    asked = []  # when the program switched each tone on
    with open(trace) as f:
        for line in f:
            w = line.split()
            if w and w[0] == "underruns":
                noticed = int(w[2])
            if w and w[0] == "tone-on":
                asked.append(int(w[1]))
    tones = []
    for line in out.splitlines():
        w = line.split()
        if w and w[0] == "tone":
            tones.append({"hz": float(w[3]), "on_ns": int(w[4]), "off_ns": int(w[5]), "on_frame": float(w[1])})
    # A device that opened after the latency begins its stream again with the tone then
    # on, which the speaker records as switched on then: its delay counts from the
    # program's own switch, and the tones before it went unheard.
    for t in tones:
        t["asked_ns"] = t["on_ns"]
    if tones:
        before = [ns for ns in asked if ns <= tones[0]["on_ns"]]
        if before:
            tones[0]["asked_ns"] = before[-1]
        tones[0]["unheard"] = max(0, len(before) - 1)
    return tones, noticed


def stretches(s, a, b):
    """[first, last] sample of each stretch of sound within [a, b)."""
    out, start, last = [], None, None
    for i in range(max(a, 0), min(b, len(s))):
        if s[i] != 0:
            if start is None or i - last > 48:
                if start is not None:
                    out.append((start, last))
                start = i
            last = i
    if start is not None:
        out.append((start, last))
    return out


def crossings(s, first, last):
    """Zero crossings (sub-sample, by linear interpolation) between first and last."""
    out = []
    for i in range(first + 1, last + 1):
        if (s[i] >= 0) != (s[i - 1] >= 0):
            out.append(i - 1 + s[i - 1] / (s[i - 1] - s[i]))
    return out


def changes(s, first, last, pitches, predicted):
    """Sample positions where each pitch after the first takes over. Around each
    predicted change, the crossings of the old pitch and those of the new one each
    lie on a line of known slope (the half period); the wave keeps its phase, so the
    change is where the two lines give the same phase."""
    xs = crossings(s, first, last)
    found = []
    for new in range(1, len(pitches)):
        h_old, h_new = RATE / (2 * pitches[new - 1]), RATE / (2 * pitches[new])
        k = next((j for j, x in enumerate(xs) if x >= predicted[new]), None)
        if k is None or k < 16 or k + 16 > len(xs):
            return None
        old = range(k - 15, k - 5)
        nxt = range(k + 5, k + 15)
        a = statistics.fmean(xs[j] - j * h_old for j in old)
        b = statistics.fmean(xs[j] - j * h_new for j in nxt)
        if max(abs(xs[j] - a - j * h_old) for j in old) > 1 or max(abs(xs[j] - b - j * h_new) for j in nxt) > 1:
            return None  # not a clean change of pitch here
        found.append((a * h_new - b * h_old) / (h_new - h_old))
    return found


# The program's latency from switch to sound (SdlSpeaker::latency_ns): its first tone
# is placed that long after the request, less the time the device took to open; a
# device later than that starts its stream with the first tone at the latency.
LATENCY_MS = 42


def open_ms(tone):
    if tone["on_frame"] * 1e3 / RATE < LATENCY_MS - 1e-6:
        return LATENCY_MS - tone["on_frame"] * 1e3 / RATE
    # Later: the stream began again at the first fill, with the tone then on.
    return max(LATENCY_MS, (tone["on_ns"] - tone.get("asked_ns", tone["on_ns"])) / 1e6)


def began_ms(tone, began):
    """When the server began to play the stream, after the program's first fill (its
    frame 0): from the server's log, to the millisecond and with the log's start as an
    unknown offset; None where the device opened after the latency."""
    if began is None or open_ms(tone) >= LATENCY_MS:
        return None
    first_fill = tone["on_ns"] + LATENCY_MS * 1e6 - tone["on_frame"] * 1e9 / RATE
    return (began - first_fill) / 1e6


def pit_hz(f):
    return PIT / (PIT // f)


class Load:
    """N busy loops beside the program, as a machine busy with builds has them."""

    def __init__(self, n):
        self.procs = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(n)]

    def stop(self):
        for p in self.procs:
            p.kill()
        for p in self.procs:
            p.wait()


def half_waves_off(s, first, last, pitches):
    """Half waves inside the sweep cut short or drawn out beyond those of its pitches:
    a click or a break where the stream ran dry."""
    shortest = min(RATE / (2 * f) for f in pitches)
    longest = max(RATE / (2 * f) for f in pitches)
    xs = crossings(s, first, last)
    return sum(1 for a, b in zip(xs, xs[1:]) if b - a < shortest - 2 or b - a > longest + 2)


def all_real_time(pid):
    """Every thread of the process in real time (the main thread too, which a desktop's
    server keeps at high priority only): to see what remains on the program's side."""
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            os.sched_setscheduler(int(tid), os.SCHED_RR, os.sched_param(5))
        except OSError as e:
            sys.exit(f"--server-all-realtime: {e}")


def record(probe, runs, load, plain, everything_rt=False):
    """Plays the programs `runs` times with `load` busy loops; the recording, what was
    played (with the server's underruns of each run and when its stream began), and how the server was
    scheduled while it played."""
    tmp = tempfile.mkdtemp(prefix="hv-tones-")
    pulse = Pulse(tmp, plain)
    rec = Recorder(pulse)
    rec.start()
    played = []
    busy = None
    try:
        # The monitor's first second comes in a burst; the clock is taken after it.
        while len(rec.arrivals) < 200 or rec.arrivals[-1][1] < 2 * RATE:
            time.sleep(0.1)
        if everything_rt:
            all_real_time(pulse.proc.pid)
        server = scheduling(pulse.proc.pid)
        busy = Load(load)
        for _ in range(runs):
            for program in ("tone", "tones", "sweep"):
                t0 = time.monotonic_ns()
                tones, noticed = play(probe, program, pulse)
                t1 = time.monotonic_ns()
                played.append((program, tones, t0, t1, noticed))
                time.sleep(0.3)
        time.sleep(0.3)
    finally:
        if busy:
            busy.stop()
        rec.stop()
        pulse.stop()
        by_server = pulse.streams([(t0, t1) for _, _, t0, t1, _ in played])
        shutil.rmtree(tmp, ignore_errors=True)
    return rec, [run + tuple(n) for run, n in zip(played, by_server)], server


def judge(rec, played, title):
    """Prints the measures of one recording; returns the names of the targets missed."""
    s = rec.samples()
    failed = []
    # The first tone of each run comes as the device opens; the tones after it find it open.
    opening, open_already, in_sweep, length_err, sweep_len_err = [], [], [], [], []
    chime_spreads = []  # per chime: (spread of tones 2-34, spread of all 34, its first tone)
    opened = []  # (delay of the first tone, which run, how long the device took to open)
    dropouts = clicks = unheard = 0
    heard = []  # (noticed by the program, underruns in the server) of each run heard broken
    for run, (program, tones, t0, t1, noticed, by_server, began) in enumerate(played):
        zero = rec.clock(t0, t1 + 300_000_000)
        at = lambda n: zero + n * 1e9 / RATE
        index = lambda ns: int((ns - zero) * RATE / 1e9)
        found = stretches(s, index(t0), index(t1) + RATE // 10)
        if program != "sweep":
            if len(found) != len(tones):
                print(f"{program}: {len(found)} stretches of sound for {len(tones)} tones: a dropout "
                      f"({noticed} noticed by the program, {by_server} underruns in the server)")
                dropouts += 1
                heard.append((noticed, by_server))
                continue
            for i, ((a, b), t) in enumerate(zip(found, tones)):
                (opening if i == 0 else open_already).append((at(a) - t["asked_ns"]) / 1e6)
                if i == 0:
                    opened.append((opening[-1], f"{program} {run // 3 + 1}", open_ms(t), noticed, began_ms(t, began)))
                    unheard += t.get("unheard", 0)
                length_err.append(abs((b - a + 1) / RATE * 1e3 - (t["off_ns"] - t["on_ns"]) / 1e6))
            continue
        if len(found) != 1:
            gaps = ", ".join(f"{(c - b) / RATE * 1e3:.1f} ms" for (_, b), (c, _) in zip(found, found[1:]))
            print(f"sweep: {len(found)} stretches of sound, gaps of {gaps}: a dropout ({noticed} noticed by the program, "
                  f"{by_server} underruns in the server)")
            dropouts += 1
            heard.append((noticed, by_server))
            continue
        a, b = found[0]
        pitches = [t["hz"] for t in tones]
        off = half_waves_off(s, a + 2, b - 2, pitches)
        if off:
            print(f"sweep: {off} half waves cut short or drawn out: a click ({noticed} noticed by the program, "
                  f"{by_server} underruns in the server)")
            clicks += 1
            heard.append((noticed, by_server))
        predicted = [a + (t["on_ns"] - tones[0]["on_ns"]) * RATE / 1e9 for t in tones]
        onsets = [a] + (changes(s, a, b, pitches, predicted) or [])
        if len(onsets) != len(tones):
            print(f"sweep: {len(onsets)} onsets found for {len(tones)} tones: a break inside it ({noticed} noticed by "
                  f"the program, {by_server} underruns in the server)")
            clicks += 1
            heard.append((noticed, by_server))
            continue
        ends = onsets[1:] + [b + 1]
        first = (at(a) - tones[0]["asked_ns"]) / 1e6
        opening.append(first)
        opened.append((first, f"chime {run // 3 + 1}", open_ms(tones[0]), noticed, began_ms(tones[0], began)))
        unheard += tones[0].get("unheard", 0)
        inside = [(at(onsets[i]) - t["on_ns"]) / 1e6 for i, t in enumerate(tones) if i > 0]
        in_sweep += inside
        chime_spreads.append((max(inside) - min(inside), max(inside + [first]) - min(inside + [first])))
        for i, t in enumerate(tones):
            asked = ((tones[i + 1]["on_ns"] if i + 1 < len(tones) else t["off_ns"]) - t["on_ns"]) / 1e6
            sweep_len_err.append(abs((ends[i] - onsets[i]) / RATE * 1e3 - asked))
        # Each tone at its pitch, checked on the recording.
        for i, t in enumerate(tones):
            if abs(t["hz"] - pit_hz(round(t["hz"]))) > 0.01:
                sys.exit(f"sweep: tone {i} asked at {t['hz']} Hz")

    def line(name, values, limit=None, spread_limit=None):
        if not values:
            print(f"{name:50} nothing measured")
            failed.append(name)
            return
        med, worst, spread = statistics.median(values), max(values), max(values) - min(values)
        verdict = []
        if limit is not None:
            verdict.append(f"worst <= {limit} ms {'ok' if worst <= limit else 'MISSED'}")
            if worst > limit:
                failed.append(name)
        if spread_limit is not None:
            verdict.append(f"spread <= {spread_limit} ms {'ok' if spread <= spread_limit else 'MISSED'}")
            if spread > spread_limit:
                failed.append(name + ", spread")
        print(f"{name:50} median {med:6.2f}  worst {worst:6.2f}  spread {spread:6.2f} ms  ({len(values)})  "
              + "; ".join(verdict))

    print(title)
    line("request to sound, first tone after the device opens", opening, 40, 1)
    line("request to sound, tones a few ticks apart", open_already, 40)
    line("request to sound, tones 2-34 inside a chime", in_sweep, 40)
    if chime_spreads:
        inside = [a for a, _ in chime_spreads]
        whole = [b for _, b in chime_spreads]
        print(f"{'spread inside one chime, tones 2-34':50} median {statistics.median(inside):6.2f}  "
              f"worst {max(inside):6.2f} ms  ({len(inside)} chimes)")
        ok = max(whole) <= 1
        print(f"{'spread inside one chime, all 34 with the first':50} median {statistics.median(whole):6.2f}  "
              f"worst {max(whole):6.2f} ms  ({len(whole)} chimes)  <= 1 ms {'ok' if ok else 'MISSED'}")
        if not ok:
            failed.append("spread inside a chime")
    if opening:
        med = statistics.median(opening)
        began = [b for *_, b in opened if b is not None]
        began_med = statistics.median(began) if began else None

        def why(o, noticed, b):
            # Opened within the latency, the program placed its stream at the first fill;
            # with its fills on time, a whole stream late began late in the server.
            if o >= LATENCY_MS:
                return f"opened in {o:.1f}, after the latency: the stream began again with the tone then on"
            server = "" if b is None else f", the server began it {b - began_med:+.0f} ms off its median"
            if noticed:
                return f"opened in {o:.1f}; {noticed} underruns the program noticed{server}"
            return f"opened in {o:.1f}; the program's fills on time{server}"
        apart = [f"{name} {d - med:+.1f} ({why(o, n, b)})" for d, name, o, n, b in opened if abs(d - med) > 1]
        if apart:
            print(f"{'opens more than 1 ms off the median (ms)':50} {', '.join(apart)}")
        if began:
            print(f"{'the server began the stream, after the first fill':50} spread {max(began) - min(began):6.0f} ms "
                  f"(its log's whole milliseconds; {len(began)} openings)")
        took = [o for _, _, o, _, _ in opened if o < LATENCY_MS]
        late = len(opened) - len(took)
        if took:
            print(f"{'device opened, request to first fill':50} median {statistics.median(took):6.2f}  worst "
                  f"{max(took):6.2f} ms; {late} of {len(opened)} later than the latency (the stream started again; "
                  f"{unheard} tones went by unheard before it)")
    if opening and in_sweep:
        print(f"{'first tone against the tones inside, medians':50} {statistics.median(opening) - statistics.median(in_sweep):+6.2f} ms")
    line("isolated tone length against the request", length_err, 1)
    line("sweep tone length against the request", sweep_len_err, 1)
    delays = opening + open_already + in_sweep
    if delays:
        line("request to sound, every tone", delays)
    sweeps = sum(1 for program, *_ in played if program == "sweep")
    print(f"{'underruns heard (dropouts, clicks)':50} {dropouts} dropouts, {clicks} chimes with clicks or breaks, "
          f"of {sweeps} chimes")
    if heard:
        server = sum(1 for n, b in heard if b and not n)
        print(f"{'of them, the server ran dry with the fills on time':50} {server} of {len(heard)} (the server's side, "
              "not the program's)")
    for name, counts in (("underruns the program noticed (its trace)", [run[4] for run in played]),
                         ("underruns of its stream in the server (its log)", [run[5] for run in played])):
        print(f"{name:50} {sum(counts)} in {sum(1 for n in counts if n)} of {len(counts)} runs")
    print(f"{'the recording against the clock':50} {rec.lost_ms():.2f} ms short (samples the recorder lost)")
    if dropouts or clicks:
        failed.append("underruns")
    return failed


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=10, help="runs of each program (one chime a run)")
    ap.add_argument("--load", type=int, default=0, metavar="N",
                    help="also measure with N busy loops running beside the program")
    ap.add_argument("--plain-server", action="store_true",
                    help="start the sound server without real-time or high priority")
    ap.add_argument("--server-all-realtime", action="store_true",
                    help="every thread of the server in real time, to see what remains on the program's side")
    opt = ap.parse_args()
    for tool in ("pulseaudio", "pactl", "parec"):
        if not shutil.which(tool):
            sys.exit(f"{tool} is missing: apt-get install pulseaudio pulseaudio-utils")
    probe = os.path.join(opt.build, "tests", "hv_sdl_probe")
    cpus = len(os.sched_getaffinity(0))
    failed = []
    for load in ([0, opt.load] if opt.load > 0 else [0]):
        rec, played, server = record(probe, opt.runs, load, opt.plain_server, opt.server_all_realtime)
        how = ("plain" if opt.plain_server else "asked for real-time and high priority") + (
            ", then every thread made real-time" if opt.server_all_realtime else "")
        print(f"PulseAudio null sink, recorded from its monitor; {opt.runs} runs, {load} busy loops on {cpus} "
              f"processors; the server {how} ({'as root' if os.geteuid() == 0 else 'not root'}): {server}")
        failed += judge(rec, played, "")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
