// A libmodbus slave for the driver tests: nd_modbus_slave PORT (RTU over a serial line) or
// nd_modbus_slave tcp TCPPORT (Modbus TCP on 127.0.0.1, 0 for a free port, one connection at
// a time; prints "ready PORT").
// Station 1, 100 objects of each kind from address 0: discrete input i = i % 2, input
// register i = 1000 + i, coils and holding registers 0. Commands on standard input:
// "get co|di|hr|ir ADDRESS COUNT" prints the values on one line; end of input ends it.
#include <modbus.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    const bool tcp = argc == 3 && !std::strcmp(argv[1], "tcp");
    if (argc != 2 && !tcp) return 2;
    modbus_t* ctx = tcp ? modbus_new_tcp("127.0.0.1", std::atoi(argv[2])) : modbus_new_rtu(argv[1], 9600, 'N', 8, 1);
    int listener = -1, fd = -1;
    if (ctx && tcp) {
        listener = modbus_tcp_listen(ctx, 4);
    } else if (!ctx || modbus_set_slave(ctx, 1) != 0 || modbus_connect(ctx) != 0) {
        ctx = nullptr;
    }
    if (!ctx || (tcp && listener < 0)) {
        std::fprintf(stderr, "slave: %s\n", modbus_strerror(errno));
        return 1;
    }
    modbus_mapping_t* map = modbus_mapping_new(100, 100, 100, 100);
    for (int i = 0; i < 100; ++i) {
        map->tab_input_bits[i] = uint8_t(i % 2);
        map->tab_input_registers[i] = uint16_t(1000 + i);
    }
    if (tcp) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);
        std::printf("ready %d\n", ntohs(a.sin_port));
    } else {
        fd = modbus_get_socket(ctx);
        std::printf("ready\n");
    }
    std::fflush(stdout);
    uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
    std::string line;
    for (;;) {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(0, &set);
        if (fd >= 0) FD_SET(fd, &set);
        if (listener >= 0) FD_SET(listener, &set);
        if (select(std::max(fd, listener) + 1, &set, nullptr, nullptr, nullptr) < 0) break;
        if (listener >= 0 && FD_ISSET(listener, &set)) {
            int c = accept(listener, nullptr, nullptr);
            if (c >= 0) {
                if (fd >= 0) close(fd);
                fd = c;
                modbus_set_socket(ctx, fd);
            }
        } else if (fd >= 0 && FD_ISSET(fd, &set)) {
            int rc = modbus_receive(ctx, query);
            if (rc > 0) {
                modbus_reply(ctx, query, rc, map);
            } else if (rc < 0 && tcp) {
                close(fd);  // the client went away
                fd = -1;
                modbus_set_socket(ctx, -1);
            } else if (rc < 0) {
                modbus_flush(ctx);  // a bad frame: drop it and go on
            }
        }
        if (FD_ISSET(0, &set)) {
            char buf[256];
            ssize_t n = read(0, buf, sizeof buf);
            if (n <= 0) break;
            line.append(buf, size_t(n));
            size_t nl;
            while ((nl = line.find('\n')) != std::string::npos) {
                char kind[8] = {};
                int addr = 0, count = 0;
                if (std::sscanf(line.substr(0, nl).c_str(), "get %7s %d %d", kind, &addr, &count) == 3 && addr >= 0 &&
                    count > 0 && addr + count <= 100) {
                    std::string out;
                    for (int i = addr; i < addr + count; ++i) {
                        int v = !std::strcmp(kind, "co")   ? map->tab_bits[i]
                                : !std::strcmp(kind, "di") ? map->tab_input_bits[i]
                                : !std::strcmp(kind, "hr") ? map->tab_registers[i]
                                                           : map->tab_input_registers[i];
                        if (!out.empty()) out += ' ';
                        out += std::to_string(v);
                    }
                    std::printf("%s\n", out.c_str());
                    std::fflush(stdout);
                }
                line.erase(0, nl + 1);
            }
        }
    }
    modbus_mapping_free(map);
    if (listener >= 0) close(listener);
    modbus_close(ctx);
    modbus_free(ctx);
    return 0;
}
