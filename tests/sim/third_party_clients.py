#!/usr/bin/env python3
"""zelksim against two third-party Modbus masters, mbpoll and pymodbus, over TCP and RTU.

Each row of the table is one request as a user would make it and the answer a Modbus slave
must give: the values read, "ok" for a write, or the exception code.
Usage: third_party_clients.py ZELKSIM (exit 77, counted as skipped, when a client is missing).
"""
import logging
import shutil
import subprocess
import sys

try:
    from pymodbus.client import ModbusSerialClient, ModbusTcpClient
    from pymodbus.pdu import ExceptionResponse
    import serial  # noqa: F401  (pymodbus needs it for RTU)
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)
if not shutil.which("mbpoll"):
    print("skipped: mbpoll is not installed")
    sys.exit(77)

logging.disable(logging.CRITICAL)
TIMEOUT = 10  # seconds; only a failing row waits this long

MODE_ECHO, REG_0881, OUTPUT, UNSERVED = 0x0885, 0x0881, 9, 0x1000  # line 4,38: outputs 9 to 17


def mbpoll(where, kind, address, values=(), count=1, unit=1):
    """Values read, "ok" or the exception code, as mbpoll reports them."""
    mode = ["-m", "tcp", "-p", where[1], where[0]] if where[0] != "rtu" else \
        ["-m", "rtu", "-b", "38400", "-P", "none", where[1]]
    # A count is given for a read only: a write takes as many registers as values.
    amount = [] if values else ["-c", str(count)]
    args = ["mbpoll", *mode[:-1], "-a", str(unit), "-0", "-1", "-o", str(TIMEOUT), "-t", kind,
            "-r", str(address), *amount, mode[-1], *map(str, values)]
    done = subprocess.run(args, capture_output=True, text=True, timeout=3 * TIMEOUT)
    out = done.stdout + done.stderr
    for text, code in (("Illegal function", 1), ("Illegal data address", 2), ("Illegal data value", 3)):
        if text in out:
            return code
    if "Written" in out:
        return "ok"
    return [int(line.split()[-1]) for line in out.splitlines() if line.startswith("[")]


def pymodbus(client, call, *args, unit=1):
    """Values read, "ok" or the exception code, as pymodbus reports them; None for no answer."""
    answer = getattr(client, call)(*args, slave=unit)
    if isinstance(answer, ExceptionResponse):
        return answer.exception_code
    if unit == 0:
        return "ok"
    return answer.registers if hasattr(answer, "registers") else "ok"


def main(zelksim):
    sim = subprocess.Popen([zelksim, "--rtu", "--tcp", "127.0.0.1:0", "--line", "4,38"],
                           stdout=subprocess.PIPE, text=True)
    try:
        pty = sim.stdout.readline().strip()
        port = sim.stdout.readline().strip().rsplit(":", 1)[1]
        tcp = ModbusTcpClient("127.0.0.1", port=int(port), timeout=TIMEOUT)
        rtu = ModbusSerialClient(method="rtu", port=pty, baudrate=38400, timeout=TIMEOUT,
                                 broadcast_enable=True)
        assert tcp.connect() and rtu.connect()
        rows = []
        for name, where, client in (("TCP", ("127.0.0.1", port), tcp), ("RTU", ("rtu", pty), rtu)):
            rows += [
                (f"mbpoll {name}: read the mode echo", lambda w=where: mbpoll(w, "4", MODE_ECHO), [6]),
                (f"mbpoll {name}: write one register (function 6)", lambda w=where: mbpoll(w, "4", REG_0881, [5]), 1),
                (f"mbpoll {name}: write 0881 and 0882", lambda w=where: mbpoll(w, "4", REG_0881, [5, 6]), 2),
                (f"mbpoll {name}: write two outputs", lambda w=where: mbpoll(w, "4", OUTPUT, [11, 12]), "ok"),
                (f"mbpoll {name}: read them back", lambda w=where: mbpoll(w, "4", OUTPUT, count=2), [11, 12]),
                (f"mbpoll {name}: read unserved registers", lambda w=where: mbpoll(w, "4", UNSERVED), 2),
                (f"mbpoll {name}: read input registers (4)", lambda w=where: mbpoll(w, "3", 0), 1),
                (f"mbpoll {name}: read coils (1)", lambda w=where: mbpoll(w, "0", 0), 1),
                (f"pymodbus {name}: read the mode echo",
                 lambda c=client: pymodbus(c, "read_holding_registers", MODE_ECHO, 1), [6]),
                (f"pymodbus {name}: write one register (function 6)",
                 lambda c=client: pymodbus(c, "write_register", REG_0881, 5), 1),
                (f"pymodbus {name}: write 0881 (function 16)",
                 lambda c=client: pymodbus(c, "write_registers", REG_0881, [0x1234]), "ok"),
                (f"pymodbus {name}: read it back",
                 lambda c=client: pymodbus(c, "read_holding_registers", REG_0881, 1), [0x1234]),
                (f"pymodbus {name}: read past the outputs",
                 lambda c=client: pymodbus(c, "read_holding_registers", 17, 2), 2),
                (f"pymodbus {name}: write 124 registers",
                 lambda c=client: pymodbus(c, "write_registers", OUTPUT, [1] * 124), 3),
                (f"pymodbus {name}: read 126 registers",
                 lambda c=client: pymodbus(c, "read_holding_registers", 0, 126), 3),
            ]
        rows += [
            ("pymodbus RTU: broadcast write", lambda: pymodbus(rtu, "write_registers", OUTPUT, [77], unit=0), "ok"),
            ("pymodbus RTU: the broadcast was carried out",
             lambda: pymodbus(rtu, "read_holding_registers", OUTPUT, 1), [77]),
        ]
        failed = 0
        for name, ask, expected in rows:
            got = ask()
            if got != expected:
                failed += 1
                print(f"FAILED {name}: {got!r}, expected {expected!r}")
        print(f"{len(rows) - failed} of {len(rows)} rows as a Modbus slave must answer")
        tcp.close()
        rtu.close()
        return 1 if failed else 0
    finally:
        sim.terminate()
        sim.wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
