// The superuser's power to read and write any file, given up on the calling thread
// for a while, so that a test of a refused read or write means the same when it runs
// as root (CI machines often do) as when it runs as a user.
#pragma once

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace plimo::test {

// Drops the capabilities that override file modes from the calling thread's effective
// set, and puts them back when destroyed (they stay in the permitted set). Capabilities
// belong to a thread: work the code under test hands to other threads keeps them.
class WithoutFileAccessOverrides {
public:
    WithoutFileAccessOverrides() {
        if (::syscall(SYS_capget, &header_, saved_) != 0) {
            return;
        }
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER}) {
            reduced[0].effective &= ~(1U << capability);
        }
        dropped_ = ::syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileAccessOverrides() {
        if (dropped_) {
            ::syscall(SYS_capset, &header_, saved_);
        }
    }
    WithoutFileAccessOverrides(const WithoutFileAccessOverrides&) = delete;
    WithoutFileAccessOverrides& operator=(const WithoutFileAccessOverrides&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool dropped_ = false;
};

}  // namespace plimo::test
