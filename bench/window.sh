#!/usr/bin/env bash
# Window figures beside headless ones, on generated 800×600 games: start,
# first picture and peak memory, text in skip mode per line, image change.
#
#   bench/window.sh [KORVANE] [RUNS]
#
# KORVANE defaults to build/release/korvane (a Release build), RUNS (the
# repeats of each run; the median is shown) to 5. BENCH_LINES and
# BENCH_CHANGES (2000 and 600) size the skip and image games. Windows open on an Xvfb
# server the script starts itself (xvfb-run) unless DISPLAY is set.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
korvane="$(realpath "${1:-$root/build/release/korvane}")"
runs="${2:-5}"
if [[ ! -x "$korvane" ]]; then
  echo "window.sh: no korvane program at $korvane (build the release one first)" >&2
  exit 2
fi
if [[ -z "${DISPLAY:-}" ]]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$korvane" "$runs"
fi
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

python3 - "$korvane" "$runs" "$work" <<'PYTHON'
import os, statistics, struct, subprocess, sys, threading, time, zlib

korvane, runs, work = sys.argv[1], int(sys.argv[2]), sys.argv[3]
LINES = int(os.environ.get("BENCH_LINES", 2000))      # text lines of the skip game
CHANGES = int(os.environ.get("BENCH_CHANGES", 600))   # image changes of the image game

def png(path, width, height, pixel):
    """A plain RGB PNG whose pixel (x, y) is pixel(x, y)."""
    rows = b"".join(b"\0" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(rows, 6)) + chunk(b"IEND", b""))

def game(name, script):
    folder = os.path.join(work, name)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "system.ini"), "w") as f:
        f.write("[WINDOWS]\nWIDTH=800\nHEIGHT=600\nCHARSET=UTF-8\nNO_SAVE=1\n")
    with open(os.path.join(folder, "main.iet"), "w", encoding="utf-8") as f:
        f.write(script)
    for image in ("a", "b"):
        os.symlink(os.path.join(work, image + ".png"), os.path.join(folder, image + ".png"))
    return folder

png(os.path.join(work, "a.png"), 800, 600, lambda x, y: (x * 255 // 800, y * 255 // 600, 96))
png(os.path.join(work, "b.png"), 800, 600, lambda x, y: (96, x * 255 // 800, y * 255 // 600))
text_setup = ("[fontdefault left=40 top=420 width=720 height=160 size=26]\n[chgmsg id=msg]\n")
games = {
    "start": game("start", "[exit]\n"),
    "first": game("first", "[lyc id=bg file=a.png]\n" + text_setup + "最初の絵と一行の文章です。\n[stop]\n"),
    # Recording is off, so skip mode never stops at unread text.
    "text": game("text", "[alreadyread mode=0]\n[lyc id=bg file=a.png]\n" + text_setup + "".join(
        "これは%d行目の文章で、読み飛ばしの速さを測ります。[@]\n%s" % (n, "[rp]\n" if n % 4 == 3 else "")
        for n in range(LINES)) + "[exit]\n"),
    # Each change waits for the next frame, so every picture is a frame.
    "images": game("images", "[lyc id=bg file=a.png]\n" + "".join(
        "[lyc id=bg file=%s.png]\n[wait time=0]\n" % ("b" if n % 2 == 0 else "a") for n in range(CHANGES))
        + "[exit]\n"),
}

def run(name, headless, *extra):
    """(wall ms, CPU ms, peak RSS MB) of one run, median over the runs."""
    command = [korvane, games[name]] + (["--headless"] if headless else []) + list(extra)
    walls, cpus, peaks = [], [], []
    for _ in range(runs):
        start = time.monotonic()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        watchdog = threading.Timer(300, child.kill)  # a run that hangs fails the bench
        watchdog.start()
        _, status, usage = os.wait4(child.pid, 0)
        walls.append((time.monotonic() - start) * 1000)
        watchdog.cancel()
        if status != 0:
            sys.exit("window.sh: %s failed (status %d)" % (" ".join(command), status))
        cpus.append((usage.ru_utime + usage.ru_stime) * 1000)
        peaks.append(usage.ru_maxrss / 1024)
    return statistics.median(walls), statistics.median(cpus), statistics.median(peaks)

rows = []
results = {}
for headless in (True, False):
    mode = "headless" if headless else "window"
    results[mode] = {
        "start": run("start", headless),
        "first": run("first", headless, "--frames", "1"),
        "text": run("text", headless, "--skip"),
        "images": run("images", headless, "--skip"),
        "paced": run("images", headless),
    }

def fmt(value, unit):
    return "%.2f %s" % (value, unit)

def per(mode, name, count, index):
    return (results[mode][name][index] - results[mode]["start"][index]) / count

print("figure | headless | window")
print("---|---|---")
for label, pick in [
    ("start (exec to exit, game that exits at once)", lambda m: fmt(results[m]["start"][0], "ms")),
    ("first picture (exec to exit of a 1-frame run)", lambda m: fmt(results[m]["first"][0], "ms")),
    ("peak memory, 1-frame run", lambda m: fmt(results[m]["first"][2], "MB")),
    ("text in skip mode, wall per line", lambda m: fmt(per(m, "text", LINES, 0), "ms")),
    ("text in skip mode, CPU per line", lambda m: fmt(per(m, "text", LINES, 1), "ms")),
    ("peak memory, text run", lambda m: fmt(results[m]["text"][2], "MB")),
    ("image change in skip mode, wall per change", lambda m: fmt(per(m, "images", CHANGES, 0), "ms")),
    ("image change paced at 60/s, CPU per change", lambda m: fmt(per(m, "paced", CHANGES, 1), "ms")),
]:
    print("%s | %s | %s" % (label, pick("headless"), pick("window")))
PYTHON
