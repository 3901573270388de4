/*
 * Builds sound files in memory as byte strings: plain PCM WAV files assembled from caller-given
 * chunks, test sample generators, Ogg Vorbis through libvorbisenc, and WAV files whose data comes
 * from FFmpeg encoders. The small helpers write little-endian integers and RIFF chunks, and
 * WriteWave and EncodeWave both assemble a chunk body and wrap it with Riff. The samples flow from
 * ToneSamples into SampleBytes for PCM data, or straight into the two encoders as interleaved
 * 16-bit frames.
 */
#include "tools/sound_writer.h"

#include <vorbis/vorbisenc.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vt::tools {

namespace {

// Little-endian: 0x1234 becomes the bytes 0x34, 0x12.
void Put16(std::string* out, uint16_t v) {
  out->push_back(static_cast<char>(v & 0xFF));
  out->push_back(static_cast<char>(v >> 8));
}

void Put32(std::string* out, uint32_t v) {
  Put16(out, static_cast<uint16_t>(v));
  Put16(out, static_cast<uint16_t>(v >> 16));
}

// Only the first four characters of the id are written; the size field counts the unpadded bytes,
// and one zero byte follows an odd size to keep chunks on even offsets.
void PutChunk(std::string* out, const std::string& id, const std::string& bytes) {
  out->append(id.substr(0, 4));
  Put32(out, static_cast<uint32_t>(bytes.size()));
  out->append(bytes);
  if (bytes.size() % 2 != 0) out->push_back('\0');
}

std::string FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avgBytes, uint16_t blockAlign,
                        uint16_t bits, const std::string& extra) {
  std::string f;
  Put16(&f, tag);
  Put16(&f, channels);
  Put32(&f, rate);
  Put32(&f, avgBytes);
  Put16(&f, blockAlign);
  Put16(&f, bits);
  // The extra-size field is written whenever there are extra bytes or the tag is not 1 (PCM), so a
  // non-PCM format with no extra bytes still gets a size of 0.
  if (!extra.empty() || tag != 1) {
    Put16(&f, static_cast<uint16_t>(extra.size()));
    f.append(extra);
  }
  return f;
}

std::string Riff(const std::string& body, std::optional<uint32_t> size) {
  std::string out = "RIFF";
  // The default RIFF size counts the "WAVE" id plus the body, e.g. 4 + 36 = 40 for a 36-byte body.
  Put32(&out, size.value_or(static_cast<uint32_t>(4 + body.size())));
  out.append("WAVE");
  out.append(body);
  return out;
}

}  // namespace

std::string WriteWave(const PcmWave& w) {
  std::string body;
  for (const RiffChunk& c : w.chunksBefore) PutChunk(&body, c.first, c.second);
  // E.g. 2 channels of 16 bits give blockAlign 4, and at 44100 Hz the average byte rate is 176400.
  const uint16_t blockAlign = static_cast<uint16_t>(w.channels * w.bits / 8);
  PutChunk(&body, "fmt ",
           FormatChunk(w.formatTag, w.channels, w.rate, w.rate * blockAlign, blockAlign, w.bits, w.formatExtra));
  for (const RiffChunk& c : w.chunksBetween) PutChunk(&body, c.first, c.second);
  body.append("data");
  // An overriding dataSize changes only the header; the real bytes are always appended in full,
  // then padded to an even length.
  Put32(&body, w.dataSize.value_or(static_cast<uint32_t>(w.data.size())));
  body.append(w.data.begin(), w.data.end());
  if (w.data.size() % 2 != 0) body.push_back('\0');
  return Riff(body, w.riffSize);
}

// For 16 bits each pair of bytes holds k = i / 2 low byte first, so bytes 514 and 515 are 0x01,
// 0x01 for k = 257.
std::vector<uint8_t> RampBytes(size_t bytes, uint16_t bits) {
  std::vector<uint8_t> out(bytes);
  for (size_t i = 0; i < bytes; ++i) {
    if (bits == 8) {
      out[i] = static_cast<uint8_t>(i);
    } else {
      const size_t k = i / 2;
      out[i] = static_cast<uint8_t>(i % 2 == 0 ? k & 0xFF : (k >> 8) & 0xFF);
    }
  }
  return out;
}

