#pragma once
// Internal to the stand-in host: the JT files of an import read on worker threads ahead of the
// loads that take them.
#include "platform/host/JtNodes.h"
#include "platform/jt/JtReader.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace znHostState {

/// Reads a list of JT files, in its order and as it grows, on worker threads into plain models: a
/// worker touches no scene graph and no host state. The loads take the files in the same order; a
/// file asked for before any worker began it is left to the caller, and so is each file the loads
/// passed by. A file named again by another spelling is read by its first.
/// Read models waiting to be taken are bounded in bytes: the workers pause while they exceed the
/// bound and go on as the loads take them. A load waiting for a worker reads further files itself.
class JtReadAhead {
public:
    /// One file as a worker read it.
    struct Read {
        Read();                 // out of line: some compilers cannot default-construct it inside the class
        jt::ReadResult result;  ///< its meshes taken into `arrays`
        std::vector<JtMeshArrays> arrays;
        std::uint64_t maxMeshBytes = 0;  ///< the bound on its shapes it was read with
        std::uint64_t meshBytes = 0;     ///< its meshes' bytes as the reader counts them
    };

    /// Reads files with `maxMeshBytes` as the bound on each file's shapes, on up to `workers`
    /// threads, one started with each file added until there are as many.
    JtReadAhead(std::uint64_t maxMeshBytes, unsigned workers, std::uint64_t waitingBound);
    /// Stops the workers once each has finished the file it is reading; what nobody took goes.
    ~JtReadAhead();
    JtReadAhead(const JtReadAhead&) = delete;
    JtReadAhead& operator=(const JtReadAhead&) = delete;

    /// Adds a file at the end of the list; a spelling already in it is not added again.
    void add(const std::string& path);

    /// The read of `path` when a worker made or is making it, waited for; nothing when `path` is
    /// not in the list, no worker began it, or its read failed in a way the caller must see for
    /// itself (memory that ran out, an error thrown).
    std::optional<Read> take(const std::string& path);

private:
    enum class State { Waiting, Reading, Passed, Read, Gone };
    struct File {
        std::string path;
        State state = State::Waiting;
        std::optional<Read> read;
        std::uint64_t bytes = 0;  ///< what the read model holds while it waits
    };

    void work();
    /// Reads the next file no one has begun, the lock let go meanwhile; false when none is left.
    bool readNext(std::unique_lock<std::mutex>& lock);
    /// Lets go of a file the loads will not take.
    void pass(File& file);

    std::deque<File> files;
    std::unordered_map<std::string, std::size_t> byPath;
    std::set<std::pair<std::uint64_t, std::uint64_t>> identities;  ///< device and inode of the files begun
    const std::uint64_t maxMeshBytes;
    const unsigned workerLimit;
    const std::uint64_t waitingBound;

    std::mutex mutex;
    std::condition_variable workersMayGo;  ///< a file was added or taken, or the workers stop
    std::condition_variable fileDone;      ///< a worker finished a file
    std::size_t next = 0;                  ///< the first file no worker has looked at
    std::size_t taken = 0;                 ///< the files before this one were taken or passed by
    std::uint64_t waitingBytes = 0;
    bool stopping = false;
    /// Workers waiting for a file or for room; read without the lock only to skip a wake-up.
    std::atomic<unsigned> idleWorkers{0};
    std::vector<std::thread> workers;
};

}  // namespace znHostState
