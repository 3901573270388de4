// Conversion of compressed WAV data to PCM, in two calls: the PCM format a
// compressed format converts to, and the conversion of a whole data chunk.
// Served by FFmpeg's decoders for the stock set of formats: IMA ADPCM (tag
// 0x11), MS ADPCM (2), A-law (6), mu-law (7), GSM 6.10 (0x31) and MPEG
// Layer-3 (0x55). Results in the manner of the system's compression manager.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/media/audio.h"

namespace plat {

inline constexpr int32_t CONVERT_OK = 0;
inline constexpr int32_t CONVERT_INVALID_HANDLE = 5;
inline constexpr int32_t CONVERT_NO_MEMORY = 7;
inline constexpr int32_t CONVERT_INVALID_FLAG = 10;
inline constexpr int32_t CONVERT_INVALID_PARAMETER = 11;
inline constexpr int32_t CONVERT_NOT_POSSIBLE = 512;

// The largest conversion result (it must fit a 32-bit signed size with room
// for a header).
inline constexpr size_t CONVERT_MAX_OUTPUT_BYTES = 0x7FF00000;

// The most channels and the highest rate a conversion accepts: the stock
// formats never pass them, and a damaged header that claims more would make
// the resampler ask for gigabytes.
inline constexpr int CONVERT_MAX_CHANNELS = 8;
inline constexpr int CONVERT_MAX_RATE = 384000;

// The PCM format of the same channels and rate, 16 bits: CONVERT_OK, or
// CONVERT_INVALID_PARAMETER for a format without channels or rate.
int32_t SuggestPcmFormat(const AudioFormat& source, AudioFormat* pcm);

// Converts a data chunk in the format `format` (formatBytes bytes: the
// 18-byte header as files store it and its extra bytes) into PCM of the
// format `pcm` (from SuggestPcmFormat), appended to out. Damaged blocks are
// passed over. CONVERT_NOT_POSSIBLE for a format outside the set, one with
// more channels or a higher rate than the limits above (in or out), or one its
// decoder refuses; CONVERT_NO_MEMORY when the result would pass
// CONVERT_MAX_OUTPUT_BYTES or memory runs out.
int32_t ConvertToPcm(const uint8_t* format, size_t formatBytes, const uint8_t* data, size_t dataBytes,
                     const AudioFormat& pcm, std::vector<uint8_t>* out);

}  // namespace plat
