#include "PlimoCore/Reporting/CrashHandler.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <system_error>

#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "Platform/Text/AsciiCase.hpp"
#include "PlimoCore/Utilities/UUID.hpp"

namespace plimo {
namespace {

constexpr std::array<int, 5> kSignals = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr int kMaxFrames = 128;
// Room for the handler, backtrace()'s unwinder and sanitizer-instrumented frames.
constexpr std::size_t kAlternateStackSize = 256 * 1024;
// How long a second crashing thread waits for the first one's report.
constexpr int kSecondThreadWaits = 50;  // of 100 ms

// Everything the handler reads, made before any crash. Plain arrays: the handler
// must not touch anything that allocates or locks.
struct Prepared {
    int folder = -1;  // the crash folder, open
    pid_t pid = 0;
    char reportID[40] = {};
    char header[2048] = {};  // the report's fixed lines
    std::size_t headerLength = 0;
};

Prepared prepared;
std::atomic<bool> installed{false};
std::atomic<pid_t> handlingThread{0};  // the thread writing the report, 0 before any crash

// ---- async-signal-safe helpers: no allocation, no locale, no stdio ----

// A small fixed buffer that the handler assembles lines in.
struct LineBuffer {
    char text[512];
    std::size_t length = 0;

    void add(const char* s) {
        while (*s != '\0' && length < sizeof text) {
            text[length++] = *s++;
        }
    }
    void add(const char* s, std::size_t n) {
        for (std::size_t i = 0; i < n && length < sizeof text; ++i) {
            text[length++] = s[i];
        }
    }
    void addUnsigned(unsigned long long value) {
        char digits[24];
        std::size_t count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count > 0 && length < sizeof text) {
            text[length++] = digits[--count];
        }
    }
    void addSigned(long long value) {
        if (value < 0) {
            add("-");
            addUnsigned(static_cast<unsigned long long>(-(value + 1)) + 1);
        } else {
            addUnsigned(static_cast<unsigned long long>(value));
        }
    }
    void addHex(std::uintptr_t value) {
        add("0x");
        for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
            if (length < sizeof text) {
                text[length++] = "0123456789abcdef"[(value >> shift) & 0xf];
            }
        }
    }
};

bool writeAll(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        length -= static_cast<std::size_t>(written);
    }
    return true;
}

const char* signalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "signal";
    }
}

// "<report id>[-<pid>]<suffix>": a forked child that crashes keeps its own file.
void fileName(LineBuffer& name, pid_t pid, std::string_view suffix) {
    name.add(prepared.reportID);
    if (pid != prepared.pid) {
        name.add("-");
        name.addUnsigned(static_cast<unsigned long long>(pid));
    }
    name.add(suffix.data(), suffix.size());
    name.length = std::min(name.length, sizeof name.text - 1);
    name.text[name.length] = '\0';
}

// Restores the default action and raises `signal` again, so the process dies of it
// with the usual status. Only that signal is unblocked: a pending SIGXFSZ from a
// write past the file-size limit must not become the cause of death.
[[noreturn]] void dieOf(int signal) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);  // reached only when the signal did not end the process
}

// Writes the whole report into `fd`; false when any write failed.
bool writeReport(int fd, int signal, const siginfo_t* info, pid_t pid, pid_t thread) {
    LineBuffer lines;
    lines.add("pid: ");
    lines.addUnsigned(static_cast<unsigned long long>(pid));
    lines.add("\nthread: ");
    lines.addUnsigned(static_cast<unsigned long long>(thread));
    lines.add("\nsignal: ");
    lines.addSigned(signal);
    lines.add(" ");
    lines.add(signalName(signal));
    lines.add("\ncode: ");
    lines.addSigned(info != nullptr ? info->si_code : 0);
    lines.add("\naddress: ");
    lines.addHex(info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0);
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    lines.add("\ntime: ");
    lines.addSigned(now.tv_sec);
    lines.add("\nbacktrace:\n");
    if (!writeAll(fd, prepared.header, prepared.headerLength) || !writeAll(fd, lines.text, lines.length)) {
        return false;
    }
    void* frames[kMaxFrames];
    const int count = ::backtrace(frames, kMaxFrames);
    ::backtrace_symbols_fd(frames, count, fd);
    // backtrace_symbols_fd() reports no failure: the closing line and fsync() tell
    // whether everything reached the disk.
    constexpr char kEnd[] = "end\n";
    return writeAll(fd, kEnd, sizeof kEnd - 1) && ::fsync(fd) == 0;
}

