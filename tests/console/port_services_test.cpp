// The port services through replaceable operations: no test here touches a hardware port.
#include "port_services.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Tests the six port services by swapping the global port_system for fakes, so that a call goes
// from the service to a permission request and, if granted, to a fake instruction, both noted in
// the shared machine record. The tests then compare that record, the returned value and the
// message on standard error. The fixture resets the record and installs the fakes before each
// test, and puts the real operations back afterwards. The last tests send the real permission
// request from a forked child, where reaching an instruction ends the child with status 3.
struct permission_request {
    unsigned long first;
    unsigned long count;
    int on;
    bool operator==(const permission_request&) const = default;
};

struct port_access {
    int width;  // in bytes
    std::uint16_t port;
    std::uint32_t value;
    bool operator==(const port_access&) const = default;
};

// What the fake operating system and processor saw; plain function pointers carry no
// context, so the fakes share this record.
struct fake_machine {
    bool grant = true;
    std::vector<permission_request> requests;
    std::vector<port_access> reads;
    std::vector<port_access> writes;
    std::map<std::uint16_t, std::uint32_t> port_values;  // what a read finds
};

fake_machine machine;

std::uint32_t fake_read(int width, std::uint16_t port) {
    // A port with no entry gets one holding 0 here, so unset ports read as 0.
    const std::uint32_t value = machine.port_values[port];
    machine.reads.push_back({width, port, value});
    return value;
}

// The entries go by position: the permission request, then reads of 1, 2 and 4 bytes, then writes
// of the same widths.
const port_system_operations FAKE_PORT_SYSTEM = {
    [](unsigned long first, unsigned long count, int on) {
        machine.requests.push_back({first, count, on});
        // 0 grants and -1 refuses, as ioperm answers.
        return machine.grant ? 0 : -1;
    },
    [](std::uint16_t port) { return static_cast<std::uint8_t>(fake_read(1, port)); },
    [](std::uint16_t port) { return static_cast<std::uint16_t>(fake_read(2, port)); },
    [](std::uint16_t port) { return fake_read(4, port); },
    [](std::uint16_t port, std::uint8_t value) {
        machine.writes.push_back({1, port, value});
    },
    [](std::uint16_t port, std::uint16_t value) {
        machine.writes.push_back({2, port, value});
    },
    [](std::uint16_t port, std::uint32_t value) {
        machine.writes.push_back({4, port, value});
    },
};

struct service {
    const char* name;
    int width;
    bool writes;
    std::function<long(int port)> call;  // writes pass the value 7
};

// The child process and all_refusals both walk this table, so its order is the order in which
// their messages must match.
const std::vector<service> SERVICES = {
    {"read_byte", 1, false, [](int port) { return port_read_byte(port); }},
    {"read_word", 2, false, [](int port) { return port_read_word(port); }},
    {"read_long", 4, false, [](int port) { return port_read_long(port); }},
    {"write_byte", 1, true, [](int port) { return port_write_byte(port, 7); }},
    {"write_word", 2, true, [](int port) { return port_write_word(port, 7); }},
    {"write_long", 4, true, [](int port) { return port_write_long(port, 7); }},
};

// The port appears as the caller passed it, signed and not cut to 16 bits: -1 and 70000 are
// printed as they are.
std::string refusal_message(const service& s, int port) {
    return std::string("Could not get IO permissions to ") + (s.writes ? "write to" : "read") +
           " port " + std::to_string(port) + "\n";
}

class PortServices : public testing::Test {
protected:
    void SetUp() override {
        machine = fake_machine{};
        port_system = FAKE_PORT_SYSTEM;
    }
    // port_system is global, so the fakes would otherwise stay in place for later tests.
    void TearDown() override { port_system = real_port_system(); }
};

TEST_F(PortServices, AsksForAsManyPortsAsTheWidthFromThePortOn) {
    for (const service& s : SERVICES) {
        SCOPED_TRACE(s.name);
        // Starts each service from an empty record; otherwise the requests of earlier services
        // would be compared too.
        machine = fake_machine{};
        s.call(0x378);
        const std::vector<permission_request> expected = {
            {0x378, static_cast<unsigned long>(s.width), 1}};
        EXPECT_EQ(machine.requests, expected);
        const std::vector<port_access>& accesses = s.writes ? machine.writes : machine.reads;
        ASSERT_EQ(accesses.size(), 1u);
        EXPECT_EQ(accesses[0].width, s.width);
        EXPECT_EQ(accesses[0].port, 0x378);
    }
}

