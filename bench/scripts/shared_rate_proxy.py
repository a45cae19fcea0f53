#!/usr/bin/env python3
"""A loopback TCP proxy whose downstream traffic (server to client) over all connections
together is held to one rate: a link shared by every connection, unlike nginx's per-connection
limit_rate. Prints "listening on PORT" once it accepts.

Usage: shared_rate_proxy.py TARGET_PORT BYTES_PER_SECOND
"""
import asyncio
import sys
import time

CHUNK = 64 * 1024


class Bucket:
    """One token bucket for every connection; waiters are served in arrival order."""

    def __init__(self, rate):
        self.rate = rate
        self.burst = CHUNK * 2
        self.tokens = 0.0
        self.last = time.monotonic()
        self.lock = asyncio.Lock()

    async def take(self, n):
        async with self.lock:
            while True:
                now = time.monotonic()
                self.tokens = min(self.burst, self.tokens + (now - self.last) * self.rate)
                self.last = now
                if self.tokens >= n:
                    self.tokens -= n
                    return
                await asyncio.sleep((n - self.tokens) / self.rate)


async def pipe(reader, writer, bucket):
    try:
        while True:
            data = await reader.read(CHUNK)
            if not data:
                break
            if bucket:
                await bucket.take(len(data))
            writer.write(data)
            await writer.drain()
    except (ConnectionError, asyncio.CancelledError):
        pass
    finally:
        try:
            writer.close()
        except Exception:
            pass


async def main():
    target, rate = int(sys.argv[1]), float(sys.argv[2])
    bucket = Bucket(rate)

    async def serve(client_reader, client_writer):
        try:
            server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target)
        except OSError:
            client_writer.close()
            return
        await asyncio.gather(pipe(client_reader, server_writer, None),
                             pipe(server_reader, client_writer, bucket))

    server = await asyncio.start_server(serve, "127.0.0.1", 0)
    print("listening on", server.sockets[0].getsockname()[1], flush=True)
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        pass
