"""aiosmtpd as a test peer with TLS and a login, which its command line lacks.

    smtp_peer.py --port P --maildir DIR [--mode plain|starttls|tls]
                 [--cert PEM --key PEM] [--user U --password W --logins FILE]

Every delivery lands in the maildir DIR (aiosmtpd's Mailbox handler). With
--user the server asks for a login; over TLS (starttls, tls) it takes one
only after the handshake, in plain mode it offers AUTH in the clear. Every
login attempt that reaches the server is written to FILE as one line,
"MECHANISM user password", so a test can tell whether a password ever
arrived. Runs until SIGTERM.
"""
import argparse
import signal
import ssl

from aiosmtpd.controller import Controller
from aiosmtpd.handlers import Mailbox
from aiosmtpd.smtp import AuthResult, LoginPassword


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
    controller = Controller(Mailbox(args.maildir), hostname="127.0.0.1", port=args.port,
                            ssl_context=context if args.mode == "tls" else None, **options)
    controller.start()
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    main()
