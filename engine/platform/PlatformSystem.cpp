/*
 * Answers questions about the Linux machine and the running program from kernel files and system
 * calls, and opens and reads files without waiting on anything that is not a regular file.
 * readSmallFile loads a kernel file as text, and forEachLine with trim splits it for the parsers.
 * The parsers take text rather than paths, so they can be fed any text. Each query tries its
 * sources in a fixed order and falls back to the next when one cannot be read or parsed.
 */
#include "engine/platform/PlatformSystem.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// Kernel files (/proc, /sys, /etc) report no size; read up to `limit` bytes.
// A longer file is cut at the limit, which is enough for the fields we take
// from the front of it.
bool readSmallFile(const char* path, std::size_t limit, std::string& text) {
    // Cleared first, so a failed open leaves `text` empty; a read error after some data keeps what
    // was read but answers false.
    text.clear();
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[4096];
    bool ok = true;
    // Each append is clamped so that `text` never grows past `limit`: with a limit of 64, a
    // 4096-byte read keeps only 64 bytes.
    while (text.size() < limit) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        if (got == 0)
            break;
        std::size_t take = static_cast<std::size_t>(got);
        if (take > limit - text.size())
            take = limit - text.size();
        text.append(buffer, take);
    }
    ::close(fd);
    return ok;
}

// Only space, tab, CR and LF count as blanks; other whitespace is kept.
std::string_view trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls `visit(line)` for every line of `text`.
template <class Visit> void forEachLine(std::string_view text, Visit visit) {
    // A last line without a newline is still visited, and a trailing newline adds no empty line:
    // "a\n\nb" visits "a", "" and "b". The visitor answers false to stop early.
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!visit(line))
            return;
        if (end == std::string_view::npos)
            return;
        text.remove_prefix(end + 1);
    }
}

// An os-release value: shell-style double quotes (with \" \\ \$ \` escapes),
// single quotes taken literally, or a bare word.
std::string unquoteOsReleaseValue(std::string_view value) {
    value = trim(value);
    std::string out;
    // Single-quoted text is kept byte for byte, backslashes included. A lone quote character is
    // too short for either quoted form and is returned as a bare word.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'')
        return std::string(value.substr(1, value.size() - 2));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
        for (std::size_t i = 0; i < value.size(); ++i) {
            char c = value[i];
            // A backslash before any other character, or at the end, is kept as it is, so "a\nb"
            // stays a\nb.
            if (c == '\\' && i + 1 < value.size()) {
                char next = value[i + 1];
                if (next == '"' || next == '\\' || next == '$' || next == '`') {
                    out += next;
                    ++i;
                    continue;
                }
            }
            out += c;
        }
        return out;
    }
    return std::string(value);
}

} // namespace

// Keys are not trimmed, so "NAME =x" matches nothing; a key given twice keeps its later value.
std::string platformParseOsRelease(std::string_view text) {
    std::string pretty;
    std::string name;
    std::string version;
    forEachLine(text, [&](std::string_view line) {
        line = trim(line);
        if (line.empty() || line.front() == '#')
            return true;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos)
            return true;
        std::string_view key = line.substr(0, equals);
        std::string_view value = line.substr(equals + 1);
        if (key == "PRETTY_NAME")
            pretty = unquoteOsReleaseValue(value);
        else if (key == "NAME")
            name = unquoteOsReleaseValue(value);
        else if (key == "VERSION")
            version = unquoteOsReleaseValue(value);
        return true;
    });
    if (!pretty.empty())
        return pretty;
    // NAME=Foo with VERSION="1 (x)" gives "Foo 1 (x)"; NAME alone gives "Foo"; neither gives an
    // empty string.
    if (!name.empty() && !version.empty())
        return name + " " + version;
    return name;
}

