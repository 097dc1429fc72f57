// Files that appear whole or not at all: every writer of the runner (binary glTF, glTF with its
// data beside it, PNG) keeps the old file at its name until the new one is complete, and leaves it
// byte for byte, with no temporary beside it, when a write fails (through the write call a test
// can put in place of ::write, and in the runner run with a file size limit or into /dev/full) or
// the process is killed midway.
#include "HandMadeScene.h"
#include "RunnerProcess.h"

#include "tools/view/AtomicFile.h"
#include "tools/view/GltfExport.h"
#include "tools/view/Picture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

using namespace PlmxmlHost;

namespace {

namespace fs = std::filesystem;

/// Puts `call` in the place of ::write while it lives.
class WriteCallInPlace {
public:
    explicit WriteCallInPlace(AtomicFile::WriteCall call) : saved(std::exchange(AtomicFile::writeCall(), call)) {}
    ~WriteCallInPlace() { AtomicFile::writeCall() = std::move(saved); }

private:
    AtomicFile::WriteCall saved;
};

/// A write call that passes `budget` bytes on to the file, then calls `atBudget` instead (which
/// answers as ::write would).
AtomicFile::WriteCall writingUpTo(std::size_t budget, std::function<ssize_t()> atBudget) {
    return [budget, atBudget](int descriptor, const void* bytes, std::size_t size) mutable -> ssize_t {
        if (budget == 0) return atBudget();
        const ssize_t written = ::write(descriptor, bytes, std::min(size, budget));
        if (written > 0) budget -= std::size_t(written);
        return written;
    };
}

ssize_t noSpace() {
    errno = ENOSPC;
    return -1;
}

/// One of the runner's writers: the files it writes, the target first, and how.
struct Writer {
    std::string name;
    std::vector<std::string> files;
    std::function<bool(const std::string& path, std::string& error)> write;
};

std::vector<Writer> writers(const osg::NodePtr& scene) {
    const auto gltf = [scene](const std::string& path, std::string& error) {
        GltfCounts counts;
        return writeGltf(scene, NodeExtras(), path, counts, error);
    };
    const auto png = [](const std::string& path, std::string& error) {
        QImage image(32, 16, QImage::Format_RGB32);
        image.fill(Qt::red);
        return writePng(image, path, error);
    };
    return {{"glb", {"out.glb"}, gltf}, {"gltf", {"out.gltf", "out.bin"}, gltf}, {"png", {"out.png"}, png}};
}

osg::NodePtr triangleScene() {
    return sceneOf({makeGeometry({{0, 0, 0}, {10, 0, 0}, {0, 10, 0}}, {0, 1, 2}, {0, 1})});
}

/// An empty folder of the running test's own (the tests run in parallel processes).
std::string freshFolder(const std::string& name) {
    const std::string folder = std::string(PLMXML_ACTUAL_DIR) + "/whole-files/" +
                               testing::UnitTest::GetInstance()->current_test_info()->name() + "/" + name;
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

/// Every name in `folder`, hidden ones too, sorted.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/// Writes "old <name>" into each of `files` in `folder`; what each holds, by name.
std::map<std::string, std::string> oldFiles(const std::string& folder, const std::vector<std::string>& files) {
    std::map<std::string, std::string> contents;
    for (const std::string& name : files) {
        contents[name] = "old " + name;
        writeFile(folder + "/" + name, contents[name]);
    }
    return contents;
}

/// Whether each file in `folder` holds what `contents` says.
bool holds(const std::string& folder, const std::map<std::string, std::string>& contents) {
    for (const auto& [name, bytes] : contents)
        if (readFile(folder + "/" + name) != bytes) return false;
    return true;
}

mode_t modeOf(const std::string& path) {
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

/// Whether `name` is that of a temporary beside one of `files`: ".FILE." and six characters.
bool isTemporaryOf(const std::string& name, const std::vector<std::string>& files) {
    for (const std::string& file : files)
        if (name.size() == file.size() + 8 && name.compare(0, file.size() + 2, "." + file + ".") == 0) return true;
    return false;
}

/// How many bytes `writer` writes in all, into a folder of its own.
std::size_t bytesWritten(const Writer& writer) {
    const std::string folder = freshFolder(writer.name + "-size");
    std::size_t total = 0;
    const WriteCallInPlace counting([&](int descriptor, const void* bytes, std::size_t size) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written > 0) total += std::size_t(written);
        return written;
    });
    std::string error;
    EXPECT_TRUE(writer.write(folder + "/" + writer.files.front(), error)) << error;
    return total;
}

TEST(AtomicFile, EveryWriterReplacesTheOldFilesOnlyOnceTheNewOnesAreWhole) {
    for (const Writer& writer : writers(triangleScene())) {
        SCOPED_TRACE(writer.name);
        const std::string folder = freshFolder(writer.name);
        const std::string target = folder + "/" + writer.files.front();
        std::string error;
        ASSERT_TRUE(writer.write(target, error)) << error;
        std::map<std::string, std::string> fresh;
        for (const std::string& name : writer.files) fresh[name] = readFile(folder + "/" + name);
        std::vector<std::string> names = writer.files;
        std::sort(names.begin(), names.end());
        EXPECT_EQ(namesIn(folder), names);
        const mode_t mask = ::umask(0);
        ::umask(mask);
        EXPECT_EQ(modeOf(target), 0666 & ~mask);

        // Written again over other files: while any byte is going out, the old ones are there.
        const std::map<std::string, std::string> old = oldFiles(folder, writer.files);
        ::chmod(target.c_str(), 0640);
        int calls = 0, oldAtEveryCall = 0;
        const WriteCallInPlace watching([&](int descriptor, const void* bytes, std::size_t size) {
            ++calls;
            oldAtEveryCall += holds(folder, old) ? 1 : 0;
            return ::write(descriptor, bytes, size);
        });
        ASSERT_TRUE(writer.write(target, error)) << error;
        EXPECT_GT(calls, 0);
        EXPECT_EQ(oldAtEveryCall, calls);
        EXPECT_TRUE(holds(folder, fresh));
        EXPECT_EQ(modeOf(target), 0640u);  // the old file's permissions stay
    }
}

TEST(AtomicFile, AWriteThatFailsLeavesTheOldFilesAndNoTemporary) {
    for (const Writer& writer : writers(triangleScene())) {
        const std::size_t total = bytesWritten(writer);
        ASSERT_GT(total, 2u);
        // At the first byte, midway, and at the last byte (of the data file, for glTF's pair).
        for (const std::size_t failAt : {std::size_t(0), total / 2, total - 1}) {
            SCOPED_TRACE(writer.name + " failing at byte " + std::to_string(failAt));
            const std::string folder = freshFolder(writer.name + "-fails");
            const std::map<std::string, std::string> old = oldFiles(folder, writer.files);
            std::string error;
            {
                const WriteCallInPlace full(writingUpTo(failAt, noSpace));
                EXPECT_FALSE(writer.write(folder + "/" + writer.files.front(), error));
            }
            EXPECT_EQ(error.rfind("cannot write '" + folder + "/out.", 0), 0u) << error;
            EXPECT_NE(error.find("': No space left on device"), std::string::npos) << error;
            EXPECT_TRUE(holds(folder, old));
            EXPECT_EQ(namesIn(folder).size(), old.size());
        }
    }
}

TEST(AtomicFileDeathTest, AKillMidwayLeavesTheOldFilesWhole) {
    for (const Writer& writer : writers(triangleScene())) {
        const std::size_t total = bytesWritten(writer);
        for (const std::size_t killAt : {total / 2, total - 1}) {
            SCOPED_TRACE(writer.name + " killed at byte " + std::to_string(killAt));
            const std::string folder = freshFolder(writer.name + "-killed");
            const std::map<std::string, std::string> old = oldFiles(folder, writer.files);
            const std::string target = folder + "/" + writer.files.front();
            EXPECT_EXIT(
                {
                    const WriteCallInPlace killed(writingUpTo(killAt, [] { return ssize_t(::raise(SIGKILL)); }));
                    std::string error;
                    writer.write(target, error);
                    std::_Exit(0);
                },
                testing::KilledBySignal(SIGKILL), "");
            EXPECT_TRUE(holds(folder, old));
            // What the kill left is hidden beside them.
            std::size_t left = 0;
            for (const std::string& name : namesIn(folder)) {
                if (old.count(name)) continue;
                ++left;
                EXPECT_TRUE(isTemporaryOf(name, writer.files)) << name;
            }
            EXPECT_GE(left, 1u);
        }
    }
}

TEST(AtomicFile, ALinkStaysALinkAndTheFileItNamesIsReplaced) {
    const std::string folder = freshFolder("link");
    writeFile(folder + "/real.png", "old");
    fs::create_symlink("real.png", folder + "/link.png");
    std::string error;
    ASSERT_TRUE(writeWholeFile(folder + "/link.png", "new", 3, error)) << error;
    EXPECT_TRUE(fs::is_symlink(folder + "/link.png"));
    EXPECT_EQ(readFile(folder + "/real.png"), "new");
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"link.png", "real.png"}));
}

