"""Peer side of the newsletter workload: Python's smtplib sends the same
message (the bytes bench_smtp --write-message wrote) in the same transactions
as penwright's send run: grouped, 2,000 messages To the list's own address
with five subscribers as BCC, all over one connection (EHLO once, then MAIL,
RCPT x6, DATA per message: the best smtplib can do, since it does not
pipeline); or one message To the list's own address with every subscriber as
BCC. Prints one line of JSON."""
import json
import smtplib
import sys
import time

SENDER = "list@example.org"


def subscribers(count):
    return ["reader%05d@example.org" % i for i in range(count)]


def send(host, port, rcpts, message, longest):
    start = time.perf_counter()
    s = smtplib.SMTP(host, port, timeout=120)
    s.helo()
    refused = s.sendmail(SENDER, rcpts, message)
    s.quit()
    if refused:
        raise RuntimeError("refused: %r" % refused)
    return time.perf_counter() - start


def main(server, mode, count, message_file):
    host, port = server.split(":")
    port = int(port)
    message = open(message_file, "rb").read()
    subs = subscribers(count)
    longest, over, messages, recipients = 0.0, 0, 0, 0
    cpu0, t0 = time.process_time(), time.perf_counter()
    if mode == "grouped":
        s = smtplib.SMTP(host, port, timeout=120)
        s.ehlo()
        for i in range(0, len(subs), 5):
            group = [SENDER] + subs[i:i + 5]
            start = time.perf_counter()
            refused = s.sendmail(SENDER, group, message)
            if refused:
                raise RuntimeError("refused: %r" % refused)
            took = time.perf_counter() - start
            longest = max(longest, took)
            over += took > 0.040
            messages += 1
            recipients += len(group)
        s.quit()
    else:
        rcpts = [SENDER] + subs
        send(host, port, rcpts, message, longest)
        messages, recipients = 1, len(rcpts)
    wall, cpu = time.perf_counter() - t0, time.process_time() - cpu0
    json.dump({"recipients": recipients, "messages": messages, "wall_s": wall, "cpu_s": cpu,
               "rcpt_per_s": recipients / wall, "longest_ms": longest * 1000 if mode == "grouped" else None,
               "over_40ms": over}, sys.stdout)
    print()


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4])