TEST_F(PortServices, RefusalWritesItsMessageReturns65535AndTouchesNoPort) {
    machine.grant = false;
    for (const service& s : SERVICES) {
        for (int port : {0x80, 0, -1, 70000}) {
            SCOPED_TRACE(std::string(s.name) + " port " + std::to_string(port));
            testing::internal::CaptureStderr();
            const long result = s.call(port);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), refusal_message(s, port));
            EXPECT_EQ(result, 65535);
        }
    }
    // Checked once for all 24 refused calls, six services on four ports, since nothing resets the
    // record between them.
    EXPECT_TRUE(machine.reads.empty());
    EXPECT_TRUE(machine.writes.empty());
}

TEST_F(PortServices, AsksAgainOnEveryCallAndEachCallReportsForItself) {
    for (const service& s : SERVICES) {
        SCOPED_TRACE(s.name);
        machine = fake_machine{};
        testing::internal::CaptureStderr();
        const long granted = s.call(0x60);
        machine.grant = false;
        const long refused = s.call(0x60);
        machine.grant = true;
        const long granted_again = s.call(0x60);
        // One message for three calls: only the refused one in the middle writes. The record then
        // holds three requests but two accesses.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), refusal_message(s, 0x60));
        EXPECT_EQ(machine.requests.size(), 3u);
        EXPECT_EQ(refused, 65535);
        EXPECT_EQ(granted, granted_again);
        EXPECT_EQ((s.writes ? machine.writes : machine.reads).size(), 2u);
    }
}

TEST_F(PortServices, ReadsGiveTheValueOfTheirWidthWithoutSign) {
    struct read_case {
        const char* name;
        long (*read)(int);
        std::uint32_t held;
        long expected;
    };
    // The values must come back unsigned: a long of all ones is 4294967295, not -1, which takes a
    // long wider than 32 bits.
    const read_case cases[] = {
        {"byte", port_read_byte, 0xAB, 0xAB},
        {"byte holding 0xFF", port_read_byte, 0xFF, 255},
        // A word of 0xFFFF cannot be told from a refusal.
        {"word holding 0xFFFF", port_read_word, 0xFFFF, 65535},
        {"word", port_read_word, 0x1234, 0x1234},
        {"long", port_read_long, 0x89ABCDEF, 0x89ABCDEFL},
        {"long holding all ones", port_read_long, 0xFFFFFFFF, 4294967295L},
        {"long holding 65535", port_read_long, 65535, 65535},
    };
    for (const read_case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.port_values[0x300] = c.held;
        EXPECT_EQ(c.read(0x300), c.expected);
    }
}

TEST_F(PortServices, WritesPutTheLowBitsOfTheirWidthAndReturnTheValueUnchanged) {
    struct write_case {
        const char* name;
        long (*write)(int, long);
        int width;
        long value;
        std::uint32_t written;
    };
    // Only the written value is cut: 300 - 256 = 44, 70000 - 65536 = 4464, and 0x123456789 loses
    // its leading 1. The return value is compared with the uncut argument.
    const write_case cases[] = {
        {"byte 300", port_write_byte, 1, 300, 44},
        {"byte 255", port_write_byte, 1, 255, 255},
        {"byte -1", port_write_byte, 1, -1, 0xFF},
        {"word 70000", port_write_word, 2, 70000, 4464},
        {"word 65535", port_write_word, 2, 65535, 0xFFFF},
        {"word -2", port_write_word, 2, -2, 0xFFFE},
        {"long beyond 32 bits", port_write_long, 4, 0x123456789L, 0x23456789},
        {"long -1", port_write_long, 4, -1, 0xFFFFFFFF},
    };
    for (const write_case& c : cases) {
        SCOPED_TRACE(c.name);
        machine.writes.clear();
        EXPECT_EQ(c.write(0x378, c.value), c.value);
        const std::vector<port_access> expected = {{c.width, 0x378, c.written}};
        EXPECT_EQ(machine.writes, expected);
    }
}

TEST_F(PortServices, InstructionsUseTheLow16BitsOfThePortNumber) {
    port_write_byte(0x10378, 1);
    port_read_word(0x10060);
    // The request carries the full number, 0x10378, while the instruction gets 0x0378.
    const std::vector<permission_request> requests = {{0x10378, 1, 1}, {0x10060, 2, 1}};
    EXPECT_EQ(machine.requests, requests);
    EXPECT_EQ(machine.writes.at(0).port, 0x0378);
    EXPECT_EQ(machine.reads.at(0).port, 0x0060);
}

