// Our writers of sound files, for tests, fuzz seeds, benchmarks and the
// demo: PCM WAV files (with chunks around the format and data, odd sizes
// padded, sizes that lie), Ogg Vorbis through libvorbisenc (also chained),
// and WAV files of compressed data through FFmpeg's encoders.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vt::tools {

// A chunk of a RIFF file: its four-byte id and its bytes.
using RiffChunk = std::pair<std::string, std::string>;

struct PcmWave {
  uint16_t channels = 1;
  uint32_t rate = 44100;
  uint16_t bits = 16;
  std::vector<uint8_t> data;             // the sample bytes as stored
  std::vector<RiffChunk> chunksBefore;   // before "fmt "
  std::vector<RiffChunk> chunksBetween;  // between "fmt " and "data"
  uint16_t formatTag = 1;
  std::string formatExtra;           // bytes after the format's size field (written for them or another tag)
  std::optional<uint32_t> riffSize;  // instead of the true one
  std::optional<uint32_t> dataSize;  // instead of the true one
};
std::string WriteWave(const PcmWave& wave);

// The ramp: 16-bit samples k = k mod 65,536 (little-endian), or 8-bit bytes
// k mod 256; `bytes` bytes.
std::vector<uint8_t> RampBytes(size_t bytes, uint16_t bits);
// A sine tone, interleaved 16-bit: amplitude 0..1 of full scale.
std::vector<int16_t> ToneSamples(double hz, uint32_t rate, uint16_t channels, size_t frames, double amplitude);
std::vector<uint8_t> SampleBytes(const std::vector<int16_t>& samples);

// Ogg Vorbis of interleaved 16-bit samples (one logical stream with the
// given serial number; the output is the same for the same input).
std::string EncodeOggVorbis(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, float quality = 0.4f,
                            int serial = 1);

enum class WaveCodec { IMA_ADPCM, MS_ADPCM, MULAW, ALAW, GSM, MP3 };
// A WAV file of the samples in that codec (format tag, block size and the
// encoder's extra bytes as the format); empty when the encoder is missing.
std::string EncodeWave(WaveCodec codec, const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate);

}  // namespace vt::tools