std::string platformOsDescription() {
    struct utsname names {};
    if (::uname(&names) != 0)
        return {};
    // For example "Linux 6.1.0 x86_64".
    std::string kernel = std::string(names.sysname) + " " + names.release + " " + names.machine;

    std::string osRelease;
    std::string distribution;
    // /usr/lib/os-release is tried only when /etc/os-release cannot be read; a readable file that
    // names no distribution does not fall back.
    if (readSmallFile("/etc/os-release", 64 * 1024, osRelease) ||
        readSmallFile("/usr/lib/os-release", 64 * 1024, osRelease))
        distribution = platformParseOsRelease(osRelease);
    if (distribution.empty())
        return kernel;
    return distribution + " (" + kernel + ")";
}

bool platformParseCpuMhz(std::string_view cpuinfo, uint32_t* mhz) {
    bool found = false;
    double value = 0.0;
    forEachLine(cpuinfo, [&](std::string_view line) {
        // The key is trimmed because cpuinfo pads its keys with tabs before the colon.
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos || trim(line.substr(0, colon)) != "cpu MHz")
            return true;
        std::string_view number = trim(line.substr(colon + 1));
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // Only the first entry is judged, so a malformed first entry fails even when later ones
        // would parse.
        found = error == std::errc() && end == number.data() + number.size();
        return false; // only the first processor's entry counts
    });
    // The negated comparisons also reject NaN; the range keeps the rounded value within uint32_t.
    if (!found || !(value >= 0.5) || !(value < 1e6))
        return false;
    if (mhz)
        *mhz = static_cast<uint32_t>(std::lround(value));
    return true;
}

bool platformParseFrequencyKhz(std::string_view text, uint32_t* mhz) {
    std::string_view number = trim(text);
    uint64_t khz = 0;
    auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), khz);
    // from_chars takes no sign for an unsigned type, so "-5" fails. Rounding: 2400000 kHz gives
    // (2400000 + 500) / 1000 = 2400, 1499 gives 1, and 1500 gives 2.
    if (number.empty() || error != std::errc() || end != number.data() + number.size() || khz < 500 ||
        khz >= 1000000000ull)
        return false;
    if (mhz)
        *mhz = static_cast<uint32_t>((khz + 500) / 1000);
    return true;
}

bool platformCpuMhz(uint32_t* mhz) {
    // cpufreq gives the rated speed in kHz; "cpu MHz" in /proc/cpuinfo is the
    // clock of the moment, low while the processor idles.
    std::string text;
    for (const char* path : {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                             "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"}) {
        // readSmallFile clears `text` on each try, and 64 bytes hold a frequency line.
        if (readSmallFile(path, 64, text) && platformParseFrequencyKhz(text, mhz))
            return true;
    }
    return readSmallFile("/proc/cpuinfo", 1024 * 1024, text) && platformParseCpuMhz(text, mhz);
}

bool platformMemoryStatus(uint64_t* totalKb, uint64_t* availableKb) {
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return false;
    // A mem_unit of 0 counts as 1. totalram 2097152 with mem_unit 4096 is 8589934592 bytes, and
    // shifted right by 10 that is 8388608 kB.
    uint64_t unit = info.mem_unit ? info.mem_unit : 1;
    uint64_t total = static_cast<uint64_t>(info.totalram) * unit >> 10;
    uint64_t available = static_cast<uint64_t>(info.freeram) * unit >> 10;

    std::string meminfo;
    if (readSmallFile("/proc/meminfo", 64 * 1024, meminfo)) {
        forEachLine(meminfo, [&](std::string_view line) {
            constexpr std::string_view key = "MemAvailable:";
            if (line.substr(0, key.size()) != key)
                return true;
            std::string_view rest = trim(line.substr(key.size()));
            uint64_t kb = 0;
            auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), kb);
            // The value replaces freeram only when its unit is "kB" and it is not above the total;
            // the first MemAvailable line ends the scan whether or not it parsed.
            if (error == std::errc() && trim(std::string_view(end, rest.data() + rest.size() - end)) == "kB" &&
                kb <= total)
                available = kb;
            return false;
        });
    }
    if (totalKb)
        *totalKb = total;
    if (availableKb)
        *availableKb = available;
    return true;
}

