#!/usr/bin/python3
"""A pymodbus serial slave (its RTU or ASCII framer over pyserial) for the driver tests: modbus_slave.py PORT rtu|ascii.

Station 1, 100 objects of each kind from address 0: discrete input i = i % 2, input
register i = 1000 + i, coils and holding registers 0. Commands on standard input:
"get co|di|hr|ir ADDRESS COUNT" prints the values on one line; end of input ends it."""
import os
import select
import sys

import serial
from pymodbus.datastore import ModbusSequentialDataBlock, ModbusServerContext, ModbusSlaveContext
from pymodbus.factory import ServerDecoder
from pymodbus.transaction import ModbusAsciiFramer, ModbusRtuFramer

port, mode = sys.argv[1], sys.argv[2]
slave = ModbusSlaveContext(
    di=ModbusSequentialDataBlock(0, [i % 2 for i in range(100)]),
    co=ModbusSequentialDataBlock(0, [0] * 100),
    hr=ModbusSequentialDataBlock(0, [0] * 100),
    ir=ModbusSequentialDataBlock(0, [1000 + i for i in range(100)]),
    zero_mode=True,
)
context = ModbusServerContext(slaves={1: slave}, single=False)
framer = (ModbusRtuFramer if mode == "rtu" else ModbusAsciiFramer)(ServerDecoder(), client=None)
line = serial.Serial(port, 9600, timeout=0)


def answer(request):
    # As pymodbus' own serial server does, without its asyncio transport.
    response = request.execute(context[request.unit_id])
    response.transaction_id = request.transaction_id
    response.unit_id = request.unit_id
    line.write(framer.buildPacket(response))


print("ready", flush=True)
codes = {"co": 1, "di": 2, "hr": 3, "ir": 4}
while True:
    readable, _, _ = select.select([sys.stdin, line.fileno()], [], [])
    if line.fileno() in readable:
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