/// `text` with each "@" spelt as `folder`.
std::string inFolder(std::string text, const std::string& folder) {
    for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, folder);
    return text;
}

TEST(AtomicFile, TheRunnerExitsOneWithTheReasonAndLeavesTheOldFiles) {
    // Each run on the bundled example, after `shellSetup` in the runner's shell, writes into a
    // fresh folder ("@") of old files and a link "full.gltf" to /dev/full.
    struct Case {
        const char* shellSetup;
        const char* arguments;
        std::vector<std::string> files;
        const char* error;
    };
    // Files of at most 1 KiB; the signal a larger write raises is ignored, so the write fails.
    const char* limited = "ulimit -f 1; trap '' XFSZ;";
    const Case cases[] = {
        {limited, "export --gltf @/car.glb car.plmxml", {"car.glb"}, "cannot write '@/car.glb': File too large"},
        {limited,
         "export --gltf @/car.gltf car.plmxml",
         {"car.gltf", "car.bin"},
         "cannot write '@/car.gltf': File too large"},
        {limited, "render --png @/car.png car.plmxml", {"car.png"}, "cannot write '@/car.png': File too large"},
        {limited, "export --html @/car.html car.plmxml", {"car.html"}, "cannot write '@/car.html': File too large"},
        // A device is written in place, not replaced.
        {"",
         "export --gltf @/full.gltf car.plmxml",
         {"full.bin"},
         "cannot write '@/full.gltf': No space left on device"},
        {"", "render --png /dev/full car.plmxml", {}, "cannot write '/dev/full': No space left on device"},
        {"", "import --json car.plmxml >/dev/full", {}, "cannot write the output: No space left on device"},
    };
    // The page needs a viewer folder: one with a stand-in for three.js.
    const std::string viewer = freshFolder("viewer");
    fs::create_directories(viewer + "/node_modules/three");
    writeFile(viewer + "/three-bundle.js", "export const REVISION = 'test';\n");
    writeFile(viewer + "/node_modules/three/LICENSE", "The MIT License\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const std::string folder = freshFolder("runner");
        std::map<std::string, std::string> old = oldFiles(folder, c.files);
        fs::create_symlink("/dev/full", folder + "/full.gltf");
        const RunnerResult result = runHost(std::string(PLMXML_EXAMPLES) + "/car", inFolder(c.arguments, folder),
                                            "export PLMXML_VIEWER_DIR='" + viewer + "'; " + c.shellSetup);
        EXPECT_EQ(result.status, 1) << result.err;
        EXPECT_NE(result.err.find("plmxml-host: " + inFolder(c.error, folder) + "\n"), std::string::npos) << result.err;
        EXPECT_EQ(result.out.find("exported"), std::string::npos);
        EXPECT_TRUE(holds(folder, old));
        EXPECT_EQ(namesIn(folder).size(), old.size() + 1);
        EXPECT_TRUE(fs::is_symlink(folder + "/full.gltf"));
        EXPECT_TRUE(fs::is_character_file("/dev/full"));
    }
}

TEST(AtomicFile, AFolderThatCannotBeWrittenIsPermissionDenied) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root, which may write into any folder";
    const std::string folder = freshFolder("read-only");
    const std::map<std::string, std::string> old = oldFiles(folder, {"car.glb", "car.gltf", "car.bin", "car.png"});
    ::chmod(folder.c_str(), 0555);
    for (const char* target : {"car.glb", "car.gltf", "car.png"}) {
        SCOPED_TRACE(target);
        const std::string path = folder + "/" + target;
        const std::string command = std::string(path.back() == 'g' ? "render --png '" : "export --gltf '") + path + "'";
        const RunnerResult result = runHost(std::string(PLMXML_EXAMPLES) + "/car", command + " car.plmxml");
        EXPECT_EQ(result.status, 1);
        EXPECT_NE(result.err.find("cannot write '" + path + "': Permission denied"), std::string::npos) << result.err;
        EXPECT_TRUE(holds(folder, old));
    }
    ::chmod(folder.c_str(), 0755);
}

}  // namespace