std::vector<int16_t> ToneSamples(double hz, uint32_t rate, uint16_t channels, size_t frames, double amplitude) {
  std::vector<int16_t> out(frames * channels);
  const double pi = std::acos(-1.0);
  for (size_t i = 0; i < frames; ++i) {
    // The same value goes to every channel of a frame; e.g. amplitude 0.5 gives a peak of about
    // 16384.
    const double v = std::sin(2.0 * pi * hz * static_cast<double>(i) / rate) * amplitude * 32767.0;
    for (uint16_t c = 0; c < channels; ++c) out[i * channels + c] = static_cast<int16_t>(std::lround(v));
  }
  return out;
}

std::vector<uint8_t> SampleBytes(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> out(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // Casting through uint16_t keeps the two's-complement bits, so -1 is stored as 0xFF, 0xFF.
    const auto v = static_cast<uint16_t>(samples[i]);
    out[2 * i] = static_cast<uint8_t>(v & 0xFF);
    out[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return out;
}

std::string EncodeOggVorbis(const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate, float quality,
                            int serial) {
  vorbis_info info;
  vorbis_info_init(&info);
  // On an encoder setup failure the partly set up info is cleared and an empty string is returned.
  if (vorbis_encode_init_vbr(&info, channels, static_cast<long>(rate), quality) != 0) {
    vorbis_info_clear(&info);
    return {};
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block block;
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, serial);
  std::string out;
  ogg_page page;
  const auto writePage = [&] {
    out.append(reinterpret_cast<const char*>(page.header), static_cast<size_t>(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), static_cast<size_t>(page.body_len));
  };
  ogg_packet header, commentPacket, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &header, &commentPacket, &codebooks);
  ogg_stream_packetin(&stream, &header);
  ogg_stream_packetin(&stream, &commentPacket);
  ogg_stream_packetin(&stream, &codebooks);
  while (ogg_stream_flush(&stream, &page) != 0) writePage();

  const size_t frames = samples.size() / channels;
  constexpr size_t CHUNK = 1024;
  // Pulls every ready block through analysis and the bitrate manager, and writes each page as soon
  // as one is full.
  const auto drain = [&] {
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page) != 0) writePage();
      }
    }
  };
  for (size_t at = 0; at < frames; at += CHUNK) {
    // The last chunk is shorter when frames is not a multiple of 1024; e.g. 2500 frames go in as
    // 1024, 1024 and 452.
    const size_t n = std::min(CHUNK, frames - at);
    float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
    for (size_t i = 0; i < n; ++i)
      for (uint16_t c = 0; c < channels; ++c) buffer[c][i] = samples[(at + i) * channels + c] / 32768.0f;
    vorbis_analysis_wrote(&dsp, static_cast<int>(n));
    drain();
  }
  // Writing zero frames marks the end of the stream so the final blocks are released; the flush
  // afterwards emits the last partial page.
  vorbis_analysis_wrote(&dsp, 0);
  drain();
  while (ogg_stream_flush(&stream, &page) != 0) writePage();
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}

