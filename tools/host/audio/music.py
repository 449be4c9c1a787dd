#!/usr/bin/env python3
"""Renders the scene's music, "Ashgrove_Hall.ogg": a slow night piece in
D minor for strings, harp, piano, flute, cello and celesta, forty bars at
60 beats a minute (2 min 40 s), that loops without a seam.

The score below is written into a MIDI file holding the piece twice and its
first beats a third time. FluidSynth renders it with the General MIDI sound
font; the second pass is kept, so the reverb of the last bars rings on over
the start as it does when the player loops, and its first 50 ms blend from
the start of the third pass, the exact continuation of its last sample.

Usage: music.py OUTPUT.ogg SOUNDFONT.sf2 WORK_DIR
"""

import os
import random
import sys

import audiotools
import midi

BPM = 60
BEATS_PER_BAR = 4

# One chord a bar, bars 1 to 40.
CHORDS = (
    "Dm Bb Gm A Dm F Gm A "  # strings and harp alone
    "Dm Bb Gm A Dm F Gm A "  # the piano's tune
    "F C Dm Bb Gm C F A "  # the flute's tune in the relative major
    "Dm Bb Gm A Dm F Gm A "  # the piano again, rising once
    "Dm Bb Gm A Dm Gm6 Dm9 Dm9"  # celesta, then everything thins out
).split()
BARS = len(CHORDS)

# Close string voicings, moving as little as possible from chord to chord.
STRINGS = {
    "Dm": "D3 A3 D4 F4",
    "Bb": "D3 Bb3 D4 F4",
    "Gm": "D3 G3 Bb3 D4",
    "A": "E3 A3 C#4 E4",
    "F": "F3 A3 C4 F4",
    "C": "E3 G3 C4 E4",
    "Gm6": "E3 G3 Bb3 D4",
    "Dm9": "D3 A3 E4 F4",
}

# Root, third and fifth of each chord as pitch classes.
TRIADS = {"Dm": (2, 5, 9), "Bb": (10, 2, 5), "Gm": (7, 10, 2), "A": (9, 1, 4),
          "F": (5, 9, 0), "C": (0, 4, 7), "Gm6": (7, 10, 2), "Dm9": (2, 5, 9)}

# Tunes as "note:beats" ("r" rests, one beat when no length is given),
# bars separated by "|".
PIANO = (
    "r A4 D5 E5 | F5:3 D5 | D5:1.5 C5:0.5 Bb4:2 | C#5 E5 A4:2 |"
    "r A4 D5 F5 | A5:2 G5 F5 | G5:1.5 F5:0.5 D5 Bb4 | A4:4"
)
PIANO_AGAIN = (
    "r A4 D5 E5 | F5:3 D5 | D5:1.5 C5:0.5 Bb4:2 | C#5 E5 A4:2 |"
    "r A4 D5 F5 | C6:2 A5 F5 | Bb5:1.5 A5:0.5 G5 D5 | E5 C#5 A4:2"
)
FLUTE = (
    "C5:2 F5 A5 | G5:3 E5 | F5:2 D5 E5 | F5:3 r |"
    "Bb4 D5 G5:1.5 F5:0.5 | E5:2 C5 E5 | F5:3 E5 | E5:2 C#5:2"
)
CELESTA = "A5:2 F5:2 | D6:2 Bb5:2 | G5:2 D5:2 | E5:2 C#5:2 | D5:4"

NOTE_NAMES = {"C": 0, "D": 2, "E": 4, "F": 5, "G": 7, "A": 9, "B": 11}


def pitch(name):
    """MIDI number of a name such as "C#4" (middle C is C4, 60)."""
    semitone = NOTE_NAMES[name[0]]
    rest = name[1:]
    while rest[0] in "#b":
        semitone += 1 if rest[0] == "#" else -1
        rest = rest[1:]
    return 12 * (int(rest) + 1) + semitone


def tune(text, first_bar):
    """The notes of a tune as (beat, beats, pitch), starting at first_bar."""
    notes = []
    for bar, content in enumerate(text.split("|")):
        beat = (first_bar - 1 + bar) * BEATS_PER_BAR
        for item in content.split():
            name, _, length = item.partition(":")
            length = float(length or 1)
            if name != "r":
                notes.append((beat, length, pitch(name)))
            beat += length
        if beat != (first_bar + bar) * BEATS_PER_BAR:
            raise ValueError(f"bar {first_bar + bar} of a tune does not fill four beats")
    return notes


def bar_start(bar):
    return (bar - 1) * BEATS_PER_BAR


def harp_tones(chord):
    """The chord upwards from its root between G2 and F#3: root, fifth, root,
    third, fifth, root."""
    root, third, fifth = TRIADS[chord]
    base = 43 + (root - 7) % 12
    return [base, base + (fifth - root) % 12, base + 12, base + 12 + (third - root) % 12,
            base + 12 + (fifth - root) % 12, base + 24]


