#include "platform/host/JtReadAhead.h"

#include "platform/host/JtNodes.h"

#include <new>
#include <sys/stat.h>

namespace znHostState {

JtReadAhead::Read::Read() = default;

namespace {

/// What a read file holds while it waits: its arrays, its nodes and its materials.
std::uint64_t bytesOf(const JtReadAhead::Read& read) {
    const jt::Model& model = read.result.model;
    std::uint64_t bytes = model.meshes.size() * sizeof(jt::Mesh) + model.materials.size() * sizeof(jt::Material);
    for (const JtMeshArrays& arrays : read.arrays)
        bytes += sizeof arrays + (arrays.positions.size() + arrays.normals.size()) * sizeof(osg::Vec3f) +
                 (arrays.indices.size() + arrays.lines.size()) * sizeof(osg::UInt32);
    for (const jt::Node& node : model.nodes)
        bytes += sizeof(jt::Node) + node.name.size() + node.children.size() * sizeof(std::uint32_t);
    return bytes;
}

}  // namespace

JtReadAhead::JtReadAhead(std::uint64_t maxMeshBytes, unsigned workers, std::uint64_t waitingBound)
    : maxMeshBytes(maxMeshBytes), workerLimit(workers), waitingBound(waitingBound) {}

JtReadAhead::~JtReadAhead() {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stopping = true;
    }
    workersMayGo.notify_all();
    for (std::thread& worker : workers) worker.join();
}

void JtReadAhead::add(const std::string& path) {
    bool wake = false;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (byPath.count(path) != 0) return;
        files.emplace_back();
        try {
            files.back().path = path;
            byPath.emplace(path, files.size() - 1);
        } catch (...) {
            files.pop_back();
            throw;
        }
        // Workers paused by the bound stay asleep: the loads wake them as they make room.
        wake = idleWorkers.load(std::memory_order_relaxed) != 0 && waitingBytes <= waitingBound;
    }
    // Only this thread adds files and workers.
    if (workers.size() < workerLimit) workers.emplace_back([this] { work(); });
    if (wake) workersMayGo.notify_one();
}

void JtReadAhead::work() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        ++idleWorkers;
        workersMayGo.wait(lock, [this] { return stopping || (next < files.size() && waitingBytes <= waitingBound); });
        --idleWorkers;
        if (stopping) return;
        readNext(lock);
    }
}

bool JtReadAhead::readNext(std::unique_lock<std::mutex>& lock) {
    while (next < files.size() && files[next].state != State::Waiting) ++next;
    if (next >= files.size()) return false;
    File& file = files[next++];
    file.state = State::Reading;
    const std::string& path = file.path;
    lock.unlock();

    // A path that names no file is the loader's to report; a spelling of a file begun before (a
    // link, "./" in front) is left to that one's read.
    struct stat info {};
    const bool exists = ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    lock.lock();
    if (!exists || !identities.emplace(std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)).second) {
        file.state = State::Gone;
        fileDone.notify_all();
        return true;
    }
    lock.unlock();

    std::optional<Read> read;
    try {
        read.emplace();
        read->maxMeshBytes = maxMeshBytes;
        read->result = jt::readFile(path, jtReadOptions(maxMeshBytes));
        read->meshBytes = read->result.model.meshByteCount();
        read->arrays = takeJtMeshArrays(read->result.model);
    } catch (...) {
        // The loader reads the file again where the import can see what goes wrong.
        read.reset();
    }
    const std::uint64_t bytes = read ? bytesOf(*read) : 0;

    lock.lock();
    if (file.state == State::Passed || !read) {
        file.state = State::Gone;
    } else {
        file.read = std::move(read);
        file.bytes = bytes;
        file.state = State::Read;
        waitingBytes += bytes;
    }
    fileDone.notify_all();
    return true;
}

void JtReadAhead::pass(File& file) {
    if (file.state == State::Read) {
        waitingBytes -= file.bytes;
        file.read.reset();
        file.state = State::Gone;
    } else if (file.state == State::Reading) {
        file.state = State::Passed;
    } else if (file.state == State::Waiting) {
        file.state = State::Gone;
    }
}

std::optional<JtReadAhead::Read> JtReadAhead::take(const std::string& path) {
    std::unique_lock<std::mutex> lock(mutex);
    const auto found = byPath.find(path);
    if (found == byPath.end()) return std::nullopt;
    const std::size_t index = found->second;
    const bool paused = waitingBytes > waitingBound;
    // The loads follow the list: a file they went past is one they do not need.
    for (; taken < index; ++taken) pass(files[taken]);
    if (taken == index) ++taken;

    File& file = files[index];
    if (file.state == State::Waiting) file.state = State::Gone;
    // While a worker reads it, this thread reads the next file no worker has begun.
    while (file.state == State::Reading)
        if (waitingBytes > waitingBound || !readNext(lock))
            fileDone.wait(lock, [&file] { return file.state != State::Reading; });
    std::optional<Read> read;
    if (file.state == State::Read) {
        read = std::move(file.read);
        file.read.reset();
        waitingBytes -= file.bytes;
        file.state = State::Gone;
    }
    // Workers wait for room only when the waiting models passed the bound.
    const bool room = paused && waitingBytes <= waitingBound;
    lock.unlock();
    if (room) workersMayGo.notify_all();
    return read;
}

}  // namespace znHostState
