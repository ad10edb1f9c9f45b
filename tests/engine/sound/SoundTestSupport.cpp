/*
 * Implements the sound test helpers in one of two ways, chosen by BM_SOUND_FIXTURES. Without it,
 * the tone, Ogg and raw-sample helpers run sox and oggenc through the shell. With it, they copy
 * fixtures made beforehand and note in a process-wide map which fixture each copy came from. In
 * that build, makeOgg and soxRaw accept only paths that an earlier helper returned. The rest
 * builds WAV bytes little-endian chunk by chunk and wraps bytes in memory files. It also measures
 * rendered sound: the left-channel RMS and zero crossings of stereo 16-bit samples, and a
 * Hann-windowed tone amplitude taken from float recordings read while they grow.
 */
#include "tests/engine/sound/SoundTestSupport.h"

#include "engine/core/CStringW.h"
#include "engine/io/CBufferFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>

namespace fs = std::filesystem;

#ifndef BM_SOUND_FIXTURES

// sox and oggenc run while the test runs.

namespace {

// Runs a shell command quietly; true when it exits with 0.
bool runTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

} // namespace

// A failing command fails the test but still returns the path, so later steps report their own
// errors.
fs::path makeToneWav(const fs::path& folder, const std::string& name, int rate, int channels, int bits, double seconds,
                     int frequency) {
    const fs::path path = folder / name;
    // Eight-bit samples are written unsigned, wider ones signed.
    const std::string encoding = bits == 8 ? "unsigned-integer" : "signed-integer";
    const std::string command = "sox -V1 -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
                                std::to_string(bits) + " -e " + encoding + " '" + path.string() + "' synth " +
                                std::to_string(seconds) + " sine " + std::to_string(frequency) + " vol 0.8";
    EXPECT_TRUE(runTool(command)) << command;
    return path;
}

fs::path makePipedToneWav(const fs::path& folder, const std::string& name, int rate, int channels, double seconds,
                          int frequency) {
    const fs::path path = folder / name;
    // "-t wav -" makes sox write WAV to standard output, and tee copies it into the file. Unlike
    // makeToneWav, no "vol" is applied.
    const std::string command = "sox -V1 -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) +
                                " -b 16 -t wav - synth " + std::to_string(seconds) + " sine " +
                                std::to_string(frequency) + " | tee '" + path.string() + "'";
    EXPECT_TRUE(runTool(command)) << command;
    return path;
}

fs::path makeOgg(const fs::path& wav, const std::string& name) {
    const fs::path path = wav.parent_path() / name;
    // Quality 6, quiet. The output is written beside the WAV file.
    const std::string command = "oggenc -Q -q 6 -o '" + path.string() + "' '" + wav.string() + "'";
    EXPECT_TRUE(runTool(command)) << command;
    return path;
}

std::vector<uint8_t> soxRaw(const fs::path& file, int bits) {
    // The decoded samples go to the file's name plus ".raw", little-endian (-L), and are then read
    // back whole.
    const fs::path out = file.string() + ".raw";
    const std::string encoding = bits == 8 ? "unsigned-integer" : "signed-integer";
    const std::string command = "sox -V1 '" + file.string() + "' -t raw -e " + encoding + " -b " +
                                std::to_string(bits) + " -L '" + out.string() + "'";
    EXPECT_TRUE(runTool(command)) << command;
    return readAllBytes(out);
}

#else

// The build made the fixtures with sox and oggenc (tests/engine/sound/
// CMakeLists.txt lists them) into BM_SOUND_FIXTURES: every tone as a WAV
// file, its Ogg Vorbis encoding, and the samples sox decodes from each. The
// helpers copy them under the names the tests ask for and remember which
// fixture each copy is.

