#!/usr/bin/env python3
"""Renders every SNDH file of some folders with sc68render and reports what went wrong.

For each file (sub-tune 1, or every sub-tune with --all-tracks) it renders --seconds of music
and sorts the result into one class:

  ok         rendered, no sample at full scale
  clipped    rendered, with samples at full scale (+-32,767 / -32,768)
  silent     rendered digital silence though the replay wrote to the sound chip (exit 3)
  refused    the file was refused when loaded (not SNDH, damaged, does not fit ...)
  early      the render ended with an error in init or the first 50 passes (a second at 50 Hz):
             a file that cannot be played, said before much sound
  error      the render ended with an error later on
  hang       sc68render did not finish within --timeout seconds
  crash      sc68render was killed by a signal

It prints one line for every render that is not ok, then the counts of each class and of the
error messages (with the pass numbers taken out). It takes long over a whole archive and is not
part of the test suite. Python 3 only.

Default folders: the test data's sndh/ and sndh-faults/ (VELDRUNE_TESTDATA, else
../shared/testdata next to the repository).
"""
import argparse
import array
import collections
import concurrent.futures
import csv
import os
import re
import signal
import subprocess
import sys
import tempfile
import wave

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def default_folders():
    data = os.environ.get("VELDRUNE_TESTDATA") or os.path.join(REPO, "..", "shared", "testdata")
    return [os.path.join(data, "sndh"), os.path.join(data, "sndh-faults")]


def tracks_of(render, path, timeout):
    try:
        info = subprocess.run([render, "--info", path], capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        return [1]
    found = [int(m.group(1)) for m in re.finditer(r"^track (\d+):", info.stdout, re.M)]
    return found or [1]


def wav_figures(path):
    """(frames, peak, samples at full scale) of a 16-bit WAV file."""
    with wave.open(path, "rb") as w:
        frames = w.getnframes()
        samples = array.array("h")
        samples.frombytes(w.readframes(frames))
    if sys.byteorder == "big":
        samples.byteswap()
    if not samples:
        return frames, 0, 0
    peak = max(max(samples), -min(samples))
    return frames, peak, samples.count(32767) + samples.count(-32768)


def check(render, path, track, seconds, timeout, rate):
    with tempfile.TemporaryDirectory(prefix="sndh-check-") as scratch:
        out = os.path.join(scratch, "out.wav")
        command = [render, path, "-o", out, "--seconds", str(seconds), "--track", str(track)]
        try:
            run = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            return {"class": "hang", "message": "no end within %d s" % timeout}
        message = " ".join(line.replace("sc68render: ", "", 1) for line in run.stderr.splitlines()
                           if line.startswith("sc68render:"))
        if run.returncode < 0:
            return {"class": "crash", "message": "signal %s" % signal.Signals(-run.returncode).name}
        if run.returncode == 1:
            if "render: " not in message:
                return {"class": "refused", "message": message}
            m = re.search(r"pass (\d+):", message)
            early = " init: " in message or (m is not None and int(m.group(1)) <= rate)
            return {"class": "early" if early else "error", "message": message}
        if run.returncode not in (0, 3) or not os.path.exists(out):
            return {"class": "crash", "message": "exit status %d %s" % (run.returncode, message)}
        frames, peak, full = wav_figures(out)
        figures = {"frames": frames, "peak": peak, "full": full}
        if run.returncode == 3:
            return dict(figures, **{"class": "silent", "message": message})
        if full:
            return dict(figures, **{"class": "clipped",
                                    "message": "%.3f %% of samples at full scale" % (100.0 * full / (2 * frames))})
        return dict(figures, **{"class": "ok", "message": ""})


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("folders", nargs="*", help="folders searched for *.sndh files (recursively)")
    parser.add_argument("--render", default=os.path.join(REPO, "build", "kit", "tools", "sc68render"),
                        help="the sc68render to run (default: build/kit/tools/sc68render)")
    parser.add_argument("--seconds", type=int, default=20, help="seconds rendered of each (default 20)")
    parser.add_argument("--all-tracks", action="store_true", help="every sub-tune, not only the first")
    parser.add_argument("--jobs", type=int, default=4, help="renders at once (default 4)")
    parser.add_argument("--timeout", type=int, default=300, help="seconds before a render is a hang")
    parser.add_argument("--csv", help="write every render's class, message, peak and length to this file")
    args = parser.parse_args()
    folders = args.folders or default_folders()
    if not os.access(args.render, os.X_OK):
        sys.exit("sndh-check: no sc68render at %s (build it, or say --render)" % args.render)
    files = []
    for folder in folders:
        if not os.path.isdir(folder):
            sys.exit("sndh-check: no folder %s" % folder)
        for root, _, names in os.walk(folder):
            files += [os.path.join(root, n) for n in sorted(names) if n.lower().endswith(".sndh")]
    jobs = []
    for path in sorted(files):
        for track in (tracks_of(args.render, path, args.timeout) if args.all_tracks else [1]):
            jobs.append((path, track))
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        futures = {pool.submit(check, args.render, path, track, args.seconds, args.timeout, 50): (path, track)
                   for path, track in jobs}
        for future in concurrent.futures.as_completed(futures):
            path, track = futures[future]
            result = dict(future.result(), file=path, track=track)
            results.append(result)
            if result["class"] != "ok":
                print("%-8s %s:%d  %s" % (result["class"], os.path.relpath(path), track, result["message"]),
                      flush=True)
    results.sort(key=lambda r: (r["file"], r["track"]))
    counts = collections.Counter(r["class"] for r in results)
    print("\n%d renders of %d files, %d s each:" % (len(results), len(files), args.seconds))
    for name in ("ok", "clipped", "silent", "refused", "early", "error", "hang", "crash"):
        print("  %-8s %d" % (name, counts.get(name, 0)))
    messages = collections.Counter(re.sub(r"(track|pass) \d+", r"\1 N", r["message"]) for r in results
                                   if r["class"] in ("refused", "early", "error"))
    if messages:
        print("messages:")
        for message, n in messages.most_common():
            print("  %4d  %s" % (n, message))
    if args.csv:
        with open(args.csv, "w", newline="") as out:
            writer = csv.DictWriter(out, fieldnames=["file", "track", "class", "message", "frames", "peak", "full"])
            writer.writeheader()
            for r in results:
                writer.writerow({k: r.get(k, "") for k in writer.fieldnames})


if __name__ == "__main__":
    main()
