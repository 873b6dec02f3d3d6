"""Runs both sides of every workload in one run and prints one table.

Called by bench/run with the build folder; starts the peers' servers on
loopback high ports (smtp-sink, Dovecot) and stops them however the run
ends. Codec and MIME figures are CPU time (the machine may be loaded);
network figures are wall time, best of several alternating runs, since a
round trip is what a user waits for."""
import json
import os
import re
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

PY = "/usr/bin/python3"
HERE = os.path.dirname(os.path.abspath(__file__))
ROUNDS = 3
# The network workloads move most from run to run: more rounds, and the
# spread is shown beside the best.
NET_ROUNDS = 5
# Rows that explain another row; no goal of their own.
REFERENCE = "(for reference)"


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_port(port, proc, seconds=10):
    end = time.time() + seconds
    while time.time() < end:
        if proc.poll() is not None:
            return False
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            return True
        except OSError:
            time.sleep(0.05)
    return False


def run_json(cmd, timeout=600):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True, timeout=timeout).stdout
    return json.loads(out.strip().splitlines()[-1])


def child_user_time(cmd, stdin_path, runs=ROUNDS):
    """Best user CPU seconds of a child process reading stdin_path."""
    best = None
    for _ in range(runs):
        before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime
        with open(stdin_path, "rb") as f:
            subprocess.run(cmd, stdin=f, stdout=subprocess.DEVNULL, check=True, timeout=300)
        t = resource.getrusage(resource.RUSAGE_CHILDREN).ru_utime - before
        best = t if best is None else min(best, t)
    return best


def gbench(binary, flt):
    out = run_json_raw([binary, "--benchmark_filter=" + flt, "--benchmark_format=json"])
    return {b["name"].split("/")[0]: b["bytes_per_second"] / 1e6 for b in out["benchmarks"]}


def run_json_raw(cmd):
    return json.loads(subprocess.run(cmd, check=True, capture_output=True, text=True, timeout=900).stdout)


class Rows:
    def __init__(self):
        self.rows = []

    def add(self, workload, ours, peer, unit, goal_ratio, lower_is_better=False, note=""):
        if lower_is_better:
            ratio = peer / ours if ours else float("inf")
        else:
            ratio = ours / peer if peer else float("inf")
        met = ratio >= goal_ratio
        verdict = "-" if note == REFERENCE else "met" if met else "MISSED"
        self.rows.append((workload, "%.1f %s" % (ours, unit), "%.1f %s" % (peer, unit) if peer else "-",
                          "%.2f" % ratio if peer else "-", note or (">= %gx" % goal_ratio), verdict))

    def plain(self, workload, ours, peer, ratio, goal, met):
        self.rows.append((workload, ours, peer, ratio, goal, "met" if met else "MISSED"))

    def print(self):
        head = ("workload", "ours", "peer", "ratio", "goal", "met")
        print("| " + " | ".join(head) + " |")
        print("|" + "---|" * len(head))
        for r in self.rows:
            print("| " + " | ".join(r) + " |")


def codecs(build, work, rows):
    bc = os.path.join(build, "bench", "bench_codecs")
    subprocess.run([bc, "--write-inputs", work], check=True)
    ours = gbench(bc, ".")
    binary, text = os.path.join(work, "binary.dat"), os.path.join(work, "text.dat")
    size = os.path.getsize(binary)
    # coreutils: user time (ours works in memory, so no file reading counts).
    enc = child_user_time(["base64", "-w76"], binary)
    b64 = os.path.join(work, "binary.b64")
    with open(binary, "rb") as f, open(b64, "wb") as o:
        subprocess.run(["base64", "-w76"], stdin=f, stdout=o, check=True)
    dec = child_user_time(["base64", "-d"], b64)
    py = run_json([PY, os.path.join(HERE, "peers", "codecs.py"), work])
    rows.add("Base64 encode, 64 MB in 57-byte lines (CPU)", ours["BM_Base64Encode"], size / enc / 1e6, "MB/s", 1,
             note=">= coreutils base64 -w76 (memcpy %.0f MB/s)" % ours["BM_Memcpy"])
    rows.add("Base64 decode, 64 MB (CPU)", ours["BM_Base64Decode"], size / dec / 1e6, "MB/s", 1,
             note=">= coreutils base64 -d")
    rows.add("Base64 encode vs Python binascii (CPU)", ours["BM_Base64Encode"], py["binascii_b64_encode"], "MB/s", 1,
             note=REFERENCE)
    rows.add("Base64 decode vs Python binascii (CPU)", ours["BM_Base64Decode"], py["binascii_b64_decode"], "MB/s", 1,
             note=REFERENCE)
    rows.add("quoted-printable encode, 64 MB (CPU)", ours["BM_QuotedPrintableEncode"], py["quopri_encode"], "MB/s", 5,
             note=">= 5x quopri")
    rows.add("quoted-printable decode, 64 MB (CPU)", ours["BM_QuotedPrintableDecode"], py["quopri_decode"], "MB/s", 5,
             note=">= 5x quopri")


