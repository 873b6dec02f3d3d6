"""Peer side of the MIME workload: Python's email package builds and writes
the same message (1 MB text body, 20 MB binary attachment), and parses the
message that bench_mime wrote back into its parts. Prints JSON: MB/s of
message text for each direction and peak memory."""
import json
import resource
import sys
import time
from email import policy
from email.message import EmailMessage
from email.parser import BytesParser


def build(body, attachment):
    m = EmailMessage()
    m["From"] = "The Newsletter <list@example.org>"
    m["To"] = "reader@example.org"
    m["Subject"] = "Issue 42"
    m.set_content(body, cte="7bit")
    m.add_attachment(attachment, maintype="application", subtype="octet-stream", filename="report.bin")
    return m.as_bytes()


def parse(text):
    m = BytesParser(policy=policy.default).parsebytes(text)
    parts = [(p.get_filename(), p.get_content_type(), p.get_payload(decode=True)) for p in m.walk()
             if not p.is_multipart()]
    return m, parts


def best(fn, runs=3):
    # CPU time, as Google Benchmark reports ours: the machine may be loaded.
    times = []
    for _ in range(runs):
        t = time.process_time()
        result = fn()
        times.append(time.process_time() - t)
    return min(times), result


def main(message_file, attachment_file, body_file):
    text = open(message_file, "rb").read()
    attachment = open(attachment_file, "rb").read()[: 20 << 20]
    body = open(body_file, "rb").read()[: 1 << 20].decode("utf-8", "replace")
    body = body.encode("ascii", "replace").decode("ascii")
    t_enc, encoded = best(lambda: build(body, attachment))
    t_dec, _ = best(lambda: parse(text))
    json.dump({
        "encode_mb_s": len(encoded) / t_enc / 1e6,
        "decode_mb_s": len(text) / t_dec / 1e6,
        "peak_mb": resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024.0,
    }, sys.stdout)


if __name__ == "__main__":
    main(*sys.argv[1:4])