namespace {

// "tone-RATE-CHANNELS-BITS-MILLISECONDSms-FREQUENCY", as the build names them.
std::string toneFixture(const char* kind, int rate, int channels, int bits, double seconds, int frequency) {
    // For example, ("tone", 44100, 2, 16, 0.25, 440) gives "tone-44100-2-16-250ms-440". The
    // seconds are rounded to whole milliseconds.
    return std::string(kind) + "-" + std::to_string(rate) + "-" + std::to_string(channels) + "-" +
           std::to_string(bits) + "-" + std::to_string(std::lround(seconds * 1000)) + "ms-" + std::to_string(frequency);
}

// The fixture file each copy came from.
std::map<fs::path, std::string>& copiedFixtures() {
    // One map for the whole process, kept across tests. A later copy to the same path replaces
    // that path's entry.
    static std::map<fs::path, std::string> copies;
    return copies;
}

fs::path copyFixture(const std::string& fixture, const fs::path& path) {
    const fs::path source = fs::path(BM_SOUND_FIXTURES) / fixture;
    std::error_code error;
    // A failed copy is a non-fatal failure. The path is still recorded and returned.
    if (!fs::copy_file(source, path, fs::copy_options::overwrite_existing, error))
        ADD_FAILURE() << "no fixture " << source.string() << " made by the build (" << error.message() << ")";
    copiedFixtures()[path] = fixture;
    return path;
}

} // namespace

fs::path makeToneWav(const fs::path& folder, const std::string& name, int rate, int channels, int bits, double seconds,
                     int frequency) {
    return copyFixture(toneFixture("tone", rate, channels, bits, seconds, frequency) + ".wav", folder / name);
}

fs::path makePipedToneWav(const fs::path& folder, const std::string& name, int rate, int channels, double seconds,
                          int frequency) {
    // Piped fixtures are always 16-bit.
    return copyFixture(toneFixture("piped", rate, channels, 16, seconds, frequency) + ".wav", folder / name);
}

fs::path makeOgg(const fs::path& wav, const std::string& name) {
    // The lookup compares the path exactly as given, so a differently spelled path to the same
    // file is not found.
    const auto found = copiedFixtures().find(wav);
    if (found == copiedFixtures().end()) {
        ADD_FAILURE() << wav.string() << " is no fixture the build encoded";
        return wav.parent_path() / name;
    }
    // The fixture name with ".ogg" in place of ".wav". Because this copy is recorded too, soxRaw
    // also works on the Ogg file.
    return copyFixture(fs::path(found->second).replace_extension(".ogg").string(), wav.parent_path() / name);
}

std::vector<uint8_t> soxRaw(const fs::path& file, int bits) {
    const auto found = copiedFixtures().find(file);
    if (found == copiedFixtures().end()) {
        ADD_FAILURE() << file.string() << " is no fixture the build decoded";
        return {};
    }
    // The build's raw fixture is the fixture name, the bit width, then ".raw". For example,
    // "tone-44100-2-16-250ms-440.wav" at 16 bits gives "tone-44100-2-16-250ms-440.wav.16.raw".
    return readAllBytes(fs::path(BM_SOUND_FIXTURES) / (found->second + "." + std::to_string(bits) + ".raw"));
}

#endif

CRefHandle<IReadableFile> memoryFile(const std::vector<uint8_t>& bytes, const std::string& name) {
    // The extra byte means the array is never of length zero, even for empty input.
    auto* copy = new uint8_t[bytes.size() + 1];
    if (!bytes.empty())
        std::memcpy(copy, bytes.data(), bytes.size());
    return CRefHandle<IReadableFile>(new CBufferFile(copy, int32_t(bytes.size()), CStringW(name.c_str()), true));
}

// Low byte first. Bits above the lowest 16 are dropped.
void appendLe16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

// For example, 0x12345678 becomes 78 56 34 12.
void appendLe32(std::vector<uint8_t>& out, uint32_t value) {
    appendLe16(out, value);
    appendLe16(out, value >> 16);
}

