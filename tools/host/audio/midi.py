"""A Standard MIDI File writer: one track per channel, notes and controllers
placed in beats."""

import struct

TICKS_PER_BEAT = 480

# Events at the same tick: releases first, then controllers, then new notes,
# so a note ending where the next one starts never cuts it off.
_ORDER_OFF, _ORDER_CONTROL, _ORDER_ON = 0, 1, 2


def _variable_length(value):
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.append(0x80 | (value & 0x7F))
        value >>= 7
    return bytes(reversed(out))


def _tick(beat):
    return max(0, int(round(beat * TICKS_PER_BEAT)))


class Track:
    def __init__(self, channel, program):
        self.channel = channel
        self.events = []  # (tick, order, sequence, bytes)
        self.notes = []  # (pitch, start tick, end tick, velocity)
        self.program(0, program)

    def _add(self, tick, order, data):
        self.events.append((tick, order, len(self.events), bytes(data)))

    def program(self, beat, number):
        self._add(_tick(beat), _ORDER_CONTROL, [0xC0 | self.channel, number])

    def control(self, beat, number, value):
        self._add(_tick(beat), _ORDER_CONTROL, [0xB0 | self.channel, number, int(value)])

    def note(self, beat, length, pitch, velocity):
        self.notes.append((pitch, _tick(beat), _tick(beat + length), int(velocity)))

    def _note_events(self):
        """A note's release would end a later note of the same key that began
        before it: each note ends at the latest where the next one starts."""
        self.notes.sort()
        for i, (pitch, start, end, velocity) in enumerate(self.notes):
            following = self.notes[i + 1] if i + 1 < len(self.notes) else None
            if following and following[0] == pitch:
                end = min(end, following[1])
            self._add(start, _ORDER_ON, [0x90 | self.channel, pitch, velocity])
            self._add(end, _ORDER_OFF, [0x80 | self.channel, pitch, 0])
        self.notes = []

    def chunk(self, end_beat):
        self._note_events()
        body = bytearray()
        last = 0
        for tick, _, _, data in sorted(self.events):
            body += _variable_length(tick - last) + data
            last = tick
        end = max(last, int(round(end_beat * TICKS_PER_BEAT)))
        body += _variable_length(end - last) + b"\xff\x2f\x00"
        return b"MTrk" + struct.pack(">I", len(body)) + bytes(body)


def write(path, bpm, tracks, end_beat):
    """Writes a type 1 file: a tempo track, then the given tracks, all ending
    at end_beat."""
    tempo = int(round(60_000_000 / bpm))
    body = b"\x00\xff\x51\x03" + tempo.to_bytes(3, "big")
    end = _variable_length(int(round(end_beat * TICKS_PER_BEAT))) + b"\xff\x2f\x00"
    tempo_track = b"MTrk" + struct.pack(">I", len(body) + len(end)) + body + end
    header = b"MThd" + struct.pack(">IHHH", 6, 1, len(tracks) + 1, TICKS_PER_BEAT)
    with open(path, "wb") as stream:
        stream.write(header + tempo_track + b"".join(t.chunk(end_beat) for t in tracks))
