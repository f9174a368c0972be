#include "port_services.h"

#include <cerrno>
#include <cstdio>

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
#define QUAZZLE_HAS_PORT_INSTRUCTIONS 1
#endif

namespace {

#ifdef QUAZZLE_HAS_PORT_INSTRUCTIONS

int request_permission(unsigned long first, unsigned long count, int on) {
    return ioperm(first, count, on);
}
std::uint8_t in_byte(std::uint16_t port) {
    return inb(port);
}
std::uint16_t in_word(std::uint16_t port) {
    return inw(port);
}
std::uint32_t in_long(std::uint16_t port) {
    return inl(port);
}
// The C library's out functions take the value before the port, the reverse of the table's order.
void out_byte(std::uint16_t port, std::uint8_t value) {
    outb(value, port);
}
void out_word(std::uint16_t port, std::uint16_t value) {
    outw(value, port);
}
void out_long(std::uint16_t port, std::uint32_t value) {
    outl(value, port);
}

#else

int request_permission(unsigned long, unsigned long, int) {
    // Fails as ioperm does, with -1 and errno set, so permitted needs no case of its own for such
    // processors.
    errno = ENOSYS;
    return -1;
}
std::uint8_t in_byte(std::uint16_t) {
    return 0;
}
std::uint16_t in_word(std::uint16_t) {
    return 0;
}
std::uint32_t in_long(std::uint16_t) {
    return 0;
}
void out_byte(std::uint16_t, std::uint8_t) {}
void out_word(std::uint16_t, std::uint16_t) {}
void out_long(std::uint16_t, std::uint32_t) {}

#endif

// Chooses only the wording of the refusal message; the request itself is the same for both.
enum class direction { read, write };

// Asks for `width` ports from `port` on; reports a refusal on standard error.
bool permitted(int port, unsigned long width, direction way) {
    // The port goes in before it is cut to 16 bits, so ioperm refuses 65536 instead of granting
    // port 0. The permission is not given back after the access.
    if (port_system.request_permission(static_cast<unsigned long>(port), width, 1) == 0) {
        return true;
    }
    if (way == direction::read) {
        std::fprintf(stderr, "Could not get IO permissions to read port %d\n", port);
    } else {
        std::fprintf(stderr, "Could not get IO permissions to write to port %d\n", port);
    }
    return false;
}

// The port instructions take the low 16 bits of the port number.
std::uint16_t port_address(int port) {
    return static_cast<std::uint16_t>(port);
}

// Filled by position, so the order must follow the fields of port_system_operations.
constexpr port_system_operations REAL_PORT_SYSTEM = {request_permission, in_byte,  in_word, in_long,
                                                     out_byte,           out_word, out_long};

}  // namespace

port_system_operations real_port_system() {
    return REAL_PORT_SYSTEM;
}

// Initialised from a constant, so it is ready before any dynamic initialisation runs.
port_system_operations port_system = REAL_PORT_SYSTEM;

// A byte read lies between 0 and 255, so it cannot be mistaken for PORT_REFUSED.
long port_read_byte(int port) {
    if (!permitted(port, 1, direction::read)) return PORT_REFUSED;
    return port_system.in_byte(port_address(port));
}

long port_read_word(int port) {
    if (!permitted(port, 2, direction::read)) return PORT_REFUSED;
    return port_system.in_word(port_address(port));
}

long port_read_long(int port) {
    if (!permitted(port, 4, direction::read)) return PORT_REFUSED;
    return port_system.in_long(port_address(port));
}

// The cast cuts only what reaches the port: 511 sends 255 and still returns 511.
long port_write_byte(int port, long value) {
    if (!permitted(port, 1, direction::write)) return PORT_REFUSED;
    port_system.out_byte(port_address(port), static_cast<std::uint8_t>(value));
    return value;
}

long port_write_word(int port, long value) {
    if (!permitted(port, 2, direction::write)) return PORT_REFUSED;
    port_system.out_word(port_address(port), static_cast<std::uint16_t>(value));
    return value;
}

long port_write_long(int port, long value) {
    if (!permitted(port, 4, direction::write)) return PORT_REFUSED;
    port_system.out_long(port_address(port), static_cast<std::uint32_t>(value));
    return value;
}
