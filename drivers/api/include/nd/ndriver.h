/* The driver plug-in interface: what a host and a field driver library exchange.
 *
 * A driver is a shared library Drivers/<name>.so exporting the functions below by
 * name (plain C, no name mangling). Handles are opaque pointers owned by the driver.
 * Texts are NUL-terminated UTF-16 (char16_t). Every record has fixed-width fields
 * and no implicit padding; its size is checked below.
 *
 * Calling order: NdAddPort, NdAddDevice for each device; NdOpenPort, NdOpenDevice
 * for each device; NdGetHelper; then only the port's own thread calls NdProcess,
 * one call at a time per port; at the end NdCloseDevice, NdClosePort,
 * NdDeleteDevice, NdDeletePort. */
#ifndef ND_NDRIVER_H
#define ND_NDRIVER_H

#include <stddef.h>
#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h> /* char16_t */
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Opaque handles owned by the driver until NdDeletePort / NdDeleteDevice. */
typedef struct NdPortObject* NdPortHandle;
typedef struct NdDeviceObject* NdDeviceHandle;

/* ItemStatus: written into a node's status; OR-ed into the result of NdProcess. */
enum NdItemStatus {
    ND_INPROCESS = 1, /* node is in the request being carried out; as a result: call again */
    ND_READOK = 2,
    ND_READFAIL = 4,
    ND_WRITEOK = 8,
    ND_WRITEFAIL = 16
};

/* DataTypeFlag: the device data types. */
enum NdDataType {
    ND_BIT = 1,
    ND_INT8 = 2,
    ND_INT16 = 4,
    ND_INT32 = 8,
    ND_UINT8 = 16,
    ND_UINT16 = 32,
    ND_UINT32 = 64,
    ND_FLOAT32 = 128,
    ND_FLOAT64 = 256,
    ND_BCD16 = 512,
    ND_BCD32 = 1024,
    ND_STRING = 2048
};

/* Number of 16-bit registers a data type occupies in a register area; -1 for an unknown code. */
static inline int NdDataTypeRegisters(uint16_t type) {
    switch (type) {
        case ND_BIT:
        case ND_INT8:
        case ND_UINT8:
        case ND_STRING:
            return 0;
        case ND_INT16:
        case ND_UINT16:
        case ND_BCD16:
            return 1;
        case ND_INT32:
        case ND_UINT32:
        case ND_FLOAT32:
        case ND_BCD32:
            return 2;
        case ND_FLOAT64:
            return 4;
        default:
            return -1;
    }
}

/* Port parameter records handed to NdOpenPort, by port kind. The driver copies what it
 * needs; the record is not kept. hostContext goes back as the first callback argument. */
typedef struct NdSerialPortParams { /* PortKind "COM" */
    void* hostContext;
    uint16_t comNumber; /* COM n; the device path comes from the host's serial settings */
    uint16_t comKind;   /* 0 RS232, 1 RS485, 2 RS422 */
    uint32_t baudRate;
    uint16_t dataBits; /* low byte used */
    uint16_t stopBits; /* 0 one, 1 one and a half, 2 two */
    uint16_t parity;   /* 0 none, 1 odd, 2 even */
    int16_t failTimes; /* retries after a failed attempt; negative: every request fails */
    uint32_t timeOut;  /* answer time-out, ms */
    uint32_t comDelay; /* pause before each request, ms */
} NdSerialPortParams;

typedef struct NdNetPortParams { /* PortKind "NET" */
    void* hostContext;
    uint32_t protocolType;
    char16_t ipAddr[16]; /* at most 15 characters and the terminator */
    uint16_t hostPort;
    int16_t failTimes;
    uint32_t timeOut;
    uint32_t comDelay;
} NdNetPortParams;

typedef struct NdOpcPortParams { /* PortKind "OPC" */
    void* hostContext;
    const char16_t* serverProgId; /* owned by the host */
    const char16_t* hostAddr;     /* owned by the host */
    int16_t failTimes;
    uint16_t reserved;
    uint32_t timeOut;
    uint32_t comDelay;
    uint32_t reserved2;
} NdOpcPortParams;