def mime(build, work, rows):
    bm = os.path.join(build, "bench", "bench_mime")
    ours = gbench(bm, ".")
    msg = os.path.join(work, "message.eml")
    subprocess.run([bm, "--write-message", msg], check=True)
    py = run_json([PY, os.path.join(HERE, "peers", "mime.py"), msg, os.path.join(work, "binary.dat"),
                   os.path.join(work, "text.dat")])
    rows.add("MIME encode, 20 MB attachment + 1 MB body (CPU)", ours["BM_Encode"], py["encode_mb_s"], "MB/s", 10,
             note=">= 10x Python email")
    rows.add("MIME decode, same message (CPU)", ours["BM_Decode"], py["decode_mb_s"], "MB/s", 10,
             note=">= 10x Python email")
    for way in ("encode", "decode"):
        cmd = [bm, "--peak", way] + ([msg] if way == "decode" else [])
        p = run_json(cmd)
        times = p["peak_mb"] / p["size_mb"]
        rows.plain("MIME %s peak memory, %.1f MB message" % (way, p["size_mb"]), "%.1f MB" % p["peak_mb"],
                   "%.0f MB (Python)" % py["peak_mb"] if way == "decode" else "-", "%.2fx size" % times,
                   "< 4x message size", times < 4)


def spread(rows, ours_runs, peer_runs, key, unit):
    """The slowest and fastest run of each side, and the ratio of their
    medians: how far the best-of figure can be trusted."""
    def lo_hi(runs):
        values = sorted(r[key] for r in runs)
        return "%.0f to %.0f %s" % (values[0], values[-1], unit), values[len(values) // 2]
    o_text, o_med = lo_hi(ours_runs)
    p_text, p_med = lo_hi(peer_runs)
    rows.rows.append(("  same, spread of %d runs (ratio of medians)" % len(ours_runs), o_text, p_text,
                      "%.2f" % (o_med / p_med if p_med else float("inf")), REFERENCE, "-"))


class Server:
    def __init__(self, cmd, port, log):
        self.log = open(log, "wb")
        self.proc = subprocess.Popen(cmd, stdout=self.log, stderr=subprocess.STDOUT, start_new_session=True)
        if not wait_port(port, self.proc):
            self.stop()
            raise RuntimeError("server did not start: %s (see %s)" % (" ".join(cmd), log))

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        self.log.close()


def syscall_check(build, server, work):
    """One short grouped run under strace: no receive asks for one byte, and
    the end of data leaves in the same write as the last text."""
    trace = os.path.join(work, "smtp.strace")
    subprocess.run(["strace", "-f", "-e", "trace=sendto,recvfrom,read", "-s", "8", "-o", trace,
                    os.path.join(build, "bench", "bench_smtp"), "--server", server, "--mode", "grouped",
                    "--subscribers", "50"], check=True, capture_output=True, timeout=120)
    one_byte, eod_alone = 0, 0
    with open(trace) as f:
        for line in f:
            m = re.search(r"recvfrom\(\d+, .*, (\d+), \d+, .*\) = ", line)
            if m and m.group(1) == "1":
                one_byte += 1
            m = re.search(r'sendto\(\d+, "(.*)"\.*, (\d+), ', line)
            if m and int(m.group(2)) <= 5 and m.group(1).endswith(".\\r\\n"):
                eod_alone += 1
    return one_byte, eod_alone


def newsletter(build, work, rows):
    port = free_port()
    server = "127.0.0.1:%d" % port
    sink = Server(["smtp-sink", "-u", "nobody", server, "1000"], port, os.path.join(work, "smtp-sink.log"))
    try:
        ours_bin = os.path.join(build, "bench", "bench_smtp")
        msg = os.path.join(work, "newsletter.eml")
        subprocess.run([ours_bin, "--write-message", msg], check=True)
        for mode, subs, label in (("single", 10000, "one message, 10,000 BCC"),
                                  ("grouped", 10000, "grouped, 2,000 messages of the list address + 5 BCC "
                                                     "over one connection")):
            ours_runs, peer_runs = [], []
            for _ in range(NET_ROUNDS):  # alternating, so a busy moment hurts both sides alike
                ours_runs.append(run_json([ours_bin, "--server", server, "--mode", mode, "--subscribers", str(subs)]))
                peer_runs.append(run_json([PY, os.path.join(HERE, "peers", "smtp.py"), server, mode, str(subs), msg]))
            o = max(ours_runs, key=lambda r: r["rcpt_per_s"])
            p = max(peer_runs, key=lambda r: r["rcpt_per_s"])
            rows.add("Newsletter %s (wall, best of %d)" % (label, NET_ROUNDS), o["rcpt_per_s"], p["rcpt_per_s"],
                     "rcpt/s", 2, note=">= 2x smtplib")
            spread(rows, ours_runs, peer_runs, "rcpt_per_s", "rcpt/s")
            o_cpu = min(r["cpu_s"] for r in ours_runs)
            p_cpu = min(r["cpu_s"] for r in peer_runs)
            rows.add("  same, client CPU per recipient", o_cpu / o["recipients"] * 1e6,
                     p_cpu / p["recipients"] * 1e6, "us", 2, lower_is_better=True, note=REFERENCE)
            # A protocol stall (a small write waiting on a delayed
            # acknowledgement) would hit nearly every message; a few slow
            # ones on both sides are the load of the machine.
            over = sum(r["over_40ms"] for r in ours_runs)
            longest = max(r["longest_ms"] for r in ours_runs)
            p_over = sum(r["over_40ms"] for r in peer_runs)
            msgs = sum(r["messages"] for r in ours_runs)
            rows.plain("  %s: messages over 40 ms, %d runs" % (mode, NET_ROUNDS),
                       "%d of %d (longest %.1f ms)" % (over, msgs, longest), "%d" % p_over, "-",
                       "no 40 ms stalls", over <= max(p_over, msgs // 100))
        one_byte, eod_alone = syscall_check(build, server, work)
        rows.plain("  one-byte receives / end of data sent alone (strace)", "%d / %d" % (one_byte, eod_alone), "-", "-",
                   "0 / 0", one_byte == 0 and eod_alone == 0)
        pump = os.path.join(build, "bench", "bench_pump")
        if os.path.exists(pump):
            for mode in ("single", "grouped"):
                r = run_json([pump, "--server", server, "--mode", mode, "--subscribers", "10000"])
                rows.plain("Window pump during the %s newsletter (Qt pump as the programs install it)" % mode,
                           "%.1f ms wall (%.1f ms CPU)" % (r["largest_gap_ms"], r["largest_cpu_gap_ms"]), "-", "-",
                           "largest gap < 50 ms", r["largest_gap_ms"] < 50)
        else:
            rows.plain("Window pump during the newsletter", "not built (configure with PW_GUI=ON)", "-", "-",
                       "< 50 ms", False)
    finally:
        sink.stop()


def maildir_message(i):
    body = "".join("Line %d of the request, with some text to make it a real message.\r\n" % k for k in range(60))
    return ("Return-Path: <sender%04d@example.org>\r\n"
            "Received: from client.example.org by mail.example.org; Sat, 12 Dec 2026 10:00:00 +0000\r\n"
            "From: Sender %d <sender%04d@example.org>\r\n"
            "To: requests@example.org\r\n"
            "Subject: SUBSCRIBE\r\n"
            "Date: Sat, 12 Dec 2026 10:00:00 +0000\r\n"
            "Message-ID: <%d.bench@example.org>\r\n"
            "MIME-Version: 1.0\r\n"
            "Content-Type: text/plain; charset=us-ascii\r\n"
            "\r\n" % (i, i, i, i) + body)


def watcher(build, work, rows, count=2000):
    root = os.geteuid() == 0
    uid, gid = (65534, 65534) if root else (os.getuid(), os.getgid())
    base = os.path.join(work, "dovecot")
    home = os.path.join(base, "home")
    maildir = os.path.join(home, "Maildir")
    for d in (base, os.path.join(base, "run"), home, maildir, maildir + "/new", maildir + "/cur", maildir + "/tmp"):
        os.makedirs(d, exist_ok=True)
        os.chmod(d, 0o755)
    for i in range(count):
        name = os.path.join(maildir, "new", "%010d.M%dP%d.pwbench" % (1000000000 + i, i, os.getpid()))
        with open(name, "w", newline="") as f:
            f.write(maildir_message(i))
    if root:
        for dirpath, dirs, files in os.walk(home):
            for n in dirs + files:
                os.chown(os.path.join(dirpath, n), uid, gid)
            os.chown(dirpath, uid, gid)
    users = os.path.join(base, "users")
    with open(users, "w") as f:
        f.write("bench:{PLAIN}secret:%d:%d::%s\n" % (uid, gid, home))
    os.chmod(users, 0o644)
    port = free_port()
    own = ""
    if not root:
        import grp
        import pwd
        me, group = pwd.getpwuid(os.getuid()).pw_name, grp.getgrgid(os.getgid()).gr_name
        own = ("default_internal_user = %s\ndefault_login_user = %s\ndefault_internal_group = %s\n"
               % (me, me, group))
    conf = os.path.join(base, "dovecot.conf")
    with open(conf, "w") as f:
        f.write("protocols = pop3\nlisten = 127.0.0.1\nbase_dir = {b}/run\nstate_dir = {b}/run\n"
                "log_path = {b}/dovecot.log\nssl = no\ndisable_plaintext_auth = no\nauth_mechanisms = plain\n"
                "first_valid_uid = 1\nmail_location = maildir:~/Maildir\n{own}"
                "passdb {{\n  driver = passwd-file\n  args = {u}\n}}\n"
                "userdb {{\n  driver = passwd-file\n  args = {u}\n}}\n"
                "service pop3-login {{\n  chroot =\n  inet_listener pop3 {{\n    port = {p}\n  }}\n}}\n"
                "service anvil {{\n  chroot =\n}}\n".format(b=base, u=users, p=port, own=own))
    os.chmod(conf, 0o644)
    dovecot = Server(["/usr/sbin/dovecot", "-F", "-c", conf], port, os.path.join(base, "dovecot.out"))
    try:
        server = "127.0.0.1:%d" % port
        ours_cmd = [os.path.join(build, "bench", "bench_pop"), "--server", server, "--user", "bench",
                    "--password", "secret"]
        peer_cmd = [PY, os.path.join(HERE, "peers", "pop.py"), server, "bench", "secret"]
        run_json(peer_cmd)  # the first session builds Dovecot's index: not part of either side
        ours_runs, peer_runs = [], []
        for _ in range(NET_ROUNDS):
            ours_runs.append(run_json(ours_cmd))
            peer_runs.append(run_json(peer_cmd))
        o = max(ours_runs, key=lambda r: r["msg_per_s"])
        p = max(peer_runs, key=lambda r: r["msg_per_s"])
        if o["messages"] != count or o["with_subject"] != count:
            raise RuntimeError("POP3 run read %r" % o)
        rows.add("Watcher: headers of %d messages, LIST + TOP n 1, pipelined in windows of 32 (wall, best of %d)"
                 % (count, NET_ROUNDS), o["msg_per_s"], p["msg_per_s"], "msg/s", 2, note=">= 2x poplib")
        spread(rows, ours_runs, peer_runs, "msg_per_s", "msg/s")
        rows.add("  same, client CPU per message", min(r["cpu_s"] for r in ours_runs) / count * 1e6,
                 min(r["cpu_s"] for r in peer_runs) / count * 1e6, "us", 2, lower_is_better=True,
                 note=REFERENCE)
    finally:
        dovecot.stop()


def main(build):
    rows = Rows()
    work = tempfile.mkdtemp(prefix="pw-bench-")
    os.chmod(work, 0o755)
    only = set(sys.argv[2:]) or {"codecs", "mime", "newsletter", "watcher"}
    try:
        if "codecs" in only:
            codecs(build, work, rows)
        if "mime" in only:
            mime(build, work, rows)
        if "newsletter" in only:
            newsletter(build, work, rows)
        if "watcher" in only:
            watcher(build, work, rows)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print()
    print("Machine: %s, %d cores, load %.1f" % (os.uname().machine, os.cpu_count(), os.getloadavg()[0]))
    rows.print()


if __name__ == "__main__":
    main(sys.argv[1])
