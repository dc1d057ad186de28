// wav_file.cpp — the RIFF WAVE header and a WAV file written in pieces.
#include "media/wav_file.h"

#include <cerrno>
#include <cstring>

#include "core/bytes.h"

namespace zp {

namespace {

// Copies four characters and no terminator, so a tag must have at least four; "fmt " carries its
// trailing space for this.
void PutTag(uint8_t* p, const char* tag) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(tag[i]);
}

}  // namespace

std::vector<uint8_t> WavHeader(uint16_t channels, uint32_t rate, uint16_t bits,
                               uint32_t dataBytes) {
    // Bytes of one sample across the channels: 2 channels of 16 bits give 2 * 16 / 8 = 4, which at
    // a rate of 44100 makes 176400 bytes per second below.
    const uint32_t block = static_cast<uint32_t>(channels) * bits / 8;
    std::vector<uint8_t> b(44);
    uint8_t* p = b.data();
    PutTag(p, "RIFF");
    // Counts what follows this field: "WAVE", the fmt chunk, then the data chunk with its pad. For
    // 5 data bytes that is 4 + 24 + 8 + 5 + 1 = 42, in a file of 50 bytes.
    SetU32(p + 4, 4 + (8 + 16) + (8 + dataBytes + (dataBytes & 1)));
    PutTag(p + 8, "WAVE");
    PutTag(p + 12, "fmt ");
    SetU32(p + 16, 16);
    SetU16(p + 20, static_cast<uint16_t>(1));  // PCM
    SetU16(p + 22, static_cast<uint16_t>(channels));
    SetU32(p + 24, rate);
    SetU32(p + 28, rate * block);  // bytes per second
    SetU16(p + 32, static_cast<uint16_t>(block));
    SetU16(p + 34, static_cast<uint16_t>(bits));
    PutTag(p + 36, "data");
    // Unlike the RIFF size, this one leaves the pad byte out.
    SetU32(p + 40, dataBytes);
    return b;
}

WavFile::~WavFile() {
    if (f_) Close();
}

bool WavFile::Open(const std::string& path, uint16_t channels, uint32_t rate, uint16_t bits,
                   uint32_t dataBytes) {
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) {
        error_ = errno;
        return ok_ = false;
    }
    path_ = path;
    dataBytes_ = dataBytes;
    std::vector<uint8_t> h = WavHeader(channels, rate, bits, dataBytes);
    ok_ = std::fwrite(h.data(), 1, h.size(), f_) == h.size();
    if (!ok_) error_ = errno;
    return ok_;
}

bool WavFile::Write16(const int16_t* samples, size_t n) {
    // Stopping after a failure keeps error_ at the first errno.
    if (!f_ || !ok_) return false;
    std::vector<uint8_t> block(n * 2);
    for (size_t i = 0; i < n; ++i) SetU16(block.data() + 2 * i, static_cast<uint16_t>(samples[i]));
    ok_ = std::fwrite(block.data(), 1, block.size(), f_) == block.size();
    if (!ok_) error_ = errno;
    return ok_;
}

bool WavFile::Close() {
    if (!f_) return false;
    const bool wasOk = ok_;
    if (ok_ && (dataBytes_ & 1)) ok_ = std::fputc(0, f_) != EOF;
    // fwrite may only have filled the stream's buffer, so a full disk can first show here or in
    // fclose.
    if (std::fflush(f_) != 0 || std::ferror(f_)) ok_ = false;
    if (std::fclose(f_) != 0) ok_ = false;
    if (wasOk && !ok_) error_ = errno;
    // Cleared so that the destructor does not close the stream a second time.
    f_ = nullptr;
    // A file whose header promises samples it does not hold is not left behind.
    if (!ok_) std::remove(path_.c_str());
    return ok_;
}

std::string WavFile::Why() const {
    if (ok_) return {};
    return error_ ? std::strerror(error_) : "the file could not be written";
}

}  // namespace zp