/* Variable descriptor, built by the host for every IO variable and kept for the life of
 * the project. Drivers only read it (NdConvertVar may adjust it). */
typedef struct NdVarDesc {
    struct NdVarDesc* next;      /* next descriptor of the same device */
    const char16_t* addressText; /* may be null */
    uint16_t varNumber;
    uint16_t kind;    /* 1 discrete, 2 integer, 3 real, 4 string */
    uint16_t devId;   /* tells the devices of one port apart */
    uint16_t area;    /* per protocol; 0 marks a device-control variable */
    uint32_t address; /* drivers read the low 16 bits */
    uint32_t reserved;
    uint16_t dataType; /* NdDataType */
    uint8_t access;    /* 1 read-only, 2 write-only, else read and write */
    uint8_t unused;
    uint32_t scanPeriod;  /* ms; 0: never read cyclically */
    uint32_t scanElapsed; /* ms since the last cyclic read */
    uint32_t reserved2;
    NdDeviceHandle device; /* from NdAddDevice */
    int32_t queuedWrites;  /* changed by two host threads: use NdQueuedWritesAdd */
    uint32_t enabled;      /* 1 when the IO binding is enabled */
} NdVarDesc;

static inline int32_t NdQueuedWritesAdd(NdVarDesc* d, int32_t delta) {
    return __atomic_add_fetch(&d->queuedWrites, delta, __ATOMIC_ACQ_REL);
}
static inline int32_t NdQueuedWritesGet(const NdVarDesc* d) {
    return __atomic_load_n(&d->queuedWrites, __ATOMIC_ACQUIRE);
}

/* A node's value in the device form of its data type: BIT as 0/1, 8- and 16-bit types
 * in the low bytes, 32-bit types as 32 bits, FLOAT32 as its IEEE bits, FLOAT64 as its
 * IEEE bits; STRING as a length-prefixed UTF-16 string owned by the node, allocated with
 * NdSysAllocString / NdSysAllocStringLen and freed with NdSysFreeString (nd/bstr.h),
 * the one pair every side of the process uses. */
typedef union NdItemValue {
    uint64_t bits;
    char16_t* text;
} NdItemValue;

/* Request node, allocated by the host; a port's nodes form a read list and a write list
 * (doubly linked) handed to NdProcess by their first node. Drivers never remove nodes. */
typedef struct NdItemNode {
    struct NdItemNode* prev;
    struct NdItemNode* next;
    const NdVarDesc* desc;
    uint16_t status;     /* NdItemStatus; 0 until a driver takes the node up */
    uint8_t grouped;     /* 1: part of a grouped batch; drivers join only equal values */
    uint8_t errorDetail; /* per driver */
    uint32_t itemIndex;  /* driver-private */
    NdItemValue value;
} NdItemNode;

/* Host callbacks; both may be called from any port thread at the same time. */
typedef int32_t (*NdTraceFn)(void* hostContext, const uint8_t* bytes, int32_t count, const char16_t* tag, int32_t flag);
/* level: 1 extended debug, 2 debug, 4 warning, 5 error */
typedef int32_t (*NdMessageFn)(void* hostContext, const char16_t* text, const char16_t* tag, int32_t level);
typedef struct NdHostHelper {
    NdTraceFn trace;
    NdMessageFn message;
} NdHostHelper;

#define ND_MSG_EXTDEBUG 1
#define ND_MSG_DEBUG 2
#define ND_MSG_WARNING 4
#define ND_MSG_ERROR 5

