#!/usr/bin/python3
"""A PLC for the bridge's tests: pymodbus's Modbus TCP server on a loopback port, its registers
set from commands on stdin, the texts clients write to it printed on stdout.

    modbus_server.py [--port PORT] [--state FILE] [--text ADDRESS:LENGTH]...

Without --port it takes a free one. With --state the registers are kept in FILE across restarts,
as a PLC keeps its memory: read at start before the first connection is taken, written at
every change. Prints "listening PORT" once it takes connections, then
"text ADDRESS TEXT" (UTF-8) each time a client writes into a holding-register run given with
--text (two characters a register, high byte first, up to the first zero byte). Commands, one a
line:

    coil ADDRESS 0|1             a coil (and the discrete input of that address)
    hr ADDRESS VALUE...          holding registers (and the input registers of those addresses)
    float ADDRESS VALUE          a 32-bit float in two holding registers, high word first
    text ADDRESS LENGTH TEXT     a text (Windows-1252) in LENGTH holding registers, zero-padded
    delay SECONDS                every read answers that much later (0: at once)
    quit

Holding and input registers 0..999, coils and discrete inputs 0..99: a request beyond them is
answered with the exception "illegal data address".

Written for the pymodbus of Debian 12 (3.0) and Debian 13 (3.x with the later names) alike, and
the 2.x of older releases: only the data blocks, the contexts and the start of a TCP server are
used, each looked up under its names of the versions.
"""

import argparse
import asyncio
import inspect
import json
import logging
import os
import socket
import sys
import threading
import time

# pymodbus 3.0 imports pyserial-asyncio for its serial server even where only TCP is served;
# later releases have a serial transport of their own. Where the module is missing, a stand-in
# lets the TCP server load (nothing here opens a serial port).
try:
    import serial_asyncio  # noqa: F401
except ImportError:
    import types
    sys.modules["serial_asyncio"] = types.ModuleType("serial_asyncio")
    sys.modules["serial_asyncio"].create_serial_connection = None

import pymodbus
from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext

try:  # 3.10 and later
    from pymodbus.datastore import ModbusDeviceContext as DeviceContext
except ImportError:
    from pymodbus.datastore import ModbusSlaveContext as DeviceContext

REGISTERS = 1000
BITS = 100
FC_COILS, FC_DISCRETE, FC_HOLDING, FC_INPUT = 1, 2, 3, 4

lock = threading.RLock()
state = {"delay": 0.0, "control": False, "file": None, "loading": False}
text_runs = []  # (address, length)
out_lock = threading.Lock()


def say(line):
    with out_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class Block(ModbusSequentialDataBlock):
    """A data block that answers late on demand and reports what clients write."""

    def __init__(self, kind, size):
        super().__init__(0, [0] * size)
        self.kind = kind
        self.shift = 0  # the context's own address shift, found at start

    def getValues(self, address, count=1):  # noqa: N802 (pymodbus's name)
        delay = state["delay"]
        if delay and not state["control"]:
            time.sleep(delay)
        with lock:
            return super().getValues(address, count)

    def setValues(self, address, values):  # noqa: N802
        with lock:
            super().setValues(address, values)
            save()
            if state["control"] or self.kind != "hr":
                return
            first = address - self.shift
            last = first + (len(values) if isinstance(values, list) else 1) - 1
            for run, length in text_runs:
                if first <= run + length - 1 and run <= last:
                    say("text %d %s" % (run, read_text(run, length)))


blocks = {"co": Block("co", BITS), "di": Block("di", BITS), "hr": Block("hr", REGISTERS),
          "ir": Block("ir", REGISTERS)}


def make_device():
    try:
        return DeviceContext(di=blocks["di"], co=blocks["co"], hr=blocks["hr"], ir=blocks["ir"],
                             zero_mode=True)
    except TypeError:  # no zero_mode: addresses are the protocol's already
        return DeviceContext(di=blocks["di"], co=blocks["co"], hr=blocks["hr"], ir=blocks["ir"])


device = make_device()
try:
    server_context = ModbusServerContext(devices=device, single=True)
except TypeError:
    server_context = ModbusServerContext(slaves=device, single=True)


def find_shifts():
    """Where the context puts protocol address 0 in a block (0 or 1 by version and mode)."""
    for kind, fc in (("co", FC_COILS), ("di", FC_DISCRETE), ("hr", FC_HOLDING), ("ir", FC_INPUT)):
        block = blocks[kind]
        state["control"] = True
        device.setValues(fc, 0, [1])
        block.shift = next(i for i, v in enumerate(block.values) if v)
        device.setValues(fc, 0, [0])
        state["control"] = False


