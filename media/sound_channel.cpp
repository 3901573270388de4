/*
 * Loads sound files into channels and builds each channel's one-second streaming buffer. A file
 * image is read whole, then OpenChannelDecoder picks one of two paths. The Ogg path probes the
 * image through vorbisfile callbacks over memory. The WAV path walks the RIFF chunks and converts
 * non-PCM data into a PCM WAV image. Both paths end in CreateChannelBuffer, which sizes the buffer
 * and allocates carry, scratch and the device buffer. A load can read, probe and allocate ahead in
 * an OggProbe that OpenOggChannel takes over, and a failed open or a release goes through
 * ReleaseChannel, which waits on the shared write flag before freeing the buffer.
 */
#include "media/sound_channel.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "common/byte_order.h"
#include "common/errors.h"
#include "data/resources.h"
#include "media/ogg_stream.h"
#include "media/sound_requests.h"
#include "media/sound_stream.h"
#include "media/sound_thread.h"
#include "platform/media/audio_convert.h"

namespace vt {

namespace {

constexpr size_t RIFF_HEADER_BYTES = 12;
constexpr size_t CHUNK_HEADER_BYTES = 8;
// The RIFF, fmt and data headers that WritePcmWaveHeader lays down: 12 + 8 + 16 + 8 bytes.
constexpr size_t PCM_WAVE_HEADER_BYTES = 44;
// FindWaveChunks refuses a format chunk shorter than this.
constexpr size_t MIN_FORMAT_CHUNK_BYTES = 14;
// Buffer capabilities: software, frequency, pan, volume, global focus and
// the exact position.
constexpr uint32_t STREAM_BUFFER_FLAGS = plat::AUDIO_CAPS_LOCSOFTWARE | plat::AUDIO_CAPS_CTRLFREQUENCY |
                                         plat::AUDIO_CAPS_CTRLPAN | plat::AUDIO_CAPS_CTRLVOLUME |
                                         plat::AUDIO_CAPS_GLOBALFOCUS | plat::AUDIO_CAPS_GETCURRENTPOSITION2;
static_assert(STREAM_BUFFER_FLAGS == 0x180E8);

// Compares exactly four bytes, so the caller must have checked that four bytes lie inside the
// image.
bool IsId(const uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

// A chunk of a RIFF image: where its data starts and how long it is.
struct Chunk {
  size_t data = 0;
  uint32_t size = 0;
  // For example, a chunk at 12 with size 5 has data at 20 and next at 12 + 8 + 5 + 1 = 26.
  size_t next = 0;  // the chunk after it (data padded to an even size)
};

// The first chunk `id` among the chunks from `from` up to `end`: the walk
// stops at a chunk that does not lie inside, so nothing outside the bounds
// is ever read.
bool FindChunk(const uint8_t* image, size_t from, size_t end, const char* id, Chunk* out) {
  // Positions are 64-bit so that at + 8 + size cannot wrap around when a chunk claims a size near
  // 4 GiB.
  uint64_t at = from;
  while (at + CHUNK_HEADER_BYTES <= end) {
    const uint32_t size = ReadLe32(image + at + 4);
    const uint64_t data = at + CHUNK_HEADER_BYTES;
    // A chunk whose declared data runs past end stops the whole search, even if a later chunk
    // would match.
    if (data + size > end) return false;
    if (IsId(image + at, id)) {
      out->data = static_cast<size_t>(data);
      out->size = size;
      out->next = static_cast<size_t>(data + size + (size & 1));
      return true;
    }
    at = data + size + (size & 1);
  }
  return false;
}

// The fields of a wave format of `bytes` bytes (missing fields read 0).
plat::AudioFormat ParseFormat(const uint8_t* p, size_t bytes) {
  // The zeroed copy lets a short chunk be parsed without reading past it; a 16-byte PCM chunk
  // yields extraSize 0.
  uint8_t header[plat::AUDIO_FORMAT_BYTES] = {};
  std::memcpy(header, p, std::min(bytes, sizeof header));
  plat::AudioFormat f;
  f.formatTag = ReadLe16(header);
  f.channels = ReadLe16(header + 2);
  f.samplesPerSec = ReadLe32(header + 4);
  f.avgBytesPerSec = ReadLe32(header + 8);
  f.blockAlign = ReadLe16(header + 12);
  f.bitsPerSample = ReadLe16(header + 14);
  f.extraSize = ReadLe16(header + 16);
  return f;
}

// The 44-byte header of a PCM WAV image.
void WritePcmWaveHeader(uint8_t* p, const plat::AudioFormat& f, uint32_t dataBytes) {
  std::memcpy(p, "RIFF", 4);
  // The RIFF size counts everything after its own 8 bytes: 44 - 8 + dataBytes.
  WriteLe32(p + 4, static_cast<uint32_t>(36 + dataBytes));
  std::memcpy(p + 8, "WAVEfmt ", 8);
  WriteLe32(p + 16, 16);
  WriteLe16(p + 20, plat::AUDIO_FORMAT_PCM);
  WriteLe16(p + 22, f.channels);
  WriteLe32(p + 24, f.samplesPerSec);
  WriteLe32(p + 28, f.avgBytesPerSec);
  WriteLe16(p + 32, f.blockAlign);
  WriteLe16(p + 34, f.bitsPerSample);
  std::memcpy(p + 36, "data", 4);
  WriteLe32(p + 40, dataBytes);
}

// vorbisfile's callbacks over the stream's file image.
size_t ReadOggMemory(void* destination, size_t size, size_t count, void* source) {
  auto* c = static_cast<OggStream*>(source);
  // Returning 0 at or past the end tells vorbisfile the stream is exhausted.
  if (c->imagePos < 0 || c->imagePos >= c->imageSize) return 0;
  size_t n = size * count;
  const auto left = static_cast<size_t>(c->imageSize - c->imagePos);
  // Clips the request to the bytes left, so the last read returns a short count.
  if (n >= left) n = left;
  std::memcpy(destination, c->image + c->imagePos, n);
  c->imagePos += static_cast<int32_t>(n);
  return n;
}

int SeekOggMemory(void* source, ogg_int64_t offset, int whence) {
  auto* c = static_cast<OggStream*>(source);
  int64_t target;
  switch (whence) {
    case SEEK_SET:
      target = offset;
      break;
    case SEEK_CUR:
      target = c->imagePos + offset;
      break;
    case SEEK_END:
      target = c->imageSize + offset;
      break;
    default:
      return -1;
  }
  // Only positions inside the image.
  if (target < 0 || target > c->imageSize) return -1;
  c->imagePos = static_cast<int32_t>(target);
  return 0;
}

// Nothing to close: the image belongs to the channel, not to the stream.
int CloseOggMemory(void*) { return 0; }

long TellOggMemory(void* source) { return static_cast<OggStream*>(source)->imagePos; }

const ov_callbacks OGG_MEMORY_CALLBACKS = {ReadOggMemory, SeekOggMemory, CloseOggMemory, TellOggMemory};

}  // namespace

SoundChannel* CreateSoundChannel(ObjectNode* node) {
  if (node == nullptr) return nullptr;
  // The default member initialisers of SoundChannel give a new channel its defaults.
  auto* channel = new (std::nothrow) SoundChannel;
  if (channel == nullptr) {
    ReportError(ERROR_OUT_OF_MEMORY, 1);
    return nullptr;
  }
  // The node owns the channel from here; FreeSoundChannel undoes it.
  node->payload = channel;
  return channel;
}

void FreeSoundChannel(SoundChannel* channel) {
  if (channel == nullptr) return;
  // Frees the buffers and the file image before the record itself goes.
  ReleaseChannel(channel);
  delete channel;
}

void BuildSilentWave(uint8_t* out) {
  plat::AudioFormat f;
  f.channels = 1;
  // One byte per sample at 8000 Hz: 8000 bytes a second, so the 4000 data bytes play half a
  // second.
  f.samplesPerSec = 8000;
  f.avgBytesPerSec = 8000;
  f.blockAlign = 1;
  f.bitsPerSample = 8;
  constexpr uint32_t DATA_BYTES = SILENT_WAVE_BYTES - PCM_WAVE_HEADER_BYTES;
  WritePcmWaveHeader(out, f, DATA_BYTES);
  // 0x80 is the midpoint of unsigned 8-bit PCM, which is silence.
  std::memset(out + PCM_WAVE_HEADER_BYTES, 0x80, DATA_BYTES);
}

int32_t OpenSoundFile(SoundChannel* channel, int64_t channelId) {
  // A channel that still holds an image must be released before it is opened again.
  if (channel->fileImage != nullptr) return -1010;
  if (channelId == ROOT_CHANNEL_ID) {
    // The silent wave is malloc'd memory like a read image, so ReleaseChannel frees both with
    // std::free.
    auto* image = static_cast<uint8_t*>(std::calloc(SILENT_WAVE_BYTES, 1));
    if (image == nullptr) return -1020;
    BuildSilentWave(image);
    return OpenReadSoundFile(channel, image, static_cast<int32_t>(SILENT_WAVE_BYTES), nullptr);
  }
  uint8_t* image = nullptr;
  int32_t imageSize = 0;
  if (const int32_t read = ReadSoundFile(channel->fileName, &image, &imageSize); read != 0) return read;
  return OpenReadSoundFile(channel, image, imageSize, nullptr);
}

int32_t ReadSoundFile(const char* fileName, uint8_t** image, int32_t* imageSize) {
  // Loose file, the compiler's hand-over table, the pack index.
  ResourceLocation location;
  if (LocateExact(&location, fileName, 0) <= 0) return -1020;
  if (ReadLocatedFile(&location, fileName) < 0) return -1020;
  // imageSize is an int32_t, so a larger file is refused and its data freed here, since the
  // channel never takes it.
  if (location.size > static_cast<uint32_t>(INT32_MAX)) {
    std::free(location.data);
    return -1020;
  }
  *image = location.data;
  *imageSize = static_cast<int32_t>(location.size);
  return 0;
}

int32_t OpenReadSoundFile(SoundChannel* channel, uint8_t* image, int32_t imageSize, OggProbe* probe) {
  // The channel owns the image from here, so ReleaseChannel frees it on a failure.
  channel->fileImage = image;
  channel->imageSize = imageSize;
  const int32_t result = OpenChannelDecoder(channel, probe);
  // A channel that failed to open keeps nothing, so that it can be loaded again.
  if (result < 0) ReleaseChannel(channel);
  return result;
}

int32_t OpenChannelDecoder(SoundChannel* channel, OggProbe* probe) {
  // With sound off the open succeeds without decoder or buffer; the image stays on the channel.
  if (SoundMode() == 0) return 0;
  switch (channel->sourceType) {
    case SOURCE_TYPE_OGG:
      return OpenOggChannel(channel, probe);
    case SOURCE_TYPE_WAV:
      return OpenWaveChannel(channel);
    default:
      return 0;
  }
}

// The stream reads the channel's image without owning it, so it must be closed before that image
// is freed.
OggStream* OpenOggStream(SoundChannel* channel) { return OpenOggStream(channel->fileImage, channel->imageSize); }

OggStream* OpenOggStream(const uint8_t* image, int32_t imageSize) {
  auto* stream = new (std::nothrow) OggStream;
  if (stream == nullptr) return nullptr;
  stream->image = image;
  stream->imageSize = imageSize;
  // On a failure vorbisfile has already cleared the stream.
  if (ov_open_callbacks(stream, &stream->file, nullptr, 0, OGG_MEMORY_CALLBACKS) != 0) {
    delete stream;
    return nullptr;
  }
  return stream;
}

// Takes the pointer by reference and nulls it, so a second close, as CloseChannelBuffer and
// OpenOggChannel may make, does nothing.
void CloseOggStream(OggStream*& stream) {
  if (stream == nullptr) return;
  ov_clear(&stream->file);
  delete stream;
  stream = nullptr;
}

OggProbe ProbeOggImage(const uint8_t* image, int32_t imageSize) {
  OggProbe probe;
  OggStream* stream = OpenOggStream(image, imageSize);
  if (stream == nullptr) {
    probe.result = -1030;
    return probe;
  }
  const vorbis_info* info = nullptr;
  // Checks run in order and the first failure sets the result: unseekable, then more or fewer than
  // one logical stream, then missing info.
  if (ov_seekable(&stream->file) == 0) {
    probe.result = -1040;
  } else if (ov_streams(&stream->file) != 1) {
    probe.result = -1045;
  } else if ((info = ov_info(&stream->file, -1)) == nullptr) {
    probe.result = -1050;
  } else {
    // Truncates seconds to milliseconds, so 2.5005 s gives 2500.
    probe.lengthMs = static_cast<int64_t>(ov_time_total(&stream->file, -1) * 1000.0);
    probe.channels = info->channels;
    probe.rate = info->rate;
  }
  // Closed on every path: the probe keeps only numbers, never the stream.
  CloseOggStream(stream);
  return probe;
}

namespace {

bool OggFormatFits(int channels, long rate) {
  // Keeps rate * channels * 2 within int32_t and count * 2 within uint16_t; with 2 channels the
  // rate may be at most INT32_MAX / 4.
  return channels > 0 && channels <= 0x7FFF && rate > 0 && rate <= INT32_MAX / (2 * channels);
}

// 16-bit PCM of the probe's channels and rate.
int32_t CreateOggChannelBuffer(SoundChannel* channel, int channels, long rate) {
  const auto count = static_cast<uint16_t>(channels);
  // Two bytes per sample, so 44100 Hz stereo gives 176400 bytes a second and a block of 4.
  return CreateChannelBuffer(channel, count, static_cast<int32_t>(rate), static_cast<int32_t>(rate * channels * 2),
                             static_cast<uint16_t>(count * 2), 16);
}

// Takes the buffers made ahead into a channel that has none: what the
// channel's own CreateChannelBuffer would have left, with its result.
bool TakeProbeBuffers(SoundChannel* channel, OggProbe* probe, int32_t* result) {
  SoundChannel* made = probe->made;
  // Buffers made for another device, or a channel that already holds any of the three, are left in
  // the probe for FreeOggProbe.
  if (made == nullptr || probe->device != g_directSound || channel->carry != nullptr || channel->scratch != nullptr ||
      channel->buffer != nullptr)
    return false;
  channel->format = made->format;
  channel->bytesPerSecond = made->bytesPerSecond;
  channel->bufferBytes = made->bufferBytes;
  // std::exchange empties the probe's channel, so FreeOggProbe cannot free what the channel now
  // owns.
  channel->carry = std::exchange(made->carry, nullptr);
  channel->scratch = std::exchange(made->scratch, nullptr);
  channel->buffer = std::exchange(made->buffer, nullptr);
  *result = probe->madeResult;
  return true;
}

}  // namespace

void MakeOggProbeBuffers(OggProbe* probe) {
  // A failed probe or an unfit format makes nothing, and OpenOggChannel later reports the failure.
  if (probe->result != 0 || !OggFormatFits(probe->channels, probe->rate)) return;
  probe->made = new (std::nothrow) SoundChannel;
  if (probe->made == nullptr) return;
  // Remembers the device, so that TakeProbeBuffers can refuse buffers when g_directSound has
  // changed meanwhile.
  probe->device = g_directSound;
  probe->madeResult = CreateOggChannelBuffer(probe->made, probe->channels, probe->rate);
}

void FreeOggProbe(OggProbe* probe) {
  SoundChannel* made = std::exchange(probe->made, nullptr);
  if (made == nullptr) return;
  std::free(made->carry);
  std::free(made->scratch);
  // Frees whatever a failed or untaken CreateOggChannelBuffer left, piece by piece.
  if (made->buffer != nullptr) plat::ReleaseAudioBuffer(made->buffer);
  delete made;
}

int32_t OpenOggChannel(SoundChannel* channel, OggProbe* probe) {
  // A reopen drops any stream still open over the channel's image.
  CloseOggStream(channel->ogg);
  // Probes here only when the caller brought no probe; otherwise the copy stays empty and unused.
  const OggProbe made = probe == nullptr ? ProbeOggImage(channel->fileImage, channel->imageSize) : OggProbe{};
  const OggProbe& found = probe == nullptr ? made : *probe;
  if (found.result != 0) return found.result;
  channel->lengthMs = found.lengthMs;
  // Truncated to 32 bits through uint32_t, so lengths above INT32_MAX milliseconds wrap.
  channel->loopEndMs = static_cast<int32_t>(static_cast<uint32_t>(channel->lengthMs));
  channel->sourceFormat = SOURCE_FORMAT_OGG;
  if (!OggFormatFits(found.channels, found.rate)) return -1050;
  // Buffers made ahead are taken when they fit; otherwise they are made here, inside the lock.
  if (int32_t result = 0; probe != nullptr && TakeProbeBuffers(channel, probe, &result)) return result;
  return CreateOggChannelBuffer(channel, found.channels, found.rate);
}

int32_t FindWaveChunks(const uint8_t* image, size_t imageSize, const uint8_t** format, uint32_t* formatBytes,
                       const uint8_t** data, uint32_t* dataBytes) {
  if (image == nullptr || imageSize < RIFF_HEADER_BYTES || !IsId(image, "RIFF") || !IsId(image + 8, "WAVE")) return 0;
  // The walk ends at the RIFF size + 8 or at the image's end, whichever is smaller.
  const size_t end = static_cast<size_t>(std::min<uint64_t>(uint64_t{ReadLe32(image + 4)} + 8, imageSize));
  const uint8_t* foundFormat = nullptr;
  uint32_t foundFormatBytes = 0;
  const uint8_t* foundData = nullptr;
  uint32_t foundDataBytes = 0;
  uint64_t at = RIFF_HEADER_BYTES;
  // Stops as soon as both chunks are found; a later chunk that runs past the end is then never
  // looked at.
  while (at + CHUNK_HEADER_BYTES <= end && (foundFormat == nullptr || foundData == nullptr)) {
    const uint32_t size = ReadLe32(image + at + 4);
    const uint64_t body = at + CHUNK_HEADER_BYTES;
    if (body + size > end) return 0;  // a chunk that leaves the image
    // Only the first fmt chunk and the first data chunk count, in either order.
    if (foundFormat == nullptr && IsId(image + at, "fmt ")) {
      if (size < MIN_FORMAT_CHUNK_BYTES) return 0;
      foundFormat = image + body;
      foundFormatBytes = size;
    } else if (foundData == nullptr && IsId(image + at, "data")) {
      foundData = image + body;
      foundDataBytes = size;
    }
    at = body + size + (size & 1);
  }
  if (foundFormat == nullptr || foundData == nullptr) return 0;
  *format = foundFormat;
  *formatBytes = foundFormatBytes;
  *data = foundData;
  *dataBytes = foundDataBytes;
  return 1;
}

int32_t MapAcmError(int32_t result) {
  switch (result) {
    case plat::CONVERT_INVALID_HANDLE:
      return -10330;
    case plat::CONVERT_NO_MEMORY:
      return -10350;
    case plat::CONVERT_INVALID_FLAG:
      return -10320;
    case plat::CONVERT_INVALID_PARAMETER:
      return -10340;
    case plat::CONVERT_NOT_POSSIBLE:
      return -10310;
    default:
      // Any other converter result, success included, gives 0.
      return 0;
  }
}

int32_t OpenWaveChannel(SoundChannel* channel) {
  const uint8_t* image = channel->fileImage;
  if (image == nullptr || channel->imageSize < 0) return -10030;
  const auto imageSize = static_cast<size_t>(channel->imageSize);
  // Too short and not RIFF share one code; a RIFF image without WAVE gets its own.
  if (imageSize < RIFF_HEADER_BYTES || !IsId(image, "RIFF")) return -10040;
  if (!IsId(image + 8, "WAVE")) return -10050;
  const size_t riffEnd = static_cast<size_t>(std::min<uint64_t>(uint64_t{ReadLe32(image + 4)} + 8, imageSize));

  Chunk formatChunk;
  if (!FindChunk(image, RIFF_HEADER_BYTES, riffEnd, "fmt ", &formatChunk)) return -10060;
  // The format as the converter takes it: the 18-byte header and its extra
  // bytes, zero-filled beyond the chunk; an extra size of 0 counts as 18.
  std::vector<uint8_t> formatCopy(std::max<size_t>(formatChunk.size, plat::AUDIO_FORMAT_BYTES), 0);
  std::memcpy(formatCopy.data(), image + formatChunk.data, formatChunk.size);
  Chunk dataChunk;
  // The data chunk is searched only after the format chunk, so a data chunk placed before it gives
  // -10080.
  if (!FindChunk(image, formatChunk.next, riffEnd, "data", &dataChunk)) return -10080;
  if (ReadLe16(formatCopy.data() + 16) == 0) WriteLe16(formatCopy.data() + 16, 18);
  // Shrinks or zero-extends the copy to the header plus its declared extra bytes, the size the
  // converter is given.
  formatCopy.resize(plat::AUDIO_FORMAT_BYTES + ReadLe16(formatCopy.data() + 16), 0);
  const plat::AudioFormat source = ParseFormat(formatCopy.data(), formatCopy.size());

  plat::AudioFormat pcm;
  if (source.formatTag == plat::AUDIO_FORMAT_PCM) {
    const uint8_t* format = nullptr;
    uint32_t formatBytes = 0;
    const uint8_t* data = nullptr;
    uint32_t dataBytes = 0;
    // PCM data is played in place, so its format and data are taken from the chunks in the image.
    if (FindWaveChunks(image, imageSize, &format, &formatBytes, &data, &dataBytes) == 0) return -10090;
    pcm = ParseFormat(format, formatBytes);
    // PCM carries no extra format bytes into the buffer's format.
    pcm.extraSize = 0;
    channel->sourceFormat = SOURCE_FORMAT_PCM;
    channel->pcmData = data;
    channel->pcmSize = dataBytes;
  } else {
    if (plat::SuggestPcmFormat(source, &pcm) != plat::CONVERT_OK) return -10200;
    std::vector<uint8_t> converted;
    const int32_t mapped = MapAcmError(plat::ConvertToPcm(formatCopy.data(), formatCopy.size(), image + dataChunk.data,
                                                          dataChunk.size, pcm, &converted));
    if (mapped != 0) return mapped;
    // The converted samples as a PCM WAV image, so that a later reopen (a
    // resume) finds a file it can read.
    auto* output = static_cast<uint8_t*>(std::malloc(PCM_WAVE_HEADER_BYTES + converted.size()));
    if (output == nullptr) return -10220;
    WritePcmWaveHeader(output, pcm, static_cast<uint32_t>(converted.size()));
    if (!converted.empty()) std::memcpy(output + PCM_WAVE_HEADER_BYTES, converted.data(), converted.size());
    // The original compressed image is freed only once the converted one exists.
    std::free(channel->fileImage);
    channel->fileImage = output;
    channel->imageSize = static_cast<int32_t>(PCM_WAVE_HEADER_BYTES + converted.size());
    channel->sourceFormat = SOURCE_FORMAT_CONVERTED;
    // pcmData points into fileImage, so it is valid only as long as the image is.
    channel->pcmData = output + PCM_WAVE_HEADER_BYTES;
    channel->pcmSize = static_cast<uint32_t>(converted.size());
  }
  // Data shorter than one block, or without block size or rate, cannot be
  // streamed.
  if (pcm.blockAlign == 0 || pcm.samplesPerSec == 0 || pcm.samplesPerSec > INT32_MAX ||
      channel->pcmSize < pcm.blockAlign)
    return -10090;
  channel->format = pcm;
  const double product = static_cast<double>(pcm.blockAlign) * pcm.samplesPerSec;
  // Bytes over bytes per second: 88200 bytes at block 2 and 22050 Hz give 2000 ms.
  channel->lengthMs = static_cast<int64_t>(static_cast<double>(channel->pcmSize) / product * 1000.0);
  channel->loopEndMs = static_cast<int32_t>(static_cast<uint32_t>(channel->lengthMs));
  return CreateChannelBuffer(channel, pcm.channels, static_cast<int32_t>(pcm.samplesPerSec),
                             static_cast<int32_t>(pcm.avgBytesPerSec), pcm.blockAlign, pcm.bitsPerSample);
}

int32_t CreateChannelBuffer(SoundChannel* channel, uint16_t channels, int32_t rate, int32_t bytesPerSecond,
                            uint16_t blockAlign, uint16_t bits) {
  // One second, cut to a whole number of blocks in each half.
  const uint64_t second = static_cast<uint64_t>(std::max(rate, 0)) * blockAlign;
  const uint64_t halves = uint64_t{2} * blockAlign;
  // For 11025 Hz mono 8-bit: second 11025, halves 2, bytes 11024, so each half holds 5512 whole
  // blocks.
  const uint64_t bytes = halves != 0 ? second - second % halves : 0;
  // The format and sizes are set before any allocation, so they stand even when this fails.
  channel->format = plat::AudioFormat{};
  channel->format.formatTag = plat::AUDIO_FORMAT_PCM;
  channel->format.channels = channels;
  channel->format.samplesPerSec = static_cast<uint32_t>(std::max(rate, 0));
  channel->format.avgBytesPerSec = static_cast<uint32_t>(bytesPerSecond);
  channel->format.blockAlign = blockAlign;
  channel->format.bitsPerSample = bits;
  channel->bytesPerSecond = static_cast<int64_t>(second);
  channel->bufferBytes = static_cast<uint32_t>(std::min<uint64_t>(bytes, UINT32_MAX));

  // Returns before allocating anything when carry is already held; allocations made before a later
  // failure stay on the channel for ReleaseChannel.
  if (channel->carry != nullptr) return -1060;
  channel->carry = static_cast<uint8_t*>(std::calloc(CARRY_BYTES, 1));
  if (channel->carry == nullptr) return -1070;
  if (channel->scratch != nullptr) return -1080;
  // A second that no buffer could hold is refused as an allocation failure.
  if (bytes == 0 || bytes > plat::AUDIO_MAX_BUFFER_BYTES) return -1090;
  // Scratch holds one half plus room for the bytes that spill into carry.
  channel->scratch = static_cast<uint8_t*>(std::calloc(channel->bufferBytes / 2 + CARRY_BYTES, 1));
  if (channel->scratch == nullptr) return -1090;
  // Without a device there is no buffer, and the channel still opens with result 0.
  if (g_directSound != nullptr) {
    if (plat::CreateAudioBuffer(g_directSound, STREAM_BUFFER_FLAGS, channel->bufferBytes, channel->format,
                                &channel->buffer) != plat::AUDIO_OK) {
      channel->buffer = nullptr;
      return -1120;
    }
  }
  return 0;
}

int32_t StopSoundBuffer(SoundChannel* channel) {
  // 0 when there is no device or no buffer, 1 after a stop.
  if (g_directSound == nullptr || channel->buffer == nullptr) return 0;
  plat::StopAudioBuffer(channel->buffer);
  return 1;
}

void (*g_bufferReleaseWaitHook)() = nullptr;

namespace {

// Whether the sound thread writes a half outside the engine lock.
struct BufferWrite {
  std::mutex mutex;
  std::condition_variable ended;
  bool writing = false;
};
BufferWrite g_bufferWrite;

// Waits for the write in progress (a release, inside the lock).
void WaitForBufferWrite() {
  std::unique_lock<std::mutex> lock(g_bufferWrite.mutex);
  // One flag for all channels: a release waits for any write in progress, not only one into its
  // own buffer.
  if (!g_bufferWrite.writing) return;
  if (g_bufferReleaseWaitHook != nullptr) g_bufferReleaseWaitHook();
  // The predicate guards against spurious wakeups and a write that ends before the wait begins.
  g_bufferWrite.ended.wait(lock, [] { return !g_bufferWrite.writing; });
}

}  // namespace

void BeginBufferWrite() {
  std::lock_guard<std::mutex> lock(g_bufferWrite.mutex);
  g_bufferWrite.writing = true;
}

void EndBufferWrite() {
  {
    std::lock_guard<std::mutex> lock(g_bufferWrite.mutex);
    g_bufferWrite.writing = false;
  }
  // Notified after the mutex is released, so a waiter wakes to a free lock.
  g_bufferWrite.ended.notify_all();
}

void CloseChannelBuffer(SoundChannel* channel) {
  // Moves the count on first, so a half decoded elsewhere meanwhile is dropped rather than
  // written.
  ++channel->refillGeneration;
  StopSoundBuffer(channel);
  if (channel->buffer != nullptr) {
    // A half may be on its way into this buffer.
    WaitForBufferWrite();
    // Released only after the write has ended, so no half lands in freed memory.
    plat::ReleaseAudioBuffer(channel->buffer);
    channel->buffer = nullptr;
  }
  std::free(channel->scratch);
  channel->scratch = nullptr;
  std::free(channel->carry);
  channel->carry = nullptr;
  // The Ogg stream goes too, since the next open seeks anew.
  CloseOggStream(channel->ogg);
}

void ReleaseChannel(SoundChannel* channel) {
  CloseChannelBuffer(channel);
  // An image that a refill or a start's first half decodes outside the
  // lock is freed after it.
  const bool refillTook = ReleaseHalfRefill(channel);
  // Passes the image on only when the refill did not take it, so at most one holder frees it
  // later.
  const bool startTook = ReleaseSoundCommandWork(channel, refillTook ? nullptr : channel->fileImage);
  // Freed here only when no work outside the lock still decodes from it.
  if (!refillTook && !startTook) std::free(channel->fileImage);
  channel->fileImage = nullptr;
  channel->pcmData = nullptr;
  channel->pcmSize = 0;
  channel->imageSize = 0;
  // The file name, source type, level and pan stay, so a channel that ended by itself can be
  // started again.
  channel->startMs = 0;
  channel->loopStartMs = 0;
}

}  // namespace vt