// The body is built first so the RIFF size is known. That size counts "WAVE", every chunk header,
// body and pad byte, but not the first 8 bytes.
std::vector<uint8_t> riffWave(const std::vector<RiffChunk>& chunks, bool padOdd) {
    std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
    for (const RiffChunk& chunk : chunks) {
        body.insert(body.end(), chunk.id.begin(), chunk.id.end());
        // A claimedSize lets a test write a size that differs from the body actually written.
        appendLe32(body, chunk.claimedSize.value_or(uint32_t(chunk.body.size())));
        body.insert(body.end(), chunk.body.begin(), chunk.body.end());
        // The pad depends on the real body length, not on the claimed size.
        if (padOdd && chunk.body.size() % 2 == 1)
            body.push_back(0);
    }
    std::vector<uint8_t> file = {'R', 'I', 'F', 'F'};
    appendLe32(file, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

std::vector<uint8_t> pcmFormat(int channels, uint32_t rate, int bits) {
    std::vector<uint8_t> out;
    // Bytes per frame. Two channels of 16 bits give 4, and 12 bits round up to 2 bytes per sample.
    const uint32_t block = uint32_t(channels * ((bits + 7) / 8));
    // Format tag 1, the PCM tag.
    appendLe16(out, 1);
    appendLe16(out, uint32_t(channels));
    appendLe32(out, rate);
    // Bytes per second, for example 44100 × 4 = 176400.
    appendLe32(out, rate * block);
    appendLe16(out, block);
    appendLe16(out, uint32_t(bits));
    return out;
}

std::vector<uint8_t> extensibleFormat(int channels, uint32_t rate, int bits, uint32_t mask, uint16_t subTag) {
    std::vector<uint8_t> out = pcmFormat(channels, rate, bits);
    // The first two bytes now read as the tag 0xFFFE, the value readRecording treats as
    // extensible.
    out[0] = 0xFE;
    out[1] = 0xFF;
    // 22 bytes follow: 2 for valid bits, 4 for the mask and 16 for the sub-format GUID. Together
    // with the 16 basic bytes and this 2-byte count, that makes the 40-byte body.
    appendLe16(out, 22);
    appendLe16(out, uint32_t(bits));
    appendLe32(out, mask);
    // The sub-format GUID: the tag, then the fixed tail of the audio GUIDs.
    const uint8_t tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    appendLe16(out, subTag);
    out.insert(out.end(), tail, tail + 14);
    return out;
}

std::vector<uint8_t> pcm16Wav(int channels, uint32_t rate, const std::vector<int16_t>& samples) {
    std::vector<uint8_t> data;
    for (int16_t sample : samples)
        appendLe16(data, uint16_t(sample));
    // No claimed sizes, so both chunk headers give the real body lengths.
    return riffWave({{"fmt ", pcmFormat(channels, rate, 16), {}}, {"data", data, {}}});
}

std::vector<int16_t> toSamples16(const std::vector<uint8_t>& bytes) {
    // An odd last byte is dropped.
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    return samples;
}

double leftRms(const std::vector<int16_t>& stereo) {
    // With less than one frame there is nothing to measure, so the result is 0.
    if (stereo.size() < 2)
        return 0;
    double sum = 0;
    for (size_t i = 0; i < stereo.size(); i += 2)
        sum += double(stereo[i]) * stereo[i];
    // Even indexes hold the left channel, and the sum is divided by the number of frames.
    return std::sqrt(sum / double(stereo.size() / 2));
}

int leftZeroCrossings(const std::vector<int16_t>& stereo) {
    // With hysteresis, so that noise around silence does not count.
    constexpr int16_t margin = 500;
    int crossings = 0;
    int side = 0;
    for (size_t i = 0; i < stereo.size(); i += 2) {
        const int now = stereo[i] > margin ? 1 : (stereo[i] < -margin ? -1 : 0);
        // A crossing counts only between two samples beyond the margin on opposite sides. For
        // example, 600, 100, -100, -600 gives one crossing.
        if (now != 0 && side != 0 && now != side)
            ++crossings;
        if (now != 0)
            side = now;
    }
    return crossings;
}

// OpenAL Soft's wave writer's file, read while it grows.

namespace {

uint32_t readLe16(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8; }
uint32_t readLe32(const uint8_t* p) { return readLe16(p) | readLe16(p + 2) << 16; }

} // namespace

std::optional<Recording> readRecording(const fs::path& path, uint64_t tailFrames) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> header(256);
    // A file shorter than 256 bytes yields nothing, which includes one still being started.
    if (!in.read(reinterpret_cast<char*>(header.data()), std::streamsize(header.size())))
        return std::nullopt;
    // This is the size on disk at this moment, which can differ from the placeholder sizes in the
    // header.
    in.seekg(0, std::ios::end);
    const uint64_t fileSize = uint64_t(in.tellg());
    if (std::memcmp(header.data(), "RIFF", 4) != 0 || std::memcmp(&header[8], "WAVE", 4) != 0)
        return std::nullopt;
    Recording recording;
    uint32_t tag = 0;
    uint32_t bits = 0;
    // Chunks are walked from byte 12, but only within the first 256 bytes.
    for (size_t at = 12; at + 8 <= header.size();) {
        const uint32_t size = readLe32(&header[at + 4]);
        const size_t body = at + 8;
        if (std::memcmp(&header[at], "data", 4) == 0) {
            // Only a 32-bit float format (tag 3) seen before the data chunk is accepted.
            if (tag != 3 || bits != 32 || recording.channels == 0)
                return std::nullopt;
            const uint64_t frameBytes = 4 * recording.channels;
            // The frame count is limited by the bytes actually on disk. For example, with 2
            // channels, 8-byte frames and 8000 bytes after the chunk header give 1000 frames.
            recording.frames = std::min<uint64_t>(size, fileSize - body) / frameBytes;
            // The file counts as closed once the data size is no longer the 0xFFFFFFFF placeholder
            // and the RIFF size matches the file.
            recording.closed = size != 0xFFFFFFFFu && readLe32(&header[4]) == fileSize - 8;
            // A tailFrames of 0 means all frames.
            const uint64_t count = tailFrames ? std::min(tailFrames, recording.frames) : recording.frames;
            std::vector<float> frames(count * recording.channels);
            // Seeks to the first of the last `count` frames.
            in.seekg(std::streamoff(body + (recording.frames - count) * frameBytes));
            if (!in.read(reinterpret_cast<char*>(frames.data()), std::streamsize(frames.size() * 4)))
                return std::nullopt;
            for (uint64_t i = 0; i < count; ++i)
                recording.tail.push_back(frames[i * recording.channels]);
            return recording;
        }
        // A chunk running past the 256 bytes read ends the walk without a result.
        if (size > header.size() - body)
            break;
        if (std::memcmp(&header[at], "fmt ", 4) == 0 && size >= 16) {
            tag = readLe16(&header[body]);
            recording.channels = readLe16(&header[body + 2]);
            recording.rate = readLe32(&header[body + 4]);
            bits = readLe16(&header[body + 14]);
            // The sub-format tag sits at byte 24 of the body, after 16 basic bytes, 2 for size, 2
            // for valid bits and 4 for the mask.
            if (tag == 0xFFFE && size >= 26)
                tag = readLe16(&header[body + 24]); // the sub-format's tag
        }
        // An odd-sized chunk is followed by a pad byte, which is skipped.
        at = body + size + (size & 1);
    }
    return std::nullopt;
}

double toneAmplitude(const float* samples, size_t count, uint32_t rate, double frequency) {
    double re = 0;
    double im = 0;
    double weights = 0;
    for (size_t i = 0; i < count; ++i) {
        // The weight is 0 at the first sample and 1 at the middle one.
        const double weight = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * double(i) / double(count));
        const double phase = 2 * std::numbers::pi * frequency * double(i) / rate;
        re += weight * samples[i] * std::cos(phase);
        im += weight * samples[i] * std::sin(phase);
        weights += weight;
    }
    // Correlating with a complex tone picks up about half the sine's amplitude times the weight
    // sum, so doubling recovers it: a 0.8 sine gives about 0.8. A single sample has weight 0 and
    // so gives 0.
    return weights == 0 ? 0 : 2 * std::hypot(re, im) / weights;
}

double toneLevel(const std::vector<float>& samples, uint32_t rate, double frequency) {
    // One tenth of a second, for example 4410 samples at 44100 Hz. A partial window at the end is
    // ignored, and a rate below 10 gives window 0 and a result of 0.
    const size_t window = rate / 10;
    std::vector<double> levels;
    for (size_t at = 0; window > 0 && at + window <= samples.size(); at += window)
        levels.push_back(toneAmplitude(&samples[at], window, rate, frequency));
    if (levels.empty())
        return 0;
    // The middle element. With an even count it takes the upper middle one, for example index 2 of
    // 4.
    std::nth_element(levels.begin(), levels.begin() + levels.size() / 2, levels.end());
    return levels[levels.size() / 2];
}
