// Compressed WAV data to PCM with FFmpeg: the decoder of the format tag
// reads the data chunk in blocks (MPEG audio through its parser), and
// libswresample turns what it gives into interleaved 16-bit samples of the
// suggested format.
#include "platform/media/audio_convert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace plat {
namespace {

// WAV format tags, read from the first two bytes of the format header, that CodecOf maps to an
// FFmpeg decoder.
constexpr uint16_t TAG_MS_ADPCM = 0x0002;
constexpr uint16_t TAG_ALAW = 0x0006;
constexpr uint16_t TAG_MULAW = 0x0007;
constexpr uint16_t TAG_IMA_ADPCM = 0x0011;
constexpr uint16_t TAG_GSM610 = 0x0031;
constexpr uint16_t TAG_MPEG_LAYER3 = 0x0055;

// Any other tag gives AV_CODEC_ID_NONE, which ConvertToPcm answers with CONVERT_NOT_POSSIBLE, as
// it does when FFmpeg has no decoder for the ID.
AVCodecID CodecOf(uint16_t tag) {
  switch (tag) {
    case TAG_MS_ADPCM:
      return AV_CODEC_ID_ADPCM_MS;
    case TAG_ALAW:
      return AV_CODEC_ID_PCM_ALAW;
    case TAG_MULAW:
      return AV_CODEC_ID_PCM_MULAW;
    case TAG_IMA_ADPCM:
      return AV_CODEC_ID_ADPCM_IMA_WAV;
    case TAG_GSM610:
      return AV_CODEC_ID_GSM_MS;
    case TAG_MPEG_LAYER3:
      return AV_CODEC_ID_MP3;
    default:
      return AV_CODEC_ID_NONE;
  }
}

// Little-endian reads; Le32 joins two halves, so the bytes 44 AC 00 00 give 0xAC44, 44100.
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (static_cast<uint32_t>(Le16(p + 2)) << 16); }

// Decoder, parser and resampler of one conversion, freed on every way out.
struct Conversion {
  // All of these are freed in the destructor, so each early return in ConvertToPcm also frees
  // whatever was allocated so far.
  AVCodecContext* codec = nullptr;
  AVCodecParserContext* parser = nullptr;
  SwrContext* resampler = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  AVChannelLayout outLayout{};
  int outRate = 0;
  // The input the resampler was set up for.
  int inFormat = -1;
  int inRate = 0;
  AVChannelLayout inLayout{};
  // The caller's vector, filled as frames are converted. Append keeps its size at or below limit,
  // and sets full when the next conversion would pass that limit.
  std::vector<uint8_t>* out = nullptr;
  size_t limit = 0;
  bool full = false;

  ~Conversion() {
    swr_free(&resampler);
    av_parser_close(parser);
    avcodec_free_context(&codec);
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_channel_layout_uninit(&outLayout);
    av_channel_layout_uninit(&inLayout);
  }

