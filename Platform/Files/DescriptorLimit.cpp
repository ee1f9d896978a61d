/*
 * Reads the soft descriptor limit and raises it to the hard one, answering with the largest size_t
 * when there is no limit or it cannot be read.
 */
#include "Platform/Files/DescriptorLimit.hpp"

#include <limits>

#include <sys/resource.h>

namespace plimo {
namespace {

std::size_t asLimit(rlim_t value) {
    if (value == RLIM_INFINITY || value > std::numeric_limits<std::size_t>::max()) {
        return std::numeric_limits<std::size_t>::max();
    }
    return static_cast<std::size_t>(value);
}

}  // namespace

std::size_t openDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return std::numeric_limits<std::size_t>::max();
    }
    return asLimit(limit.rlim_cur);
}

std::size_t raiseOpenDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return openDescriptorLimit();
    }
    // An unprivileged process may raise its soft limit up to the hard one; a refusal is ignored
    // because the limit is read again below.
    if (limit.rlim_cur != limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        (void)::setrlimit(RLIMIT_NOFILE, &raised);
    }
    return openDescriptorLimit();
}

}  // namespace plimo