/* Entry points. params lists are arrays of texts ended by a null pointer. */
typedef NdPortHandle (*NdAddPortFn)(const char16_t* name, const char16_t* const* params);
typedef void (*NdDeletePortFn)(NdPortHandle port);
typedef NdDeviceHandle (*NdAddDeviceFn)(NdPortHandle port, const char16_t* name, const char16_t* const* params);
typedef void (*NdDeleteDeviceFn)(NdDeviceHandle device);
typedef int32_t (*NdOpenPortFn)(NdPortHandle port, const void* portParams);
typedef void (*NdClosePortFn)(NdPortHandle port);
typedef int32_t (*NdOpenDeviceFn)(NdDeviceHandle device);
typedef void (*NdCloseDeviceFn)(NdDeviceHandle device);
/* Returns the OR of the final codes set in this call, 1 to be called again, 0 for nothing done. */
typedef int32_t (*NdProcessFn)(NdPortHandle port, NdItemNode* readList, NdItemNode* writeList);
typedef void (*NdGetHelperFn)(const NdHostHelper* helper);
/* Optional entry points. */
typedef int32_t (*NdConvertVarFn)(NdDeviceHandle device, NdVarDesc* desc);
typedef int32_t (*NdEnableDeviceFn)(NdDeviceHandle device, int32_t enable);
typedef int32_t (*NdSmsSendFn)(NdDeviceHandle device, const char16_t* target, const char16_t* text);
typedef int32_t (*NdSmsRecvFn)(NdDeviceHandle device, void* result1, void* result2, void* result3);

/* The entry points of one library, in the order a host resolves them. */
typedef struct NdDriverFuncs {
    NdAddPortFn addPort;
    NdDeletePortFn deletePort;
    NdAddDeviceFn addDevice;
    NdDeleteDeviceFn deleteDevice;
    NdOpenPortFn openPort;
    NdClosePortFn closePort;
    NdOpenDeviceFn openDevice;
    NdCloseDeviceFn closeDevice;
    NdConvertVarFn convertVar;
    NdProcessFn process;
    NdGetHelperFn getHelper;
    NdSmsSendFn smsSend;
    NdSmsRecvFn smsRecv;
    NdEnableDeviceFn enableDevice;
} NdDriverFuncs;

/* Resolves every entry point through `resolve` (dlsym or the like). Returns 1 when the
 * required ones (NdAddPort, NdDeletePort, NdAddDevice, NdDeleteDevice, NdProcess,
 * NdGetHelper) are all present, else 0; missing optional ones stay null. */
static inline int NdBindDriver(void* (*resolve)(void* lib, const char* name), void* lib, NdDriverFuncs* f) {
    f->addPort = (NdAddPortFn)resolve(lib, "NdAddPort");
    f->deletePort = (NdDeletePortFn)resolve(lib, "NdDeletePort");
    f->addDevice = (NdAddDeviceFn)resolve(lib, "NdAddDevice");
    f->deleteDevice = (NdDeleteDeviceFn)resolve(lib, "NdDeleteDevice");
    f->openPort = (NdOpenPortFn)resolve(lib, "NdOpenPort");
    f->closePort = (NdClosePortFn)resolve(lib, "NdClosePort");
    f->openDevice = (NdOpenDeviceFn)resolve(lib, "NdOpenDevice");
    f->closeDevice = (NdCloseDeviceFn)resolve(lib, "NdCloseDevice");
    f->convertVar = (NdConvertVarFn)resolve(lib, "NdConvertVar");
    f->process = (NdProcessFn)resolve(lib, "NdProcess");
    f->getHelper = (NdGetHelperFn)resolve(lib, "NdGetHelper");
    f->smsSend = (NdSmsSendFn)resolve(lib, "NdSmsSend");
    f->smsRecv = (NdSmsRecvFn)resolve(lib, "NdSmsRecv");
    f->enableDevice = (NdEnableDeviceFn)resolve(lib, "NdEnableDevice");
    return f->addPort && f->deletePort && f->addDevice && f->deleteDevice && f->process && f->getHelper;
}

#define ND_DRIVER_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
} /* extern "C" */
#define ND_LAYOUT_CHECK(T, n) static_assert(sizeof(T) == (n), #T " layout")
#else
#define ND_LAYOUT_CHECK(T, n) _Static_assert(sizeof(T) == (n), #T " layout")
#endif

ND_LAYOUT_CHECK(NdSerialPortParams, 32);
ND_LAYOUT_CHECK(NdNetPortParams, 56);
ND_LAYOUT_CHECK(NdOpcPortParams, 40);
ND_LAYOUT_CHECK(NdVarDesc, 64);
ND_LAYOUT_CHECK(NdItemNode, 40);
ND_LAYOUT_CHECK(NdHostHelper, 16);

#endif
