#!/bin/sh
# Node and key order of a golden AlarmSend.xml, read by xmllint through XPath.
set -e
f="$1"
check() {
    got=$(xmllint --xpath "$1" "$f")
    if [ "$got" != "$2" ]; then
        echo "$1: got [$got], want [$2]" >&2
        exit 1
    fi
}
check 'name(/*)' XML_OBJ_STORE
check 'count(/XML_OBJ_STORE/*)' 1
check 'name(/XML_OBJ_STORE/*[1])' SendSMS
check 'string(/XML_OBJ_STORE/SendSMS/@Count)' 2
check 'name(/XML_OBJ_STORE/SendSMS/*[1])' Item0
check 'name(/XML_OBJ_STORE/SendSMS/*[2])' Item1
i=1
for k in Device Target Group Call AlarmType EventType Priority PromptCount; do
    check "name(/XML_OBJ_STORE/SendSMS/Item0/@*[$i])" "$k"
    i=$((i + 1))
done
check 'string(/XML_OBJ_STORE/SendSMS/Item0/@Call)' 1
check 'string(/XML_OBJ_STORE/SendSMS/Item0/@PromptCount)' 2
check 'name(/XML_OBJ_STORE/SendSMS/Item0/*[2])' Prompt1
check 'name(/XML_OBJ_STORE/SendSMS/Item0/Prompt1/@*[1])' Order
check 'name(/XML_OBJ_STORE/SendSMS/Item0/Prompt1/@*[2])' Text
check 'string(/XML_OBJ_STORE/SendSMS/Item0/Prompt1/@Order)' 13
check 'string(/XML_OBJ_STORE/SendSMS/Item1/@Group)' ''
check 'count(/XML_OBJ_STORE/SendSMS/Item1/*)' 0