std::string platformExecutablePath() {
    std::vector<char> buffer(1024);
    std::string path;
    for (;;) {
        // readlink neither adds a terminator nor tells of truncation. A result that fills the
        // buffer may be cut, so the buffer doubles from 1024 until 64 KiB and then gives up.
        ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return {};
        if (static_cast<std::size_t>(length) < buffer.size()) {
            path.assign(buffer.data(), static_cast<std::size_t>(length));
            break;
        }
        if (buffer.size() >= 64 * 1024)
            return {};
        buffer.resize(buffer.size() * 2);
    }
    // The kernel appends " (deleted)" once the file is gone. A file whose
    // name really ends so still exists under that name, so it keeps it.
    constexpr std::string_view kDeleted = " (deleted)";
    struct stat info {};
    // lstat rather than stat, so a symlink carrying that name also counts as existing.
    if (path.size() > kDeleted.size() && std::string_view(path).substr(path.size() - kDeleted.size()) == kDeleted &&
        ::lstat(path.c_str(), &info) != 0)
        path.resize(path.size() - kDeleted.size());
    return path;
}

void platformEndProcessNow(int status) { ::_exit(status); }

void platformSleepMilliseconds(uint32_t milliseconds) {
    struct timespec remaining {};
    // 2500 ms gives tv_sec 2 and tv_nsec 500000000. nanosleep writes the time left back into
    // `remaining`, so a retry waits only for the rest.
    remaining.tv_sec = milliseconds / 1000;
    remaining.tv_nsec = static_cast<long>(milliseconds % 1000) * 1000000L;
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

// On Linux the UTF-8 path bytes go to fopen unchanged.
std::FILE* platformOpenFile(const std::string& path, const char* mode) { return std::fopen(path.c_str(), mode); }

std::FILE* platformOpenRegularFile(const std::string& path, std::string* error) {
    // Opened without blocking, so that a FIFO answers at once; its kind is
    // then known from the open handle, not from a name that may change.
    int handle = -1;
    do {
        // Retried while a signal interrupts the open.
        handle = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        if (error)
            *error = std::strerror(errno);
        return nullptr;
    }
    struct stat info {};
    const char* refused = nullptr;
    if (::fstat(handle, &info) != 0)
        refused = std::strerror(errno);
    else if (S_ISDIR(info.st_mode))
        refused = "a folder is in its place";
    else if (S_ISFIFO(info.st_mode))
        refused = "a FIFO is in its place";
    else if (S_ISSOCK(info.st_mode))
        refused = "a socket is in its place";
    else if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        refused = "a device is in its place";
    else if (!S_ISREG(info.st_mode))
        refused = "something that is no file is in its place";
    // Reads of a regular file wait for the disk as they always do.
    const int flags = refused ? 0 : ::fcntl(handle, F_GETFL);
    // Clearing O_NONBLOCK can fail; errno then gives the reason.
    if (!refused && (flags < 0 || ::fcntl(handle, F_SETFL, flags & ~O_NONBLOCK) != 0))
        refused = std::strerror(errno);
    // On success the stream owns `handle`. On any failure the handle is closed here, and `refused`
    // (a literal or a strerror text) is copied into `error`.
    std::FILE* stream = refused ? nullptr : ::fdopen(handle, "rb");
    if (!stream) {
        if (!refused)
            refused = std::strerror(errno);
        if (error)
            *error = refused;
        ::close(handle);
    }
    return stream;
}

std::size_t platformReadFileAt(std::FILE* stream, int64_t offset, void* buffer, std::size_t count) {
    // These cases answer 0, the same as end of file or a failed read.
    if (!stream || offset < 0 || !buffer)
        return 0;
    const int handle = fileno(stream);
    auto* out = static_cast<char*>(buffer);
    std::size_t done = 0;
    while (done < count) {
        // Short reads continue where they stopped: with count 100 and 60 bytes first, the next
        // call asks for 40 at offset + 60.
        const ssize_t got = pread(handle, out + done, count - done, off_t(offset + int64_t(done)));
        if (got < 0 && errno == EINTR)
            continue;
        // An error or end of file ends the loop, answering the bytes gathered so far.
        if (got <= 0)
            break;
        done += std::size_t(got);
    }
    return done;
}
