// Makes every file of this process refuse to grow past a size, as a full
// disk refuses: a write past it fails with EFBIG (the signal it would raise
// is ignored). The old limit comes back at the end of the scope. POSIX only:
// elsewhere kWorks is false and the limit does nothing.
#pragma once

#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>
#endif

namespace testing_support {

#ifndef _WIN32
class FileSizeLimit {
public:
    static constexpr bool kWorks = true;

    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &old_); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
};
#else
class FileSizeLimit {
public:
    static constexpr bool kWorks = false;
    explicit FileSizeLimit(unsigned long long) {}
};
#endif

}  // namespace testing_support
