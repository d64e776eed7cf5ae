// What the tests need from the system that differs between POSIX and
// Windows: setting environment variables, and telling which system runs
// the test, so that a case that cannot hold there skips with its reason.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace testing_support {

#ifdef _WIN32
inline constexpr bool kWindows = true;
inline bool DropRootPrivileges() {
    return true;
}
inline void SetEnv(const char* name, const std::string& value) {
    _putenv_s(name, value.c_str());
}
inline void UnsetEnv(const char* name) {
    _putenv_s(name, "");
}
#else
inline constexpr bool kWindows = false;
// Root may write anywhere: a child process that checks a refusal gives up
// root first. False when it could not.
inline bool DropRootPrivileges() {
    return geteuid() != 0 || setuid(65534) == 0;
}
inline void SetEnv(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}
inline void UnsetEnv(const char* name) {
    unsetenv(name);
}
#endif

// An environment variable set for one test and restored afterwards.
class EnvScope {
public:
    EnvScope(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        SetEnv(name, value);
    }
    ~EnvScope() {
        if (old_)
            SetEnv(name_, *old_);
        else
            UnsetEnv(name_);
    }
    EnvScope(const EnvScope&) = delete;
    EnvScope& operator=(const EnvScope&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace testing_support

// Ends a test that cannot hold on Windows, saying why.
#define SKIP_ON_WINDOWS(why) \
    if (::testing_support::kWindows) GTEST_SKIP() << "Not on Windows: " << why
// Ends a test that only holds on Windows, saying why.
#define SKIP_OFF_WINDOWS(why) \
    if (!::testing_support::kWindows) GTEST_SKIP() << "Windows only: " << why
