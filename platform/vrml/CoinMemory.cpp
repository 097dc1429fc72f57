#include "platform/vrml/CoinMemory.h"

#include <sys/mman.h>

namespace znHostState {

namespace {
void* reserve = nullptr;
bool failed = false;
}  // namespace

CoinMemoryGuard::CoinMemoryGuard() {
    failed = false;
    // Address space only: no page is touched, so the reserve costs no memory until it is needed.
    void* area = mmap(nullptr, reserveBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1,
                      0);
    reserve = area == MAP_FAILED ? nullptr : area;
    previous = std::set_new_handler(onFailure);
}

CoinMemoryGuard::~CoinMemoryGuard() {
    std::set_new_handler(previous);
    if (reserve) munmap(reserve, reserveBytes);
    reserve = nullptr;
}

bool CoinMemoryGuard::exhausted() {
    return failed;
}

void CoinMemoryGuard::onFailure() {
    failed = true;
    if (reserve) {  // given back, so the allocation that failed succeeds when it is tried again
        munmap(reserve, reserveBytes);
        reserve = nullptr;
        return;
    }
    throw std::bad_alloc();
}

}  // namespace znHostState
