// wav_file.h — PCM WAV files: the one home for the RIFF WAVE header the tree writes (the
// asset tool's sounds, the sound player's recording of what was heard).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace zp {

// The 44-byte header of a PCM WAV file (RIFF, fmt, data) with dataBytes of samples.
// The RIFF size counts a pad byte when dataBytes is odd.
std::vector<uint8_t> WavHeader(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t dataBytes);

// A WAV file written in pieces: the header at Open, then the samples. Close says
// whether everything reached the disk.
class WavFile {
public:
    WavFile() = default;
    ~WavFile();
    WavFile(const WavFile&) = delete;
    WavFile& operator=(const WavFile&) = delete;

    // Creates path and writes the header for dataBytes of samples; false when it cannot.
    bool Open(const std::string& path, uint16_t channels, uint32_t rate, uint16_t bits,
              uint32_t dataBytes);
    // Appends 16-bit samples, little-endian; false once a write has failed.
    bool Write16(const int16_t* samples, size_t n);
    // Adds the pad byte an odd data size needs and closes; false when any write failed, and
    // then the file is removed (a file closed without Close, too, when a write failed).
    bool Close();
    // Why the file could not be made or written (the system's words for the first failure);
    // empty while nothing failed.
    std::string Why() const;

private:
    std::FILE* f_ = nullptr;
    std::string path_;
    bool ok_ = true;
    int error_ = 0;  // errno at the first failure
    uint32_t dataBytes_ = 0;
};

}  // namespace zp