std::string EncodeWave(WaveCodec codec, const std::vector<int16_t>& samples, uint16_t channels, uint32_t rate) {
  // Sets FFmpeg's process-wide log level, silencing encoder messages for the rest of the program
  // too.
  av_log_set_level(AV_LOG_QUIET);
  const char* name = nullptr;
  uint16_t tag = 0;
  switch (codec) {
    case WaveCodec::IMA_ADPCM:
      name = "adpcm_ima_wav";
      tag = 0x11;
      break;
    case WaveCodec::MS_ADPCM:
      name = "adpcm_ms";
      tag = 0x02;
      break;
    case WaveCodec::MULAW:
      name = "pcm_mulaw";
      tag = 0x07;
      break;
    case WaveCodec::ALAW:
      name = "pcm_alaw";
      tag = 0x06;
      break;
    case WaveCodec::GSM:
      name = "libgsm_ms";
      tag = 0x31;
      break;
    case WaveCodec::MP3:
      name = "libmp3lame";
      tag = 0x55;
      break;
  }
  const AVCodec* encoder = avcodec_find_encoder_by_name(name);
  if (encoder == nullptr) return {};
  AVCodecContext* ctx = avcodec_alloc_context3(encoder);
  AVSampleFormat format = AV_SAMPLE_FMT_S16;
  // Prefers a 16-bit format when the encoder lists one, otherwise keeps its first listed format;
  // with both offered, whichever is listed later wins.
  if (encoder->sample_fmts != nullptr) {
    format = encoder->sample_fmts[0];
    for (const AVSampleFormat* f = encoder->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
      if (*f == AV_SAMPLE_FMT_S16 || *f == AV_SAMPLE_FMT_S16P) format = *f;
  }
  ctx->sample_fmt = format;
  ctx->sample_rate = static_cast<int>(rate);
  av_channel_layout_default(&ctx->ch_layout, channels);
  if (codec == WaveCodec::MP3) ctx->bit_rate = 64000;
  // Set before the encoder is opened, because opening reads it for these ADPCM encoders.
  if (codec == WaveCodec::IMA_ADPCM || codec == WaveCodec::MS_ADPCM) ctx->block_align = 256 * channels;
  std::string data;
  if (avcodec_open2(ctx, encoder, nullptr) < 0) {
    avcodec_free_context(&ctx);
    return {};
  }
  AVFrame* frame = av_frame_alloc();
  AVPacket* packet = av_packet_alloc();
  // Encoders that report no fixed frame size are fed 1024 frames at a time.
  const int frameSize = ctx->frame_size > 0 ? ctx->frame_size : 1024;
  const size_t frames = samples.size() / channels;
  const auto take = [&] {
    while (avcodec_receive_packet(ctx, packet) == 0) {
      data.append(reinterpret_cast<const char*>(packet->data), static_cast<size_t>(packet->size));
      av_packet_unref(packet);
    }
  };
  for (size_t at = 0; at < frames; at += static_cast<size_t>(frameSize)) {
    frame->nb_samples = frameSize;
    frame->format = format;
    av_channel_layout_copy(&frame->ch_layout, &ctx->ch_layout);
    frame->sample_rate = ctx->sample_rate;
    av_frame_get_buffer(frame, 0);
    for (int i = 0; i < frameSize; ++i) {
      for (int c = 0; c < channels; ++c) {
        const size_t k = at + static_cast<size_t>(i);
        // Positions past the input fill the last frame with silence, so every frame sent holds
        // exactly frameSize samples.
        const int16_t v = k < frames ? samples[k * channels + static_cast<size_t>(c)] : 0;
        if (format == AV_SAMPLE_FMT_S16P) {
          reinterpret_cast<int16_t*>(frame->extended_data[c])[i] = v;
        } else if (format == AV_SAMPLE_FMT_FLTP) {
          reinterpret_cast<float*>(frame->extended_data[c])[i] = v / 32768.0f;
        } else if (format == AV_SAMPLE_FMT_S32P) {
          reinterpret_cast<int32_t*>(frame->extended_data[c])[i] = v * 65536;
        } else {
          reinterpret_cast<int16_t*>(frame->data[0])[i * channels + c] = v;
        }
      }
    }
    avcodec_send_frame(ctx, frame);
    av_frame_unref(frame);
    take();
  }
  // Sending a null frame starts draining, and take collects the packets still held by the encoder.
  avcodec_send_frame(ctx, nullptr);
  take();
  std::string extra(reinterpret_cast<const char*>(ctx->extradata), static_cast<size_t>(ctx->extradata_size));
  const auto blockAlign = static_cast<uint16_t>(ctx->block_align > 0 ? ctx->block_align : 1);
  const auto bits = static_cast<uint16_t>(ctx->bits_per_coded_sample);
  const uint32_t avgBytes =
      ctx->bit_rate > 0 ? static_cast<uint32_t>(ctx->bit_rate / 8)
                        : static_cast<uint32_t>(static_cast<uint64_t>(rate) * blockAlign / std::max(frameSize, 1));
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&ctx);
  std::string body;
  PutChunk(&body, "fmt ", FormatChunk(tag, channels, rate, avgBytes, blockAlign, bits, extra));
  std::string fact;
  // The fact chunk records the input frame count, not counting the padding added to the last
  // frame.
  Put32(&fact, static_cast<uint32_t>(frames));
  PutChunk(&body, "fact", fact);
  PutChunk(&body, "data", data);
  return Riff(body, std::nullopt);
}

}  // namespace vt::tools
