#!/usr/bin/python3
"""What OpenAL Soft's wave writer recorded (stereo float WAV), as a player would hear it over time.

  wavstat.py FILE [--last SECONDS] [--step SECONDS]    the loudest sample of each step (0.000 is digital silence)
  wavstat.py FILE --from S [--to S] [--step SECONDS]   the same over that stretch
  wavstat.py FILE --find SOUND.ogg [--from S --to S]   where a shipped sound plays: its start, how alike (0..1)
                                                       and at what gain (needs sox to decode the .ogg)
"""
import argparse
import struct
import subprocess
import sys

import numpy as np


def read_wave(path):
    data = open(path, "rb").read()
    fmt = data.find(b"fmt ")
    channels, rate = struct.unpack("<HI", data[fmt + 10:fmt + 16])
    bits = struct.unpack("<H", data[fmt + 22:fmt + 24])[0]
    if bits != 32:
        sys.exit("wavstat: expected OpenAL Soft's float samples, found %d bits" % bits)
    start = data.find(b"data") + 8
    frames = (len(data) - start) // (4 * channels)
    samples = np.frombuffer(data, dtype=np.float32, count=frames * channels, offset=start)
    return samples.reshape(-1, channels), rate


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("file")
    parser.add_argument("--last", type=float, default=0)
    parser.add_argument("--step", type=float, default=0.25)
    parser.add_argument("--find")
    parser.add_argument("--from", dest="begin", type=float, default=0)
    parser.add_argument("--to", dest="end", type=float, default=0)
    args = parser.parse_args()
    samples, rate = read_wave(args.file)
    length = len(samples) / rate
    print("%.2f s recorded at %d Hz" % (length, rate))
    if args.find:
        decoded = subprocess.run(["sox", args.find, "-r", str(rate), "-c", "1", "-e", "floating-point", "-b", "32",
                                  "-t", "raw", "-"], capture_output=True, check=True).stdout
        ref = np.frombuffer(decoded, dtype=np.float32).astype(np.float64)
        begin = int(args.begin * rate)
        end = int((args.end or length) * rate)
        part = samples[begin:end, 0].astype(np.float64)
        size = 1 << (len(part) + len(ref)).bit_length()
        corr = np.fft.irfft(np.fft.rfft(part, size) * np.conj(np.fft.rfft(ref, size)), size)[:len(part)]
        at = int(np.argmax(np.abs(corr)))
        window = part[at:at + len(ref)]
        ref = ref[:len(window)]
        alike = corr[at] / (np.linalg.norm(ref) * np.linalg.norm(window) + 1e-12)
        gain = np.dot(window, ref) / (np.dot(ref, ref) + 1e-12)
        print("%s starts at %.3f s: alike %.2f, gain %.3f" % (args.find, (begin + at) / rate, alike, gain))
        return
    step = max(1, int(rate * args.step))
    first = max(0, len(samples) - int(args.last * rate)) if args.last else int(args.begin * rate)
    last = min(len(samples), int(args.end * rate)) if args.end else len(samples)
    peaks = ["%.3f" % np.abs(samples[k:k + step]).max() for k in range(first, last - step + 1, step)]
    print("from %.2f s, every %.2f s:" % (first / rate, args.step))
    print(" ".join(peaks))


if __name__ == "__main__":
    main()
