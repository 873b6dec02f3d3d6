"""Peer side of the watcher workload: Python's poplib reads the header block
of every waiting message (LIST n and TOP n 1, as the watcher does) from the
same Dovecot mailbox. Prints one line of JSON."""
import json
import poplib
import sys
import time


def main(server, user, password):
    host, port = server.split(":")
    cpu0, t0 = time.process_time(), time.perf_counter()
    p = poplib.POP3(host, int(port), timeout=60)
    p.user(user)
    p.pass_(password)
    count, _ = p.stat()
    with_subject = 0
    for n in range(1, count + 1):
        p.list(n)
        _, lines, _ = p.top(n, 1)
        if any(l.startswith(b"Subject:") for l in lines):
            with_subject += 1
    p.quit()
    wall, cpu = time.perf_counter() - t0, time.process_time() - cpu0
    json.dump({"messages": count, "with_subject": with_subject, "wall_s": wall, "cpu_s": cpu,
               "msg_per_s": count / wall}, sys.stdout)
    print()


if __name__ == "__main__":
    main(*sys.argv[1:4])
