#!/usr/bin/env python3
"""Synthesises the night ambience, "Ashgrove_Hall_ambient.ogg", with sox: wind
in the trees, water lapping at the shore, crickets and a far owl, as a
40-second stereo loop.

Every slow change (gusts, laps, chirps, the owl's calls) repeats a whole
number of times in 40 seconds, so each layer is rendered for two loops and
a little more and cut by audiotools.cut_loop. Noises blend over their
first two seconds from the unrelated noise that follows the cut; the
tones, which repeat exactly, only over a few milliseconds.

Usage: ambience.py OUTPUT.ogg WORK_DIR
"""

import os
import sys

import audiotools

LOOP = 40.0  # seconds
RENDER = 2 * LOOP + 2.0
LOOP_FRAMES = audiotools.seconds(LOOP)


def cycles(count):
    """The frequency, in Hz, of a change that comes count times a loop."""
    return f"{count / LOOP:.6f}"


class Layers:
    """Renders the layers as raw stereo files in the work folder, each
    removed once it is mixed into the next."""

    def __init__(self, work):
        self.work = work
        self.noises = {}  # colour: how many layers took it

    def path(self, name):
        return os.path.join(self.work, name + ".raw")

    def stereo_noise(self, name, colour, *effects):
        """Noise through effects, with unrelated left and right channels.
        sox's repeatable generator starts each run from one seed, so each
        channel of each layer takes its own stretch of a longer run."""
        index = self.noises.get(colour, 0)
        self.noises[colour] = index + 1
        start = 6.0 * index
        channels = []
        for side, offset in (("left", start), ("right", start + 3.0)):
            channel = self.path(f"{name}_{side}")
            audiotools.sox("-n", *audiotools.raw(channel, 1), "synth", RENDER + start + 3.0,
                           colour, "trim", offset, RENDER)
            channels.append(channel)
        out = self.path(name)
        audiotools.sox("-M", *audiotools.raw(channels[0], 1), *audiotools.raw(channels[1], 1),
                       *audiotools.raw(out, 2), *effects)
        audiotools.remove(*channels)
        return out

    def mix(self, name, parts):
        """Mixes (path, level dBFS RMS) pairs, each set to its level first."""
        args = []
        for path, level in parts:
            _, rms = audiotools.peak_and_rms_db(path, 2)
            args += ["-v", f"{10 ** ((level - rms) / 20):.6f}", *audiotools.raw(path, 2)]
        out = self.path(name)
        audiotools.sox("-m", *args, *audiotools.raw(out, 2))
        audiotools.remove(*(path for path, _ in parts))
        return out

    def wind(self):
        """A low roar that swells and eases in gusts, the whistle of it in
        the branches and the rustle of leaves, all moving together."""
        gusts = ["synth", "sine", "amod", cycles(1), "35", "75",
                 "synth", "sine", "amod", cycles(3), "55", "20",
                 "synth", "sine", "amod", cycles(7), "70", "60"]
        roar = self.stereo_noise("wind_roar", "brownnoise",
                                 "highpass", "50", "lowpass", "450", *gusts)
        whistle = self.stereo_noise("wind_whistle", "pinknoise",
                                    "bandpass", "620", "6q", "bandpass", "640", "6q",
                                    *gusts, "synth", "sine", "amod", cycles(5), "30", "40")
        leaves = self.stereo_noise("wind_leaves", "whitenoise",
                                   "highpass", "2500", "lowpass", "7000", *gusts, *gusts[:6])
        return self.mix("wind", [(roar, -30), (whistle, -44), (leaves, -42)])

    def water(self):
        """Two trains of small waves of different lengths, each a low swell
        that breaks in a short splash as it peaks."""
        waves = []
        # name, waves a loop, phase (% of a wave), swell and splash levels (dBFS RMS)
        for name, count, phase, swell_level, splash_level in (("near", 16, 0, -33, -42),
                                                              ("far", 11, 37, -37, -46)):
            # sox's phase moves a wave earlier: the splash rises in the last
            # tenth of the swell's rise (35 % of a wave).
            swell = ["synth", "trapezium", "amod", cycles(count), "0", phase, "35", "45", "90"]
            splash = ["synth", "trapezium", "amod", cycles(count), "0", (phase - 27) % 100,
                      "6", "12", "40"]
            low = self.stereo_noise(f"water_{name}", "brownnoise",
                                    "highpass", "80", "lowpass", "380", *swell,
                                    "synth", "sine", "amod", cycles(3), "45", phase)
            spray = self.stereo_noise(f"spray_{name}", "pinknoise",
                                      "bandpass", "1700", "1.2q", *splash,
                                      "synth", "sine", "amod", cycles(5), "30", phase)
            waves += [(low, swell_level), (spray, splash_level)]
        return self.mix("water", waves)

    def cricket(self, name, pitch, pulses, chirps, duty, pan):
        """A field cricket: a pure tone in pulses, grouped in chirps, growing
        fainter and louder again a few times a loop; placed left or right by
        pan (0 to 1)."""
        mono = self.path(name + "_mono")
        audiotools.sox("-n", *audiotools.raw(mono, 1), "synth", RENDER, "sine", pitch,
                       "synth", "trapezium", "amod", pulses, "0", "0", "15", "40", "70",
                       "synth", "square", "amod", cycles(chirps), "0", "0", duty,
                       "synth", "sine", "amod", cycles(3), "15", "30")
        out = self.path(name)
        audiotools.sox(*audiotools.raw(mono, 1), *audiotools.raw(out, 2),
                       "remix", f"1v{1 - pan:.2f}", f"1v{pan:.2f}")
        audiotools.remove(mono)
        return out

    def crickets(self):
        near = self.cricket("cricket_near", "4600", "30", 100, "38", 0.25)
        other = self.cricket("cricket_other", "4150", "26", 70, "33", 0.8)
        far = self.cricket("cricket_far", "5300", "45", 40, "70", 0.55)
        mixed = self.mix("crickets_dry", [(near, -40), (other, -43), (far, -50)])
        out = self.path("crickets")
        audiotools.sox(*audiotools.raw(mixed, 2), *audiotools.raw(out, 2),
                       "reverb", "35", "60", "70", "100", "10", "lowpass", "9000")
        audiotools.remove(mixed)
        return out

    def hoot(self, name, length, start, end, gain, silence_before):
        """One hoot after a silence: a soft triangle wave gliding from start
        to end (Hz)."""
        out = self.path(name)
        rise = min(0.07, length * 0.3)
        audiotools.sox("-n", *audiotools.raw(out, 1), "synth", length, "triangle",
                       f"{start}:{end}", "lowpass", "900", "lowpass", "900",
                       "fade", "q", rise, length, f"{length * 0.55:.3f}",
                       "gain", gain, "pad", f"{silence_before:.3f}")
        return out

    def owl(self):
        """A far owl's call, "hoo, h'hoo, hoo, hoo", and later a softer answer
        of two hoots, heard through the trees with a long reverb."""
        calls = [  # (seconds into the loop, hoot length, start Hz, end Hz, gain dB)
            (9.0, 0.42, 372, 385, 0), (9.75, 0.14, 378, 386, -4), (9.95, 0.5, 390, 372, 0),
            (10.75, 0.38, 380, 366, -2), (11.5, 0.45, 378, 360, -3),
            (29.0, 0.4, 362, 374, -7), (29.8, 0.5, 370, 352, -8),
        ]
        clips = []
        now = 0.0
        for offset in (0.0, LOOP):
            for at, length, start, end, gain in calls:
                clips.append(self.hoot(f"hoot{len(clips)}", length, start, end, gain,
                                       offset + at - now))
                now = offset + at + length
        out = self.path("owl")
        inputs = [arg for clip in clips for arg in audiotools.raw(clip, 1)]
        audiotools.sox(*inputs, *audiotools.raw(out, 2), "pad", "0", RENDER - now,
                       "remix", "1v0.45", "1v0.75", "reverb", "-w", "60", "40", "100", "100", "40",
                       "lowpass", "1400", "highpass", "200")
        audiotools.remove(*clips)
        return out


def main():
    output, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    layers = Layers(work)
    blend = audiotools.seconds(2.0)
    noises = layers.mix("noises", [(layers.wind(), -30), (layers.water(), -31)])
    noise_loop = layers.path("noise_loop")
    audiotools.cut_loop(noises, noise_loop, LOOP_FRAMES, 2, blend, equal_power=True)
    audiotools.remove(noises)

    tones = layers.mix("tones", [(layers.crickets(), -40), (layers.owl(), -41)])
    tone_loop = layers.path("tone_loop")
    audiotools.cut_loop(tones, tone_loop, LOOP_FRAMES, 2, audiotools.seconds(0.01),
                        equal_power=False)
    audiotools.remove(tones)

    ambience = layers.mix("ambience", [(noise_loop, -28.5), (tone_loop, -37)])
    audiotools.encode(ambience, 2, output, rms_db=-28.0, peak_limit_db=-3.0, quality=3, serial=111)
    audiotools.remove(ambience)


if __name__ == "__main__":
    main()
