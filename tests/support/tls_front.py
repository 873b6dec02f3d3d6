"""A TLS front for another loopback server (the tests' scripted server).

    tls_front.py --port P --target T --cert PEM --key PEM

Takes TLS connections on 127.0.0.1:P and relays the plain bytes of each,
both ways, to 127.0.0.1:T, so a transcript written for plain text runs over
TLS unchanged: a server that floods, drips, stalls or hangs up does so
inside TLS. When one side ends, the other is ended too (with the TLS
goodbye towards the client). Runs until SIGTERM.
"""
import argparse
import asyncio
import ssl


async def relay(reader, writer):
    try:
        while True:
            data = await reader.read(65536)
            if not data:
                break
            writer.write(data)
            await writer.drain()
    except (OSError, ssl.SSLError, ConnectionError):
        pass
    finally:
        try:
            writer.close()
        except (OSError, ssl.SSLError, RuntimeError):
            pass


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--target", type=int, required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    args = parser.parse_args()
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(args.cert, args.key)

    async def handle(client_reader, client_writer):
        try:
            target_reader, target_writer = await asyncio.open_connection("127.0.0.1", args.target)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(relay(client_reader, target_writer), relay(target_reader, client_writer))

    server = await asyncio.start_server(handle, "127.0.0.1", args.port, ssl=context)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
