#pragma once

#include <utility>

namespace reelvane {

// Runs `onExit` when the scope ends, however it ends, unless dismissed first.
template <typename F> class [[nodiscard]] ScopeGuard {
public:
    explicit ScopeGuard(F onExit) : onExit_(std::move(onExit)) {}
    ~ScopeGuard() {
        if (armed_)
            onExit_();
    }
    ScopeGuard(const ScopeGuard&) = delete;
    ScopeGuard& operator=(const ScopeGuard&) = delete;

    void dismiss() { armed_ = false; }

private:
    F onExit_;
    bool armed_ = true;
};

} // namespace reelvane