  // Reuses the resampler while the frame's format, rate and layout match. A change in any of them
  // rebuilds it, and that drops whatever samples the old resampler still held. A frame without a
  // rate or channels fails the setup.
  bool SetUpResampler() {
    if (resampler != nullptr && frame->format == inFormat && frame->sample_rate == inRate &&
        av_channel_layout_compare(&frame->ch_layout, &inLayout) == 0)
      return true;
    swr_free(&resampler);
    av_channel_layout_uninit(&inLayout);
    if (frame->sample_rate <= 0 || frame->ch_layout.nb_channels <= 0) return false;
    if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0) return false;
    inFormat = frame->format;
    inRate = frame->sample_rate;
    if (swr_alloc_set_opts2(&resampler, &outLayout, AV_SAMPLE_FMT_S16, outRate, &inLayout,
                            static_cast<AVSampleFormat>(inFormat), inRate, 0, nullptr) < 0)
      return false;
    return swr_init(resampler) >= 0;
  }

  // Converts and appends what the resampler gives for input (null: flush).
  bool Append(const uint8_t** input, int samples) {
    // An upper bound on the output frames for this input plus what the resampler already holds.
    const int room = swr_get_out_samples(resampler, samples);
    if (room <= 0) return true;
    // Each output frame is nb_channels times 2 bytes of S16. For example, stereo with room 1152
    // needs 4608 bytes.
    const size_t bytesPerFrame = static_cast<size_t>(outLayout.nb_channels) * 2;
    const size_t at = out->size();
    // The limit is checked before the vector grows, so out never passes it. The full flag then
    // stops the whole conversion.
    if (at + static_cast<size_t>(room) * bytesPerFrame > limit) {
      full = true;
      return false;
    }
    out->resize(at + static_cast<size_t>(room) * bytesPerFrame);
    uint8_t* target = out->data() + at;
    const int made = swr_convert(resampler, &target, room, input, samples);
    // Shrinks to the frames actually made; if swr_convert fails, the vector goes back to its old
    // size.
    out->resize(at + static_cast<size_t>(std::max(made, 0)) * bytesPerFrame);
    return made >= 0;
  }

  // Takes every frame the decoder has ready.
  bool Drain() {
    // Loops until the decoder needs input or reaches its end. A frame that fails its resampler
    // setup or conversion is dropped, and false is returned only once out is full.
    for (;;) {
      const int r = avcodec_receive_frame(codec, frame);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return true;  // a damaged block: go on with the next
      const bool ok = SetUpResampler() && Append(const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      av_frame_unref(frame);
      if (!ok && full) return false;
    }
  }

  bool Decode(const uint8_t* data, int size) {
    // av_new_packet allocates with the padding the decoders expect; copying into it keeps the
    // parser's or caller's bytes untouched.
    if (av_new_packet(packet, size) < 0) return false;
    std::memcpy(packet->data, data, static_cast<size_t>(size));
    const int r = avcodec_send_packet(codec, packet);
    av_packet_unref(packet);
    if (r < 0 && r != AVERROR(EAGAIN)) return true;  // refused block: passed over
    return Drain();
  }
};

// Silences FFmpeg's logging once per process; call_once makes this hold for concurrent first calls
// too.
void QuietLibraries() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

// Keeps the source's channels and rate and makes the samples 16-bit. For example, 22050 Hz stereo
// gives blockAlign 4 and avgBytesPerSec 88200.
int32_t SuggestPcmFormat(const AudioFormat& source, AudioFormat* pcm) {
  if (pcm == nullptr || source.channels == 0 || source.samplesPerSec == 0) return CONVERT_INVALID_PARAMETER;
  AudioFormat f;
  f.formatTag = AUDIO_FORMAT_PCM;
  f.channels = source.channels;
  f.samplesPerSec = source.samplesPerSec;
  f.bitsPerSample = 16;
  f.blockAlign = static_cast<uint16_t>(f.channels * 2);
  f.avgBytesPerSec = f.samplesPerSec * f.blockAlign;
  f.extraSize = 0;
  *pcm = f;
  return CONVERT_OK;
}