void handleCrash(int signal, siginfo_t* info, void*) {
    const int savedErrno = errno;
    const auto thread = static_cast<pid_t>(::syscall(SYS_gettid));
    pid_t expected = 0;
    if (!handlingThread.compare_exchange_strong(expected, thread)) {
        if (expected != thread) {
            // Another thread is writing the report; it ends the process when done.
            for (int i = 0; i < kSecondThreadWaits; ++i) {
                const timespec pause{0, 100'000'000};
                ::nanosleep(&pause, nullptr);
            }
        }
        dieOf(signal);  // a fault inside the handler itself takes the default action
    }
    const pid_t pid = ::getpid();
    LineBuffer partial;
    fileName(partial, pid, CrashHandler::kPartialSuffix);
    LineBuffer final;
    fileName(final, pid, CrashHandler::kReportSuffix);
    const int fd = ::openat(prepared.folder, partial.text, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const bool whole = writeReport(fd, signal, info, pid, thread);
        ::close(fd);
        if (!whole || ::renameat(prepared.folder, partial.text, prepared.folder, final.text) != 0) {
            ::unlinkat(prepared.folder, partial.text, 0);
        }
    }
    errno = savedErrno;
    dieOf(signal);
}

// ---- preparation, at install() time: allocation allowed ----

int collectBuildID(dl_phdr_info* info, std::size_t, void* data) {
    auto& result = *static_cast<std::string*>(data);
    // The first object listed is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type != PT_NOTE) {
            continue;
        }
        const auto* at = reinterpret_cast<const unsigned char*>(info->dlpi_addr + header.p_vaddr);
        const unsigned char* end = at + header.p_memsz;
        while (at + sizeof(ElfW(Nhdr)) <= end) {
            const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
            const unsigned char* name = at + sizeof(ElfW(Nhdr));
            const unsigned char* desc = name + ((note->n_namesz + 3) & ~3U);
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 && std::memcmp(name, "GNU", 4) == 0 &&
                desc + note->n_descsz <= end) {
                for (std::size_t b = 0; b < note->n_descsz; ++b) {
                    result += "0123456789abcdef"[desc[b] >> 4];
                    result += "0123456789abcdef"[desc[b] & 0xf];
                }
                return 1;
            }
            at = desc + ((note->n_descsz + 3) & ~3U);
        }
    }
    return 1;
}

// One line "key: value" of the fixed part; line breaks in values would forge lines.
void addHeaderLine(std::string& header, std::string_view key, std::string value) {
    std::replace_if(
        value.begin(), value.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }, ' ');
    header.append(key).append(": ").append(value).append("\n");
}

bool installAlternateStack() {
    // Kept for the life of the process: the handler may run at any moment.
    static char* const stack = new char[kAlternateStackSize];
    stack_t alternate{};
    alternate.ss_sp = stack;
    alternate.ss_size = kAlternateStackSize;
    return ::sigaltstack(&alternate, nullptr) == 0;
}

}  // namespace

std::string CrashHandler::programBuildID() {
    std::string buildID;
    ::dl_iterate_phdr(collectBuildID, &buildID);
    return buildID;
}

std::string CrashHandler::reportID() { return installed.load() ? std::string(prepared.reportID) : std::string(); }

bool CrashHandler::install(const std::filesystem::path& folder, const Program& program) {
    if (installed.exchange(true)) {
        return false;
    }
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const int fd = error ? -1 : ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fchmod(fd, 0700) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        installed.store(false);
        return false;
    }
    const std::string id = asciiLowercased(newUUIDString());
    std::string header = "Plimo crash report\n";
    addHeaderLine(header, "report-id", id);
    addHeaderLine(header, "program", program.name);
    addHeaderLine(header, "version", program.version);
    addHeaderLine(header, "build", std::to_string(program.buildNumber));
    addHeaderLine(header, "build-id", programBuildID());
    header.resize(std::min(header.size(), sizeof prepared.header));

    prepared.folder = fd;
    prepared.pid = ::getpid();
    std::memcpy(prepared.reportID, id.c_str(), std::min(id.size() + 1, sizeof prepared.reportID));
    std::memcpy(prepared.header, header.data(), header.size());
    prepared.headerLength = header.size();

    // glibc loads the unwinder (and allocates) on the first backtrace().
    void* frames[4];
    ::backtrace(frames, 4);

    installAlternateStack();
    struct sigaction action {};
    action.sa_sigaction = handleCrash;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals) {
        sigaddset(&action.sa_mask, signal);
    }
    // A write past the file-size limit then fails with EFBIG instead of killing us.
    sigaddset(&action.sa_mask, SIGXFSZ);
    for (const int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
    }
    return true;
}

}  // namespace plimo
