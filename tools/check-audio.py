#!/usr/bin/env python3
"""Measures the renderer's sounds as a listener would judge them: format and
length, loudness and headroom, whether the loops join without a click or a
jump in level, gaps of silence, and a one-shot call that starts and stops in
silence. Prints a table of the figures and each file's decode time, and
exits 1 when a figure is out of its range.

Usage: check-audio.py MUSIC AMBIENT CROW
       check-audio.py --self-test   (planted faults, each must be found)
"""

import io
import subprocess
import sys
import time
import wave

import numpy as np

SILENCE_DBFS = -60.0
ANY = float("-inf")


def dbfs(value):
    return 20 * np.log10(float(value)) if value > 0 else float("-inf")


def rms(samples):
    return np.sqrt(np.mean(np.square(samples, dtype=np.float64))) if samples.size else 0.0


def decode(path):
    """Decodes an Ogg Vorbis file to 16-bit PCM with oggdec, as the program
    plays it. Returns (frames × channels in [-1, 1], rate, best wall time of
    three decodes in seconds)."""
    best = None
    for _ in range(3):
        start = time.perf_counter()
        result = subprocess.run(["oggdec", "-Q", "-b", "16", "-o", "-", path],
                                check=True, capture_output=True)
        elapsed = time.perf_counter() - start
        best = elapsed if best is None else min(best, elapsed)
    with wave.open(io.BytesIO(result.stdout)) as stream:
        channels, rate = stream.getnchannels(), stream.getframerate()
        frames = np.frombuffer(stream.readframes(stream.getnframes()), dtype="<i2")
    return frames.reshape(-1, channels).astype(np.float64) / 32768.0, rate, best


def longest_silence(samples, rate, circular):
    """The longest stretch, in seconds, of 10 ms windows below the silence
    level; for a loop the stretch may run over its end into its start."""
    window = rate // 100
    count = len(samples) // window
    if count == 0:
        return 0.0
    blocks = samples[: count * window].reshape(count, window, -1)
    quiet = np.sqrt(np.mean(np.square(blocks), axis=(1, 2))) < 10 ** (SILENCE_DBFS / 20)
    if circular:
        quiet = np.concatenate([quiet, quiet])
    longest = run = 0
    for flag in quiet:
        run = run + 1 if flag else 0
        longest = max(longest, run)
    return min(longest, count) * window / rate


def measure(samples, rate):
    """Figures of any sound."""
    return {
        "channels": samples.shape[1],
        "rate": rate,
        "length": len(samples) / rate,
        "rms": dbfs(rms(samples)),
        "peak": dbfs(np.max(np.abs(samples))),
    }


def measure_loop(samples, rate):
    """Figures of the join of a loop: the step from its last sample to its
    first against the 99.9th percentile of its own steps, and the level of
    the 50 ms either side."""
    steps = np.abs(np.diff(samples, axis=0))
    edge = rate // 20
    return {
        "seam step": float(np.max(np.abs(samples[0] - samples[-1]))),
        "step p99.9": float(np.percentile(steps, 99.9)),
        "seam level": abs(dbfs(rms(samples[-edge:])) - dbfs(rms(samples[:edge]))),
        "silence": longest_silence(samples, rate, circular=True),
    }


def measure_call(samples, rate):
    edge = rate // 100
    return {
        "start": dbfs(np.max(np.abs(samples[:edge]))),
        "end": dbfs(np.max(np.abs(samples[-edge:]))),
    }


# What each sound must show: a name, its kind and the ranges of its figures.
LOOP_RULES = {
    "seam": lambda f: f["seam step"] <= f["step p99.9"],
    "seam level": lambda f: f["seam level"] <= 3.0,
    "silence": lambda f: f["silence"] <= 0.5,
}
SOUNDS = (
    ("music", True, {"channels": (2, 2), "rate": (44100, 44100), "length": (120, 240),
                     "rms": (-26, -14), "peak": (ANY, -1)}),
    ("ambience", True, {"channels": (2, 2), "rate": (44100, 44100), "length": (30, 600),
                        "rms": (-36, -20), "peak": (ANY, -1)}),
    ("crow", False, {"channels": (1, 1), "length": (1, 2), "peak": (ANY, -1),
                     "start": (ANY, SILENCE_DBFS), "end": (ANY, SILENCE_DBFS)}),
)


def judge(samples, rate, is_loop, ranges):
    """The figures of one sound and the names of those out of range."""
    figures = measure(samples, rate)
    figures.update(measure_loop(samples, rate) if is_loop else measure_call(samples, rate))
    faults = [name for name, (low, high) in ranges.items() if not low <= figures[name] <= high]
    if is_loop:
        faults += [name for name, rule in LOOP_RULES.items() if not rule(figures)]
    return figures, faults


def describe(name, figures):
    parts = []
    for key, value in figures.items():
        if isinstance(value, int):
            parts.append(f"{key} {value}")
        elif key in ("length", "silence"):
            parts.append(f"{key} {value:.3f} s")
        elif key in ("seam step", "step p99.9"):
            parts.append(f"{key} {value:.5f}")
        else:
            parts.append(f"{key} {value:.1f} dB")
    return f"{name:9s} " + ", ".join(parts)


def check(paths):
    failed = False
    for path, (name, is_loop, ranges) in zip(paths, SOUNDS):
        samples, rate, seconds = decode(path)
        figures, faults = judge(samples, rate, is_loop, ranges)
        print(describe(name, figures))
        length = len(samples) / rate
        print(f"benchmark: decode {name}: {seconds * 1000:.1f} ms "
              f"for {length:.1f} s, {length / seconds:.0f}x real time")
        for fault in faults:
            print(f"FAILED {name}: {fault} out of range")
            failed = True
    return 1 if failed else 0


def self_test():
    """Plants one fault in each of a few good sounds and fails unless the
    check finds exactly that fault."""
    rate = 44100
    t = np.arange(rate * 40) / rate
    # 220 Hz fits the 40 s loop a whole number of times; 220.37 Hz does not.
    good = np.stack([0.1 * np.cos(2 * np.pi * 220 * t)] * 2, axis=1)
    jump = np.stack([0.1 * np.cos(2 * np.pi * 220.37 * t)] * 2, axis=1)
    gap = good.copy()
    gap[rate * 10 : rate * 11] = 0
    call = np.zeros((rate * 3 // 2, 1))
    call[rate // 10 : -rate // 10, 0] = 0.3 * np.sin(np.arange(rate * 13 // 10) / 7)
    clipped = np.clip(1.2 * np.sin(np.arange(len(call)) / 7), -1, 1).reshape(-1, 1)
    ambience = SOUNDS[1][2]
    cases = [
        ("good loop", good, True, ambience, []),
        ("jump at the seam", jump, True, ambience, ["seam"]),
        ("gap of a second", gap, True, ambience, ["silence"]),
        ("good call", call, False, SOUNDS[2][2], []),
        ("loud call, sound at its ends", clipped, False, SOUNDS[2][2], ["peak", "start", "end"]),
    ]
    failed = False
    for label, samples, is_loop, ranges, expected in cases:
        _, faults = judge(samples, rate, is_loop, ranges)
        verdict = "ok" if sorted(faults) == sorted(expected) else "WRONG"
        failed |= verdict != "ok"
        print(f"{verdict}: {label}: found {faults or 'nothing'}, expected {expected or 'nothing'}")
    return 1 if failed else 0


def main():
    if sys.argv[1:] == ["--self-test"]:
        return self_test()
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    return check(sys.argv[1:])


if __name__ == "__main__":
    sys.exit(main())
