"""The sample bytes of a WAV file (its data chunk), for the page's tests."""
import struct


def wav_data(path):
    with open(path, "rb") as f:
        data = f.read()
    pos = 12
    while pos < len(data):
        kind, length = struct.unpack("<4sI", data[pos:pos + 8])
        if kind == b"data":
            return data[pos + 8:pos + 8 + length]
        pos += 8 + length
    raise AssertionError(f"{path}: no data chunk")
