"""aiosmtpd as a test peer with TLS, a login and a difficult temper, which its
command line lacks.

    smtp_peer.py --port P --maildir DIR [--mode plain|starttls|tls]
                 [--cert PEM --key PEM] [--user U --password W --logins FILE]
                 [--refuse ADDRESS]... [--max-recipients N]
                 [--close-on-transaction N] [--drop-on-transaction N]
                 [--arrivals FILE]

Every delivery lands in the maildir DIR (aiosmtpd's Mailbox handler). With
--user the server asks for a login; over TLS (starttls, tls) it takes one
only after the handshake, in plain mode it offers AUTH in the clear. Every
login attempt that reaches the server is written to FILE as one line,
"MECHANISM user password", so a test can tell whether a password ever
arrived. Runs until SIGTERM.

The temper: --refuse answers 550 to RCPT TO of that address (any case);
--max-recipients answers 452 to every recipient after the first N of a
transaction; --close-on-transaction answers 421 to the first RCPT TO of
the Nth transaction the server sees (counted over all connections, from 1);
--drop-on-transaction hangs up at the first RCPT TO of the Nth
transaction. Each happens once. --arrivals appends the time (seconds since
the epoch) of every MAIL FROM to FILE, one per line.
"""
import argparse
import signal
import ssl
import time

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import AuthResult, LoginPassword


class TemperedMailbox(Mailbox):
    def __init__(self, maildir, args):
        super().__init__(maildir)
        self.args = args
        self.refused = {a.lower() for a in args.refuse}
        self.transactions = 0

    async def handle_MAIL(self, server, session, envelope, address, mail_options):
        self.transactions += 1
        if self.args.arrivals:
            with open(self.args.arrivals, "a", encoding="utf-8") as log:
                log.write(f"{time.time():.6f}\n")
        envelope.mail_from = address
        envelope.mail_options.extend(mail_options)
        return "250 OK"

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.transactions == self.args.drop_on_transaction and not envelope.rcpt_tos:
            self.args.drop_on_transaction = 0
            server.transport.abort()
            return "250 OK"
        if self.transactions == self.args.close_on_transaction and not envelope.rcpt_tos:
            self.args.close_on_transaction = 0
            return "421 4.3.2 Service shutting down"
        if address.lower() in self.refused:
            return "550 5.1.1 No such user here"
        if self.args.max_recipients and len(envelope.rcpt_tos) >= self.args.max_recipients:
            return "452 4.5.3 Too many recipients"
        envelope.rcpt_tos.append(address)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--maildir", required=True)
    parser.add_argument("--mode", choices=["plain", "starttls", "tls"], default="plain")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--logins")
    parser.add_argument("--refuse", action="append", default=[])
    parser.add_argument("--max-recipients", type=int, default=0)
    parser.add_argument("--close-on-transaction", type=int, default=0)
    parser.add_argument("--drop-on-transaction", type=int, default=0)
    parser.add_argument("--arrivals")
    args = parser.parse_args()

    context = None
    if args.mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        login = password = ""
        if isinstance(auth_data, LoginPassword):
            login = auth_data.login.decode("utf-8", "replace")
            password = auth_data.password.decode("utf-8", "replace")
        with open(args.logins, "a", encoding="utf-8") as log:
            log.write(f"{mechanism} {login} {password}\n")
        # handled=False: the server itself answers 235 or 535.
        return AuthResult(success=(login == args.user and password == args.password), handled=False)

    options = {}
    if args.user:
        # With TLS from the first byte the server does not count the session
        # as TLS (it knows only STARTTLS), so it must not ask for it.
        options.update(authenticator=authenticator, auth_required=True,
                       auth_require_tls=(args.mode == "starttls"))
    if args.mode == "starttls":
        options.update(tls_context=context, require_starttls=True)
    controller = Controller(TemperedMailbox(args.maildir, args), hostname="127.0.0.1", port=args.port,
                            ssl_context=context if args.mode == "tls" else None, **options)
    controller.start()
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    main()