int32_t ConvertToPcm(const uint8_t* format, size_t formatBytes, const uint8_t* data, size_t dataBytes,
                     const AudioFormat& pcm, std::vector<uint8_t>* out) {
  if (format == nullptr || formatBytes < AUDIO_FORMAT_BYTES || out == nullptr || (data == nullptr && dataBytes > 0))
    return CONVERT_INVALID_PARAMETER;
  QuietLibraries();
  const uint16_t tag = Le16(format);
  const int channels = Le16(format + 2);
  // Clamped before the int cast so a huge rate cannot turn negative; the within check below then
  // rejects it.
  const auto rate = static_cast<int>(std::min<uint32_t>(Le32(format + 4), INT32_MAX));
  int blockAlign = Le16(format + 12);
  const int bits = Le16(format + 14);
  // Extra bytes are limited to those actually present after the 18-byte header.
  const size_t extra = std::min<size_t>(Le16(format + 16), formatBytes - AUDIO_FORMAT_BYTES);

  const AVCodecID id = CodecOf(tag);
  const AVCodec* decoder = id != AV_CODEC_ID_NONE ? avcodec_find_decoder(id) : nullptr;
  const auto within = [](int value, int most) { return value > 0 && value <= most; };
  if (decoder == nullptr || !within(channels, CONVERT_MAX_CHANNELS) || !within(rate, CONVERT_MAX_RATE) ||
      !within(pcm.channels, CONVERT_MAX_CHANNELS) || pcm.samplesPerSec == 0 || pcm.samplesPerSec > CONVERT_MAX_RATE)
    return CONVERT_NOT_POSSIBLE;
  // A-law and mu-law take one byte per sample, so a zero block align falls back to one byte per
  // channel.
  if (tag == TAG_ALAW || tag == TAG_MULAW) {
    if (blockAlign <= 0) blockAlign = channels;
  } else if (tag != TAG_MPEG_LAYER3 && blockAlign <= 0) {
    return CONVERT_NOT_POSSIBLE;  // block codecs need their block size
  }

  Conversion c;
  c.out = out;
  c.limit = CONVERT_MAX_OUTPUT_BYTES;
  c.outRate = static_cast<int>(pcm.samplesPerSec);
  av_channel_layout_default(&c.outLayout, pcm.channels);
  c.codec = avcodec_alloc_context3(decoder);
  c.packet = av_packet_alloc();
  c.frame = av_frame_alloc();
  if (c.codec == nullptr || c.packet == nullptr || c.frame == nullptr) return CONVERT_NO_MEMORY;
  c.codec->sample_rate = rate;
  av_channel_layout_default(&c.codec->ch_layout, channels);
  c.codec->block_align = blockAlign;
  c.codec->bits_per_coded_sample = bits;
  if (extra > 0) {
    // The zeroed padding follows FFmpeg's rule for extradata; the codec context owns it from here,
    // and avcodec_free_context frees it.
    c.codec->extradata = static_cast<uint8_t*>(av_mallocz(extra + AV_INPUT_BUFFER_PADDING_SIZE));
    if (c.codec->extradata == nullptr) return CONVERT_NO_MEMORY;
    std::memcpy(c.codec->extradata, format + AUDIO_FORMAT_BYTES, extra);
    c.codec->extradata_size = static_cast<int>(extra);
  }
  if (avcodec_open2(c.codec, decoder, nullptr) < 0) return CONVERT_NOT_POSSIBLE;

  try {
    // MPEG audio is split into frames by the parser, fed up to 1 MiB at a time. The loop stops on
    // a parser error, on full output, or when the parser takes and gives nothing.
    if (tag == TAG_MPEG_LAYER3) {
      c.parser = av_parser_init(id);
      if (c.parser == nullptr) return CONVERT_NOT_POSSIBLE;
      size_t at = 0;
      while (at < dataBytes) {
        uint8_t* piece = nullptr;
        int pieceSize = 0;
        const int chunk = static_cast<int>(std::min<size_t>(dataBytes - at, 1 << 20));
        const int used = av_parser_parse2(c.parser, c.codec, &piece, &pieceSize, data + at, chunk, AV_NOPTS_VALUE,
                                          AV_NOPTS_VALUE, 0);
        if (used < 0) break;
        at += static_cast<size_t>(used);
        if (pieceSize > 0 && !c.Decode(piece, pieceSize)) break;
        if (used == 0 && pieceSize == 0) break;
      }
      // What the parser still holds.
      uint8_t* piece = nullptr;
      int pieceSize = 0;
      // Null input makes the parser hand out the frame it is still holding.
      av_parser_parse2(c.parser, c.codec, &piece, &pieceSize, nullptr, 0, AV_NOPTS_VALUE, AV_NOPTS_VALUE, 0);
      if (pieceSize > 0 && !c.full) c.Decode(piece, pieceSize);
    } else {
      // Whole blocks; the sample formats take many blocks per packet.
      const size_t block = static_cast<size_t>(blockAlign);
      // For A-law and mu-law, one packet holds as many whole blocks as fit in 4096 bytes, with at
      // least one; block 2 gives 4096 and block 3 gives 4095. Other codecs get one block per
      // packet.
      const size_t packetBytes =
          (tag == TAG_ALAW || tag == TAG_MULAW) ? block * std::max<size_t>(1, 4096 / block) : block;
      // A trailing partial block is never sent.
      for (size_t at = 0; at + block <= dataBytes && !c.full; at += packetBytes) {
        // The last packet is cut down to the whole blocks that remain.
        const size_t n = std::min(packetBytes, (dataBytes - at) / block * block);
        if (!c.Decode(data + at, static_cast<int>(n))) break;
      }
    }
    if (!c.full) {
      // A null packet puts the decoder into draining, and Drain then takes its last frames.
      avcodec_send_packet(c.codec, nullptr);
      c.Drain();
    }
    // Null input flushes the samples the resampler still holds.
    if (!c.full && c.resampler != nullptr) c.Append(nullptr, 0);
  } catch (const std::bad_alloc&) {
    return CONVERT_NO_MEMORY;
  }
  // Hitting the output limit is reported as CONVERT_NO_MEMORY, and out keeps what was converted up
  // to that limit.
  return c.full ? CONVERT_NO_MEMORY : CONVERT_OK;
}

}  // namespace plat
