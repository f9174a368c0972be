// Direct access to the processor's input/output ports, by port number, in widths of one
// byte, one 16-bit word and one 32-bit long word. Every access first asks the operating
// system for permission to use its ports; the full-screen program carries these services,
// though nothing in it calls them.
#pragma once

#include <cstdint>

// What every service returns when permission is refused.
inline constexpr long PORT_REFUSED = 65535;

// Each asks for permission for `port` and the ports after it, as many as the width in
// bytes, on every call. Refused: a message on standard error and PORT_REFUSED, no access.
long port_read_byte(int port);
long port_read_word(int port);
long port_read_long(int port);

// Writes the low 8, 16 or 32 bits of `value`; returns `value` unchanged, or PORT_REFUSED.
long port_write_byte(int port, long value);
long port_write_word(int port, long value);
long port_write_long(int port, long value);

// The operating-system request and the processor instructions the services use. The
// program keeps the real ones; tests put their own functions here.
struct port_system_operations {
    // ioperm(first, count, on): 0 when granted.
    int (*request_permission)(unsigned long first, unsigned long count, int on);
    std::uint8_t (*in_byte)(std::uint16_t port);
    std::uint16_t (*in_word)(std::uint16_t port);
    std::uint32_t (*in_long)(std::uint16_t port);
    void (*out_byte)(std::uint16_t port, std::uint8_t value);
    void (*out_word)(std::uint16_t port, std::uint16_t value);
    void (*out_long)(std::uint16_t port, std::uint32_t value);
};

extern port_system_operations port_system;

// The operations of this processor and operating system. Without port instructions the
// request always fails, so the instructions are never reached.
port_system_operations real_port_system();