class Piece:
    """The score of one pass as notes and controller curves per part; the
    same pass is written again at each offset."""

    def __init__(self):
        jitter = random.Random(48)  # a fixed seed: the same touch in every build

        def touched(beat, velocity):
            return beat + jitter.uniform(-0.008, 0.008), velocity + jitter.randint(-4, 4)

        strings = [(bar_start(b), 4.0, pitch(n), 60)
                   for b, c in enumerate(CHORDS, 1) for n in STRINGS[c].split()]
        cello = [(bar_start(b), 4.0, 36 + TRIADS[c][0], 48)
                 for b, c in enumerate(CHORDS, 1) if 9 <= b <= 36]

        harp = []
        pattern = (0, 1, 2, 3, 4, 3, 2, 1)
        for b, chord in enumerate(CHORDS, 1):
            tones = harp_tones(chord)
            if b <= 36:
                steps = [(i * 0.5, tones[p]) for i, p in enumerate(pattern)]
            elif b <= 38:
                steps = [(i, tones[p]) for i, p in enumerate((0, 1, 2, 3))]
            elif b == 39:
                steps = [(0, tones[2]), (2, tones[4])]
            else:
                steps = []
            for offset, note in steps:
                beat, velocity = touched(bar_start(b) + offset, 46 if offset == 0 else 38)
                harp.append((beat, 2.0, note, velocity))

        def played(notes, velocity, legato=1.0):
            out = []
            for beat, length, note in notes:
                start, vel = touched(beat, velocity)
                out.append((start, length * legato, note, vel))
            return out

        piano = played(tune(PIANO, 9) + tune(PIANO_AGAIN, 25), 54)
        flute = played(tune(FLUTE, 17), 60, legato=0.95)
        celesta = played(tune(CELESTA, 33), 44)

        # name: (channel, program, volume, pan, notes as (beat, beats, pitch, velocity))
        self.parts = {
            "strings": (0, 49, 76, 64, strings),
            "harp": (1, 46, 84, 46, harp),
            "piano": (2, 0, 100, 60, piano),
            "flute": (3, 73, 82, 82, flute),
            "cello": (4, 42, 72, 74, cello),
            "celesta": (5, 8, 78, 52, celesta),
        }

    @staticmethod
    def strings_expression(beat):
        """The strings swell in over the first two bars and fall back over the
        last four to where they began, so the loop joins at the same level."""
        if beat < 8:
            return 70 + 20 * beat / 8
        fade_start = bar_start(37)
        if beat >= fade_start:
            return 90 - 20 * (beat - fade_start) / (BARS * BEATS_PER_BAR - fade_start)
        return 90

    def write(self, path, passes):
        """Writes the piece once for each (start, beats) in passes: from that
        start (in beats), the notes of its first beats. The file ends four
        beats after the last pass."""
        length = BARS * BEATS_PER_BAR
        tracks = []
        for channel, program, volume, pan, notes in self.parts.values():
            track = midi.Track(channel, program)
            for offset, limit in passes:
                track.control(offset, 7, volume)
                track.control(offset, 10, pan)
                track.control(offset, 91, 100)  # reverb send
                track.control(offset, 93, 0)  # no chorus
                if channel == 0:
                    for step in range(0, int(min(limit, length) * 4)):
                        track.control(offset + step / 4, 11,
                                      round(self.strings_expression(step / 4)))
                else:
                    track.control(offset, 11, 100)
                if channel == 2:  # the pedal lifts and falls again with each bar
                    for bar in range(1, BARS + 1):
                        if bar_start(bar) < limit:
                            track.control(offset + bar_start(bar), 64, 0)
                            track.control(offset + bar_start(bar) + 0.1, 64, 127)
                for beat, beats, note, velocity in notes:
                    if beat < limit:
                        track.note(offset + max(beat, 0.0), beats, note, velocity)
            tracks.append(track)
        end = passes[-1][0] + passes[-1][1] + 4
        midi.write(path, BPM, tracks, end)


def main():
    output, soundfont, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    piece = Piece()
    length = BARS * BEATS_PER_BAR
    mid = os.path.join(work, "Ashgrove_Hall.mid")
    # Two whole passes, then two beats of a third.
    piece.write(mid, [(0, length), (length, length), (2 * length, 2)])

    render = os.path.join(work, "Ashgrove_Hall.raw")
    audiotools.run(
        "fluidsynth", "-n", "-i", "-q", "-F", render, "-T", "raw", "-O", "float",
        "-r", audiotools.RATE, "-g", "0.5", "-C", "0", "-R", "1",
        "-o", "synth.reverb.room-size=0.75", "-o", "synth.reverb.damp=0.45",
        "-o", "synth.reverb.width=1.0", "-o", "synth.reverb.level=0.8",
        "-o", "synth.cpu-cores=1", soundfont, mid)

    # Off with the sound font's slight DC offset, over the whole render so
    # the filter runs on unbroken across the cut.
    filtered = os.path.join(work, "Ashgrove_Hall_filtered.raw")
    audiotools.sox(*audiotools.raw(render, 2), *audiotools.raw(filtered, 2), "highpass", "20")
    kept = os.path.join(work, "Ashgrove_Hall_loop.raw")
    frames = audiotools.seconds(length * 60 / BPM)
    audiotools.cut_loop(filtered, kept, frames, 2, audiotools.seconds(0.05), equal_power=False)
    audiotools.remove(render, filtered)
    audiotools.encode(kept, 2, output, rms_db=-20.0, peak_limit_db=-3.0, quality=4, serial=200)
    audiotools.remove(kept)


if __name__ == "__main__":
    main()