def save():
    if not state["file"] or state["loading"]:
        return
    temporary = state["file"] + ".new"
    with open(temporary, "w") as f:
        json.dump({k: [int(v) for v in b.values] for k, b in blocks.items()}, f)
    os.replace(temporary, state["file"])


def load():
    if not state["file"] or not os.path.exists(state["file"]):
        return
    with open(state["file"]) as f:
        saved = json.load(f)
    for kind, values in saved.items():
        blocks[kind].values[:len(values)] = values


def control_set(fc, address, values):
    with lock:
        state["control"] = True
        try:
            device.setValues(fc, address, values)
        finally:
            state["control"] = False


def read_text(address, length):
    block = blocks["hr"]
    raw = bytearray()
    for register in block.values[address + block.shift:address + block.shift + length]:
        raw += bytes([(int(register) >> 8) & 0xFF, int(register) & 0xFF])
    return raw.split(b"\0", 1)[0].decode("cp1252", errors="replace")


def text_registers(text, length):
    data = text.encode("cp1252")[:2 * length]
    data += b"\0" * (2 * length - len(data))
    return [data[i] << 8 | data[i + 1] for i in range(0, 2 * length, 2)]


def float_registers(value):
    import struct
    bits = struct.unpack(">I", struct.pack(">f", value))[0]
    return [bits >> 16, bits & 0xFFFF]


def command(line):
    words = line.split(" ", 3)
    op = words[0]
    if op == "coil":
        bit = words[2] == "1"
        control_set(FC_COILS, int(words[1]), [bit])
        control_set(FC_DISCRETE, int(words[1]), [bit])
    elif op == "hr":
        values = [int(v) & 0xFFFF for v in line.split()[2:]]
        control_set(FC_HOLDING, int(words[1]), values)
        control_set(FC_INPUT, int(words[1]), values)
    elif op == "float":
        control_set(FC_HOLDING, int(words[1]), float_registers(float(words[2])))
    elif op == "text":
        control_set(FC_HOLDING, int(words[1]),
                    text_registers(words[3] if len(words) > 3 else "", int(words[2])))
    elif op == "delay":
        state["delay"] = float(words[1])
    elif op == "quit":
        return False
    else:
        say("error unknown command %s" % line)
    return True


def read_commands(stop):
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line and not command(line):
            break
    stop()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def announce_when_listening(port):
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=0.5):
                say("listening %d" % port)
                return
        except OSError:
            time.sleep(0.02)
    say("error the server did not come up")


def reuse_arguments(server_class):
    try:
        names = inspect.signature(server_class.__init__).parameters
    except (TypeError, ValueError):
        return {}
    return {"allow_reuse_address": True} if "allow_reuse_address" in names else {}


def serve_3x(port):
    from pymodbus.server import StartAsyncTcpServer
    try:
        from pymodbus.server import ModbusTcpServer
    except ImportError:
        from pymodbus.server.async_io import ModbusTcpServer

    async def main():
        loop = asyncio.get_running_loop()
        done = asyncio.Event()
        threading.Thread(target=read_commands, args=(lambda: loop.call_soon_threadsafe(done.set),),
                         daemon=True).start()
        task = asyncio.ensure_future(StartAsyncTcpServer(
            context=server_context, address=("127.0.0.1", port),
            **reuse_arguments(ModbusTcpServer)))
        await asyncio.wait([task, asyncio.ensure_future(done.wait())],
                           return_when=asyncio.FIRST_COMPLETED)
        if task.done():
            task.result()  # the server's failure, if that is what ended it

    asyncio.run(main())


def serve_2x(port):
    from pymodbus.server.sync import ModbusTcpServer
    ModbusTcpServer.allow_reuse_address = True
    server = ModbusTcpServer(server_context, address=("127.0.0.1", port))
    threading.Thread(target=read_commands, args=(server.shutdown,), daemon=True).start()
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--text", action="append", default=[])
    parser.add_argument("--state")
    args = parser.parse_args()
    for run in args.text:
        address, length = run.split(":")
        text_runs.append((int(address), int(length)))
    logging.basicConfig(level=logging.CRITICAL)
    # pymodbus logs every client that goes away as an error.
    logging.getLogger("pymodbus").setLevel(logging.CRITICAL)
    state["loading"] = True
    find_shifts()
    state["loading"] = False
    state["file"] = args.state
    load()
    port = args.port or free_port()
    threading.Thread(target=announce_when_listening, args=(port,), daemon=True).start()
    if int(pymodbus.__version__.split(".")[0]) >= 3:
        serve_3x(port)
    else:
        serve_2x(port)


if __name__ == "__main__":
    main()
