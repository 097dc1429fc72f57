#pragma once
// Internal to the stand-in host: what happens when memory runs out while Coin works.
#include <cstddef>
#include <new>

namespace znHostState {

/// Keeps an allocation failure from being thrown through Coin, which is not written for
/// exceptions (one leaves its locks held and its tables half changed, so the next load hangs
/// and the process crashes at exit). While a guard lives, the first allocation that fails is
/// served from a reserve of address space set aside for it, and the guard is marked exhausted:
/// the input then reads as ended and the conversion stops, so Coin winds down through its own
/// error paths and the file is refused. Only a failure past the reserve throws std::bad_alloc.
/// One guard at a time, on the thread that loads.
class CoinMemoryGuard {
public:
    static constexpr std::size_t reserveBytes = std::size_t(64) << 20;

    CoinMemoryGuard();
    ~CoinMemoryGuard();
    CoinMemoryGuard(const CoinMemoryGuard&) = delete;
    CoinMemoryGuard& operator=(const CoinMemoryGuard&) = delete;

    /// True once an allocation failed while the guard lived.
    static bool exhausted();

private:
    static void onFailure();
    std::new_handler previous;
};

}  // namespace znHostState
