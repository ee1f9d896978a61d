// Writes a crash report file when the process dies of a fault: SIGSEGV, SIGBUS,
// SIGILL, SIGFPE or SIGABRT.
//
// Everything the handler needs is prepared by install(): the open crash folder,
// the file names, the report's fixed lines (report id, program, version, build,
// build id) and one call of backtrace() so glibc loads its unwinder before any
// crash. The handler itself runs on an alternate signal stack, allocates nothing,
// takes no lock and logs nothing: it writes the signal, the fault address, the
// time, the thread and the raw backtrace into a new file (mode 0600), renames it
// to its final name "<report id>.crash" once whole, restores the default action
// and raises the signal again, so the process still dies of it. A file that cannot
// be written whole (a full disk, an unwritable folder) is removed again; an
// unfinished one (".partial", left by a kill during the write) is never sent and
// is removed at a later start.
//
// install() runs once per process, from the main thread during launch. Until it
// runs, and in programs that never call it, signals keep their default actions.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace plimo {

class CrashHandler {
public:
    // What a report says about the program that crashed.
    struct Program {
        std::string name;
        std::string version;
        std::int64_t buildNumber = 0;
    };

    static constexpr std::string_view kReportSuffix = ".crash";
    static constexpr std::string_view kPartialSuffix = ".partial";

    CrashHandler() = delete;

    // Makes `folder` (mode 0700, with its parents) and installs the handlers with a
    // new report id. False, installing nothing, when the folder cannot be made or
    // opened, or when handlers are already installed.
    static bool install(const std::filesystem::path& folder, const Program& program);

    // The report id of this process ("" before install()): 36 lower-case
    // hexadecimal digits and hyphens.
    static std::string reportID();

    // The GNU build id of the running program in hexadecimal, "" when it has none.
    static std::string programBuildID();
};

}  // namespace plimo
