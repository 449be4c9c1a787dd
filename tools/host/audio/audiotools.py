"""Shared steps of the audio generators: running sox and oggenc, raw float
files, and making a rendered piece loop without a seam.

Intermediate audio is raw 32-bit float at 44.1 kHz, so nothing is dithered
or clipped before the final encode and every step is repeatable.
"""

import array
import math
import os
import re
import subprocess

RATE = 44100


def run(*command):
    """Runs a tool quietly and returns its messages, which are shown only
    when it fails."""
    result = subprocess.run([str(part) for part in command], capture_output=True, text=True)
    if result.returncode != 0:
        raise RuntimeError(f"{command[0]} failed ({result.returncode}):\n{result.stderr}")
    return result.stderr


def raw(path, channels):
    """The sox arguments naming a raw float file of this project's rate."""
    return ["-t", "f32", "-r", str(RATE), "-c", str(channels), str(path)]


def sox(*args):
    """Runs sox in repeatable mode: its noise and dither take a fixed seed,
    so two builds make the same samples."""
    run("sox", "-R", "-V1", *args)


def remove(*paths):
    for path in paths:
        os.remove(path)


def seconds(count):
    return int(round(count * RATE))


def read_raw(path):
    samples = array.array("f")
    with open(path, "rb") as stream:
        samples.frombytes(stream.read())
    return samples


def write_raw(path, samples):
    with open(path, "wb") as stream:
        samples.tofile(stream)


def crossfade_head(samples, continuation, channels, equal_power):
    """Blends the head of a loop from its natural continuation (the audio that
    would follow its last sample) into its own start, so the last sample
    leads straight into the first. Equal power suits unrelated noises,
    a linear blend the same audio rendered twice."""
    frames = len(continuation) // channels
    for frame in range(frames):
        t = (frame + 0.5) / frames
        if equal_power:
            own, other = math.sin(t * math.pi / 2), math.cos(t * math.pi / 2)
        else:
            own, other = t, 1.0 - t
        for channel in range(channels):
            i = frame * channels + channel
            samples[i] = own * samples[i] + other * continuation[i]


def cut_loop(source, target, loop_frames, channels, blend_frames, equal_power):
    """Keeps the second of two renders of a loop, so filters, reverb and
    ringing notes have settled into it as they do when it plays round, and
    blends its head from the first blend_frames after it."""
    samples = read_raw(source)
    length = loop_frames * channels
    blend = blend_frames * channels
    if len(samples) < 2 * length + blend:
        raise ValueError(f"{source}: too short for two loops of {loop_frames} frames")
    loop = samples[length : 2 * length]
    crossfade_head(loop, samples[2 * length : 2 * length + blend], channels, equal_power)
    write_raw(target, loop)


def peak_and_rms_db(path, channels):
    """The peak and RMS level of a raw float file in dBFS, measured by sox."""
    # Lines such as "Pk lev dB  -9.82  -9.82  -9.82": the whole, then each channel.
    figures = {}
    for line in run("sox", "-V1", *raw(path, channels), "-n", "stats").splitlines():
        match = re.match(r"(\D+?)\s+(-?inf|-?[0-9.]+)", line)
        if match:
            figures[match.group(1)] = float(match.group(2))
    return figures["Pk lev dB"], figures["RMS lev dB"]


def encode(source, channels, target, rms_db, peak_limit_db, quality, serial):
    """Sets the RMS level of a raw float file and encodes it as Ogg Vorbis.
    Fails when the level asked for would lift the peak above the limit.
    A fixed stream serial keeps the file the same from build to build."""
    peak, rms = peak_and_rms_db(source, channels)
    gain = rms_db - rms
    if peak + gain > peak_limit_db:
        raise ValueError(
            f"{source}: RMS {rms_db} dBFS would put the peak at {peak + gain:.1f} dBFS"
        )
    wav = str(target) + ".wav"
    sox(*raw(source, channels), "-t", "wav", "-e", "floating-point", wav, "gain", f"{gain:.3f}")
    run("oggenc", "-Q", "-q", quality, "--serial", serial, "-o", target, wav)
    remove(wav)
