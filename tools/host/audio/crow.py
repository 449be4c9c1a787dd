#!/usr/bin/env python3
"""Synthesises the raven's call, "crow.ogg", with sox: two hoarse croaks,
"kraa-kraak", mono (the program plays it as a 3D sound, which must be
mono), with silence at both ends so it starts and stops without a click.

Each croak is a sawtooth gliding down in pitch, roughened by a fast pulse
in its loudness and by noise, and shaped by two vowel-like resonances.

Usage: crow.py OUTPUT.ogg WORK_DIR
"""

import os
import sys

import audiotools

SILENCE = 0.1  # seconds at each end


def croak(path, length, start, end, rasp):
    """One croak gliding from start to end (Hz); rasp is the rate (Hz) of
    the pulsing that makes it hoarse."""
    tone, breath = path + ".tone", path + ".breath"
    # The sawtooth's pitch wavers with slow noise, the roughness of a crow's throat.
    audiotools.sox("-n", *audiotools.raw(tone, 1), "synth", length, "brownnoise",
                   "lowpass", "90", "gain", "-3", "synth", length, "sawtooth", "fmod",
                   f"{start}:{end}", "synth", "square", "amod", rasp, "40", "0", "55")
    audiotools.sox("-n", *audiotools.raw(breath, 1), "synth", length, "pinknoise",
                   "highpass", "900", "lowpass", "4500")
    audiotools.sox("-m", "-v", "1", *audiotools.raw(tone, 1), "-v", "0.35",
                   *audiotools.raw(breath, 1), *audiotools.raw(path, 1),
                   "highpass", "250", "lowpass", "4000",
                   "equalizer", "900", "1.5q", "+9", "equalizer", "1500", "2q", "+7",
                   "fade", "q", "0.015", length, f"{length * 0.4:.3f}")
    audiotools.remove(tone, breath)


def main():
    output, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    first = os.path.join(work, "croak1.raw")
    second = os.path.join(work, "croak2.raw")
    croak(first, 0.36, 440, 370, 74)
    croak(second, 0.44, 420, 340, 68)
    call = os.path.join(work, "crow.raw")
    gap = os.path.join(work, "gap.raw")
    audiotools.sox("-n", *audiotools.raw(gap, 1), "trim", "0", "0.17")
    audiotools.sox(*audiotools.raw(first, 1), *audiotools.raw(gap, 1), *audiotools.raw(second, 1),
                   *audiotools.raw(call, 1), "pad", SILENCE, SILENCE)
    audiotools.remove(first, second, gap)
    audiotools.encode(call, 1, output, rms_db=-20.0, peak_limit_db=-3.0, quality=4, serial=205)
    audiotools.remove(call)


if __name__ == "__main__":
    main()
