"""A Hayes modem for the end-to-end tests, on a pseudo-terminal: a terminal program opens
`device` as its serial line, and this side answers as a modem with a BBS behind it.

    with Modem(greeting=["Добро пожаловать!"]) as modem:
        ... a program dials modem.device ...
        modem.wait_connected()
        modem.received            # every byte the program sent, in order

In command mode it echoes what it receives and answers each line ending in a carriage return:
a line with an AT command that dials (a D in it) with CONNECT 33600 and then the greeting,
one line at a time in code page 866 with CR LF; every other AT line with OK; anything else
with nothing. After the connection it takes what comes without answering.

Run alone (python3 tests/e2e/modem_emulator.py), it prints its line's device, for a terminal
program to dial by hand, and what it receives, until Ctrl-C.
"""

import os
import select
import threading
import time
import tty


class Modem:
    def __init__(self, greeting=()):
        self.greeting = list(greeting)
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.device = os.ttyname(self.slave)
        self.received = bytearray()
        self.lines = []  # the command lines, without their carriage returns
        self.connected = threading.Event()
        self._stop = False
        self._line = bytearray()
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _send(self, data):
        while data:
            n = os.write(self.master, data)
            data = data[n:]

    def _serve(self):
        while not self._stop:
            ready, _, _ = select.select([self.master], [], [], 0.05)
            if not ready:
                continue
            try:
                data = os.read(self.master, 4096)
            except OSError:  # no program holds the line just now
                time.sleep(0.05)
                continue
            self.received += data
            if self.connected.is_set():
                continue
            self._send(data)  # echo, as E1
            for byte in data:
                if byte != 0x0D:
                    if byte != 0x0A:
                        self._line.append(byte)
                    continue
                line = bytes(self._line).decode("latin-1").strip()
                self._line.clear()
                self.lines.append(line)
                upper = line.upper()
                if not upper.startswith("AT"):
                    continue
                if "D" in upper[2:]:
                    self._send(b"\r\nCONNECT 33600\r\n")
                    for text in self.greeting:
                        self._send(text.encode("cp866") + b"\r\n")
                    self.connected.set()
                    break
                self._send(b"\r\nOK\r\n")

    def wait_connected(self, timeout=30):
        if not self.connected.wait(timeout):
            raise AssertionError(f"no dial reached the modem; it received {bytes(self.received)!r}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def close(self):
        self._stop = True
        self._thread.join(2)
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass


if __name__ == "__main__":
    modem = Modem(["Добро пожаловать на BBS!", "Zalvor test board, node 1"])
    print(f"modem on {modem.device} (Ctrl-C ends)", flush=True)
    shown = 0
    try:
        while True:
            time.sleep(0.2)
            if len(modem.received) > shown:
                print(f"received {bytes(modem.received[shown:])!r}", flush=True)
                shown = len(modem.received)
    except KeyboardInterrupt:
        pass
    modem.close()
