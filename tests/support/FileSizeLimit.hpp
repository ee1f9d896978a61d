// Makes every write past a size limit fail, as a full disk does, while the object
// lives (RLIMIT_FSIZE, which binds root too). Each test runs in a process of its own,
// so the limit cannot reach another test; the whole process shares it meanwhile.
#pragma once

#include <csignal>

#include <sys/resource.h>

namespace plimo::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t limit) {
        std::signal(SIGXFSZ, SIG_IGN);  // the write then fails with EFBIG instead of killing us
        getrlimit(RLIMIT_FSIZE, &saved_);
        const rlimit lowered{limit, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
};

}  // namespace plimo::test
