#!/usr/bin/python3
"""A pymodbus slave for the driver tests: modbus_slave.py PORT rtu|ascii (its RTU or ASCII
framer over pyserial) or modbus_slave.py TCPPORT tcp (its socket framer on 127.0.0.1, 0 for a
free port, one connection at a time; prints "ready PORT").

Station 1, 100 objects of each kind from address 0: discrete input i = i % 2, input
register i = 1000 + i, coils and holding registers 0. Commands on standard input:
"get co|di|hr|ir ADDRESS COUNT" prints the values on one line; end of input ends it."""
import os
import select
import socket
import sys

import serial
from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.factory import ServerDecoder
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer, ModbusSocketFramer

port, mode = sys.argv[1], sys.argv[2]
slave = ModbusSlaveContext(
    di=ModbusSequentialDataBlock(0, [i % 2 for i in range(100)]),
    co=ModbusSequentialDataBlock(0, [0] * 100),
    hr=ModbusSequentialDataBlock(0, [0] * 100),
    ir=ModbusSequentialDataBlock(0, [1000 + i for i in range(100)]),
    zero_mode=True,
)
context = ModbusServerContext(slaves={1: slave}, single=False)
framers = {"rtu": ModbusRtuFramer, "ascii": ModbusAsciiFramer, "tcp": ModbusSocketFramer}
framer = framers[mode](ServerDecoder(), client=None)
listener = line = None
if mode == "tcp":
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind(("127.0.0.1", int(port)))
    listener.listen(4)
    print("ready", listener.getsockname()[1], flush=True)
else:
    line = serial.Serial(port, 9600, timeout=0)
    print("ready", flush=True)


def answer(request):
    # As pymodbus' own servers do, without their asyncio transport.
    response = request.execute(context[request.unit_id])
    response.transaction_id = request.transaction_id
    response.unit_id = request.unit_id
    packet = framer.buildPacket(response)
    if line is not None:
        line.write(packet)
    else:
        client.sendall(packet)


client = None
codes = {"co": 1, "di": 2, "hr": 3, "ir": 4}
while True:
    watched = [sys.stdin] + [s for s in (line, listener, client) if s is not None]
    readable, _, _ = select.select(watched, [], [])
    if listener is not None and listener in readable:
        if client is not None:
            client.close()
        client, _ = listener.accept()
        framer = ModbusSocketFramer(ServerDecoder(), client=None)
    elif client is not None and client in readable:
        data = client.recv(512)
        if data:
            framer.processIncomingPacket(data, answer, unit=[1], single=False)
        else:
            client.close()
            client = None
    if line is not None and line in readable:
        data = line.read(512)
        if data:
            framer.processIncomingPacket(data, answer, unit=[1], single=False)
    if sys.stdin in readable:
        command = sys.stdin.readline()
        if not command:
            break
        words = command.split()
        if len(words) == 4 and words[0] == "get" and words[1] in codes:
            values = slave.getValues(codes[words[1]], int(words[2]), int(words[3]))
            print(" ".join(str(int(v)) for v in values), flush=True)
os._exit(0)
