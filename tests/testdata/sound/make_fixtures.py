#!/usr/bin/env python3
# make_fixtures.py — writes the small RIFF WAVE test images in this folder.
# Valid ones are short tones; damaged ones each break one rule of the format.
import struct, os

HERE = os.path.dirname(os.path.abspath(__file__))

def chunk(cid, body, pad=True):
    out = cid + struct.pack('<I', len(body)) + body
    if pad and len(body) % 2:
        out += b'\0'
    return out

def fmt(channels, rate, bits, tag=1, align=None):
    align = channels * bits // 8 if align is None else align
    return chunk(b'fmt ', struct.pack('<HHIIHH', tag, channels, rate, rate * align, align, bits))

def riff(body, size=None):
    size = 4 + len(body) if size is None else size
    return b'RIFF' + struct.pack('<I', size) + b'WAVE' + body

def square8(frames, period):
    return bytes(0xE0 if (i // (period // 2)) % 2 == 0 else 0x20 for i in range(frames))

def square16_stereo(frames, period):
    out = b''
    for i in range(frames):
        v = 12000 if (i // (period // 2)) % 2 == 0 else -12000
        out += struct.pack('<hh', v, v)
    return out

files = {
    # 100 ms of an 8-bit mono tone at 11000 Hz.
    'mono8.wav': riff(fmt(1, 11000, 8) + chunk(b'data', square8(1100, 50))),
    # 50 ms of a 16-bit stereo tone at 22050 Hz.
    'stereo16.wav': riff(fmt(2, 22050, 16) + chunk(b'data', square16_stereo(1103, 40))),
    # An odd-sized chunk before fmt: its pad byte must be skipped. 1001 frames, odd data size.
    'odd_chunk.wav': riff(chunk(b'LIST', b'INFOabc') + fmt(1, 8000, 8) +
                          chunk(b'data', square8(1001, 20))),
    # The RIFF header claims more bytes than the image holds.
    'truncated.wav': riff(fmt(1, 11000, 8) + chunk(b'data', square8(1100, 50)))[:600],
    # IEEE float samples: not PCM.
    'not_pcm.wav': riff(fmt(1, 11000, 32, tag=3) + chunk(b'data', bytes(400))),
    # Three channels.
    'three_channels.wav': riff(fmt(3, 11000, 8) + chunk(b'data', bytes(300))),
    # A sample rate of 200 per second.
    'bad_rate.wav': riff(fmt(1, 200, 8) + chunk(b'data', bytes(100))),
    # The data chunk says it runs past the end of the RIFF.
    'data_beyond_end.wav': riff(fmt(1, 11000, 8) + b'data' + struct.pack('<I', 5000) + bytes(100)),
    # No data chunk at all.
    'no_data.wav': riff(fmt(1, 11000, 8) + chunk(b'junk', bytes(10))),
    # Not a RIFF image.
    'not_riff.wav': b'RIFX' + bytes(40),
}

for name, data in files.items():
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
