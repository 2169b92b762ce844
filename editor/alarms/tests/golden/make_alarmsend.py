#!/usr/bin/env python3
"""Writes the golden AlarmSend.xml files from the file's layout.

An XML object archive: UTF-16LE with a byte-order mark, the declaration, the document
element XML_OBJ_STORE, under it SendSMS (Count), under that Item<i> (Device, Target,
Group, Call, AlarmType, EventType, Priority, PromptCount in this order) and under each
item Prompt<j> (Order, Text). Two-space indentation, LF line ends.
"""
import os
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
ITEM_KEYS = ["Device", "Target", "Group", "Call", "AlarmType", "EventType", "Priority"]


def attrs(pairs):
    return "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in pairs)


def element(depth, name, pairs, children):
    pad = "  " * depth
    if not children:
        return "%s<%s%s />\n" % (pad, name, attrs(pairs))
    return "%s<%s%s>\n%s%s</%s>\n" % (pad, name, attrs(pairs), "".join(children), pad, name)


def alarm_send(rules):
    items = []
    for i, r in enumerate(rules):
        prompts = [element(3, "Prompt%d" % j, [("Order", c), ("Text", t)], []) for j, (c, t) in enumerate(r["prompts"])]
        pairs = [(k, r[k]) for k in ITEM_KEYS] + [("PromptCount", len(r["prompts"]))]
        items.append(element(2, "Item%d" % i, pairs, prompts))
    body = element(1, "SendSMS", [("Count", len(rules))], items)
    text = '<?xml version="1.0" encoding="UTF-16"?>\n<XML_OBJ_STORE>\n' + body + "</XML_OBJ_STORE>\n"
    return b"\xff\xfe" + text.encode("utf-16-le")


def rule(device, target, group, call, types, events, pri, prompts):
    return dict(Device=device, Target=target, Group=group, Call=call, AlarmType=types, EventType=events,
                Priority=pri, prompts=prompts)


def main():
    files = {
        "alarmsend_none.xml": [],
        "alarmsend_two.xml": [
            rule("GSM", "+8613812345678", "G", 1, 96, 1, 5, [(3, "Tag"), (13, "信息 ")]),
            rule("", "SIM20", "", 0, 1023, 7, 1, []),
        ],
    }
    for name, rules in files.items():
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(alarm_send(rules))


if __name__ == "__main__":
    main()
