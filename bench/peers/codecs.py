"""Peer side of the codec workload: Python's binascii and quopri over the same
64 MB inputs that bench_codecs writes. Prints one JSON object of MB/s."""
import binascii
import json
import quopri
import sys
import time


def rate(size, seconds):
    return size / seconds / 1e6


def best(fn, runs=3):
    # CPU time, as Google Benchmark reports ours: the machine may be loaded.
    times = []
    for _ in range(runs):
        t = time.process_time()
        fn()
        times.append(time.process_time() - t)
    return min(times)


def main(folder):
    binary = open(folder + "/binary.dat", "rb").read()
    text = open(folder + "/text.dat", "rb").read()
    lines = [binascii.b2a_base64(binary[i:i + 57], newline=False) for i in range(0, len(binary), 57)]
    qp = quopri.encodestring(text)
    out = {
        "binascii_b64_encode": rate(len(binary), best(
            lambda: [binascii.b2a_base64(binary[i:i + 57]) for i in range(0, len(binary), 57)])),
        "binascii_b64_decode": rate(len(binary), best(lambda: [binascii.a2b_base64(l) for l in lines])),
        "quopri_encode": rate(len(text), best(lambda: quopri.encodestring(text))),
        "quopri_decode": rate(len(text), best(lambda: quopri.decodestring(qp))),
    }
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main(sys.argv[1])
