#include "tests/support/TestSupport.h"

#include "engine/platform/CPlatformProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (;;) {
        fs::path candidate = fs::temp_directory_path() / ("bm-test-" + std::to_string(random()));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            m_path = candidate;
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code error;
    // Tests may leave read-only folders behind; make them writable first.
    for (auto it = fs::recursive_directory_iterator(m_path, error); !error && it != fs::end(it); it.increment(error))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(m_path, error);
}

fs::path TempDir::write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
    fs::path full = m_path / relative;
    fs::create_directories(full.parent_path());
    std::ofstream out(full, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return full;
}

fs::path TempDir::write(const std::string& relative, const std::string& text) const {
    return write(relative, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> readAllBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code failed;
    const bool regular = fs::is_regular_file(path, failed);
    const std::uintmax_t size = regular ? fs::file_size(path, failed) : 0;
    if (!regular || failed || size == 0)
        // No size to go by (a pipe, a device): what reading it gives.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // A regular file in one read of its size (byte by byte, the unoptimised,
    // sanitized test code took half a second a megabyte); one that shrank
    // meanwhile gives what it still held.
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
}

bool waitForFile(const fs::path& path) {
    for (int i = 0; i < 3000 && !fs::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return fs::exists(path);
}

const char* const kSanitizerOffEnvironment =
    "ASAN_OPTIONS=handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0:detect_leaks=0";

void setEnvironmentVariable(const char* name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name, value.c_str());
#else
    setenv(name, value.c_str(), 1);
#endif
}

namespace {

// Marks the child that runsInAProcessOfItsOwn() starts.
constexpr const char* kOwnProcessVariable = "BM_TEST_OWN_PROCESS";

// The working folder the program started in, before any test changed it.
const fs::path kStartFolder = [] {
    std::error_code error;
    return fs::current_path(error);
}();

// The test program, found as it was started.
fs::path testProgram() {
    const std::vector<std::string> arguments = testing::internal::GetArgvs();
    if (arguments.empty() || arguments.front().empty())
        return {};
    const fs::path program(arguments.front());
    return program.is_absolute() ? program : kStartFolder / program;
}

} // namespace

bool runsInAProcessOfItsOwn() {
    if (std::getenv(kOwnProcessVariable))
        return true;
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path program = testProgram();
    EXPECT_TRUE(!program.empty() && test) << "no test program to run again";
    if (program.empty() || !test)
        return false;
    const TempDir dir;
    const fs::path output = dir.path() / "output.txt";
    CPlatformProcess child;
    CPlatformProcess::Options options;
    options.environment = {std::string(kOwnProcessVariable) + "=1"};
    options.outputFile = output.string();
    const std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
    EXPECT_TRUE(child.start(program.string(), {filter}, options)) << program;
    PlatformExitStatus status;
    const bool ended = child.waitForExit(240000, &status);
    if (!ended)
        (void)child.kill();
    const std::vector<uint8_t> bytes = readAllBytes(output);
    const std::string text(bytes.begin(), bytes.end());
    // A filter that matches nothing passes as well: the child must have run it.
    const bool ran =
        text.find("[       OK ] " + std::string(test->test_suite_name()) + "." + test->name()) != std::string::npos;
    EXPECT_TRUE(ended && status.exited && status.code == 0 && ran) << "the test in a process of its own:\n" << text;
    return false;
}
