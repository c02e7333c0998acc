#!/usr/bin/env python3
"""The conformance table (behaviours.txt) as a plan that a host's test works through:
horavant-sim plays the table's steps and gives the pictures and the tone each check
expects; the plan lists the inputs and the checks, one a line.

    conformance.py --sim build/horavant-sim --out DIR    # writes DIR/plan.txt

Plan lines: "row NAME", "key NAME", "mouse X Y left|right|none", "quick-click X Y",
"resize W H", "picture PNG", "placed PNG", "pointer shown|hidden", "tick HZ MAX_MS",
"end".
"""

import argparse
import os
import subprocess
import sys

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "behaviours.txt")
START = "2024-05-17 10:09:00"
TICK_MS = 65536 / 1193180 * 1000  # one timer tick
STEP = 0.5   # virtual seconds between inputs
SHOW = 1.0   # virtual seconds from the last input to a picture


class TableError(Exception):
    pass


def read_table(path=TABLE):
    """The rows: (name, [(line number, words)])."""
    rows = []
    with open(path) as f:
        for number, line in enumerate(f, 1):
            words = line.split("#", 1)[0].split()
            if not words:
                continue
            if words[0] == "row":
                rows.append((words[1], []))
            elif not rows:
                raise TableError(f"{path}:{number}: a step before the first row")
            else:
                rows[-1][1].append((number, words))
    return rows


def plan(sim, out, start=START, table=TABLE):
    """Plays the table in horavant-sim; writes the pictures into out and returns the plan's lines."""
    os.makedirs(out, exist_ok=True)
    script, lines, shots = [], [], 0
    t = STEP
    pending_tick = False
    changes = []  # pictures that must differ from the one before

    def shot():
        nonlocal shots, t
        shots += 1
        name = os.path.join(out, f"expected-{shots}.png")
        script.append(f"{t + SHOW:.3f} shot {name}")
        t += SHOW + STEP
        return name

    for name, steps in read_table(table):
        lines.append(f"row {name}")
        for number, w in steps:
            verb, args = w[0], w[1:]
            if verb == "key":
                for k in args:
                    script.append(f"{t:.3f} key {k}")
                    lines.append(f"key {k}")
                    t += STEP
            elif verb == "click":
                button = args[2] if len(args) > 2 else "left"
                script += [f"{t:.3f} mouse {args[0]} {args[1]} {button}",
                           f"{t + 0.1:.3f} mouse {args[0]} {args[1]} none"]
                lines += [f"mouse {args[0]} {args[1]} {button}", f"mouse {args[0]} {args[1]} none"]
                t += STEP
            elif verb == "quick-click":
                script += [f"{t:.3f} mouse {args[0]} {args[1]} left", f"{t:.3f} mouse {args[0]} {args[1]} none"]
                lines.append(f"quick-click {args[0]} {args[1]}")
                t += STEP
            elif verb in ("press", "drag", "release", "move"):
                button = "left" if verb in ("press", "drag") else "none"
                script.append(f"{t:.3f} mouse {args[0]} {args[1]} {button}")
                lines.append(f"mouse {args[0]} {args[1]} {button}")
                t += STEP
            elif verb == "settle":
                t += float(args[0])
            elif verb == "resize":
                lines.append(f"resize {args[0]} {args[1]}")
            elif verb == "expect" and args[0] in ("picture", "placed", "change"):
                if args[0] == "change":
                    changes.append(shots + 1)
                lines.append(f"{'placed' if args[0] == 'placed' else 'picture'} {shot()}")
            elif verb == "expect" and args[0] == "pointer":
                lines.append(f"pointer {args[1]}")
            elif verb == "expect" and args[0] == "tick":
                pending_tick = True
                lines.append("tick")
            elif verb == "expect" and args[0] == "end":
                lines.append("end")
            else:
                raise TableError(f"{table}:{number}: cannot read {' '.join(w)!r}")

    path = os.path.join(out, "table.hvs")
    tones = os.path.join(out, "table.tones")
    with open(path, "w") as f:
        f.write("\n".join(script) + "\n")
    run = subprocess.run([sim, "--start", start, "--tones", tones, path], cwd=out, capture_output=True, text=True)
    if run.returncode != 0:
        raise TableError(f"horavant-sim: {run.stderr.strip()}")
    for i in range(1, shots + 1):
        if not os.path.exists(os.path.join(out, f"expected-{i}.png")):
            raise TableError(f"horavant-sim ended before picture {i}: is a step missing?")
    def picture(i):
        with open(os.path.join(out, f"expected-{i}.png"), "rb") as f:
            return f.read()

    for i in changes:
        if i == 1 or picture(i - 1) == picture(i):
            raise TableError(f"horavant-sim's picture {i} is the one before it: the row's steps changed nothing")
    if pending_tick:
        with open(tones) as f:
            ticks = [line.split() for line in f]
        if not ticks:
            raise TableError("horavant-sim sounded no tick")
        begin, end, hz = (float(v) for v in ticks[0])
        if end - begin > TICK_MS / 1000 + 1e-6:
            raise TableError(f"horavant-sim's tick lasted {end - begin:.4f} s")
        lines = [f"tick {hz:.2f} {TICK_MS:.3f}" if line == "tick" else line for line in lines]
    with open(os.path.join(out, "plan.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    return lines


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--sim", required=True, help="horavant-sim")
    ap.add_argument("--out", required=True, help="folder for the plan and its pictures")
    args = ap.parse_args()
    try:
        plan(os.path.abspath(args.sim), os.path.abspath(args.out))
    except (TableError, OSError) as e:
        print(f"conformance: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