// ---- The real permission request, with instructions that must never run ----

[[noreturn]] void instruction_reached() {
    // _exit skips exit handlers and leaves the stream buffers copied from the parent unwritten.
    // Being noreturn lets the read operations below end without a return value.
    _exit(3);
}

const port_system_operations REAL_REQUEST_NO_INSTRUCTIONS = {
    real_port_system().request_permission,
    [](std::uint16_t) -> std::uint8_t { instruction_reached(); },
    [](std::uint16_t) -> std::uint16_t { instruction_reached(); },
    [](std::uint16_t) -> std::uint32_t { instruction_reached(); },
    [](std::uint16_t, std::uint8_t) { instruction_reached(); },
    [](std::uint16_t, std::uint16_t) { instruction_reached(); },
    [](std::uint16_t, std::uint32_t) { instruction_reached(); },
};

bool has_raw_io_capability() {
    // Version 3 splits the capability set into 32-bit words, hence the array; pid 0 means the
    // caller itself.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) return true;  // unknown: assume the worst
    return (data[CAP_TO_INDEX(CAP_SYS_RAWIO)].effective & CAP_TO_MASK(CAP_SYS_RAWIO)) != 0;
}

void drop_raw_io_capability() {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
    if (syscall(SYS_capget, &header, data) != 0) return;
    data[CAP_TO_INDEX(CAP_SYS_RAWIO)].effective &= ~CAP_TO_MASK(CAP_SYS_RAWIO);
    // The permitted bit goes too, or the process could raise the effective one again. Failure is
    // not reported here: the child checks with has_raw_io_capability and exits with 2.
    data[CAP_TO_INDEX(CAP_SYS_RAWIO)].permitted &= ~CAP_TO_MASK(CAP_SYS_RAWIO);
    syscall(SYS_capset, &header, data);
}

// Runs every service on `port` in a child process whose standard error goes to a pipe;
// gives the child's exit status and what it wrote there.
std::pair<int, std::string> run_services_in_child(int port, bool drop_privilege) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) return {-1, ""};
    // The child can drop its privilege and replace port_system for good, as neither change reaches
    // the test process.
    const pid_t child = fork();
    if (child == 0) {
        // Ends a child that hangs; SIGALRM is 14, so the parent would then give 142.
        alarm(20);
        close(pipe_ends[0]);
        dup2(pipe_ends[1], STDERR_FILENO);
        if (drop_privilege) {
            drop_raw_io_capability();
            if (has_raw_io_capability()) _exit(2);
        }
        port_system = REAL_REQUEST_NO_INSTRUCTIONS;
        int failures = 0;
        for (const service& s : SERVICES)
            failures += s.call(port) != 65535;
        _exit(failures == 0 ? 0 : 4);
    }
    // While the parent holds a write end open, the read loop never sees the end of the pipe.
    close(pipe_ends[1]);
    std::string written;
    char chunk[256];
    ssize_t got;
    // Reading to the end before waiting keeps the child from blocking on a full pipe.
    while ((got = read(pipe_ends[0], chunk, sizeof chunk)) > 0)
        written.append(chunk, got);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal gives 128 plus the signal number, apart from the statuses 0, 2, 3
    // and 4 it exits with itself.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), written};
}

std::string all_refusals(int port) {
    std::string expected;
    for (const service& s : SERVICES)
        expected += refusal_message(s, port);
    return expected;
}

TEST(RealPortPermission, RefusedWithoutTheRawIoPrivilege) {
    const auto [status, written] = run_services_in_child(0x80, true);
    EXPECT_EQ(status, 0) << "2: privilege not dropped, 3: a port instruction ran, 4: result";
    EXPECT_EQ(written, all_refusals(0x80));
}

TEST(RealPortPermission, RefusedForPortsBeyondTheSystemsRange) {
    // The first number past 65535, and a negative one. The privilege is not dropped, so even a
    // privileged run must be refused for these numbers.
    for (int port : {65536, -5}) {
        SCOPED_TRACE(port);
        const auto [status, written] = run_services_in_child(port, false);
        EXPECT_EQ(status, 0) << "3: a port instruction ran, 4: result";
        EXPECT_EQ(written, all_refusals(port));
    }
}

}  // namespace
