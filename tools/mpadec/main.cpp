// mpadec: decodes an MPEG audio file to WAV or raw 16-bit PCM and prints its properties.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "StreamDecoder.h"

namespace {

using namespace veldaris;

void Usage() {
  std::fprintf(stderr,
               "usage: mpadec [-r] [-q] [--keep-info-frame] [--gapless] [--check-crc] input [output]\n"
               "  Decodes MPEG-1/2/2.5 Layer I/II/III audio. The output is WAV unless -r (raw\n"
               "  16-bit little-endian PCM) is given; without an output only the properties are shown.\n"
               "  --gapless leaves out the encoder delay and padding that a LAME tag records.\n");
}

void Put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}
void Put16(std::vector<uint8_t>& v, uint16_t x) {
  v.push_back(static_cast<uint8_t>(x));
  v.push_back(static_cast<uint8_t>(x >> 8));
}

std::vector<uint8_t> WavHeader(int channels, int rate, size_t dataBytes) {
  std::vector<uint8_t> h;
  const uint32_t data = dataBytes > 0xFFFFFFFFull - 36 ? 0xFFFFFFFFu - 36 : static_cast<uint32_t>(dataBytes);
  h.insert(h.end(), {'R', 'I', 'F', 'F'});
  Put32(h, 36 + data);
  h.insert(h.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  Put32(h, 16);
  Put16(h, 1);
  Put16(h, static_cast<uint16_t>(channels));
  Put32(h, static_cast<uint32_t>(rate));
  Put32(h, static_cast<uint32_t>(rate * channels * 2));
  Put16(h, static_cast<uint16_t>(channels * 2));
  Put16(h, 16);
  h.insert(h.end(), {'d', 'a', 't', 'a'});
  Put32(h, data);
  return h;
}

const char* ModeName(int mode) {
  static const char* names[4] = {"stereo", "joint stereo", "dual channel", "single channel"};
  return names[mode & 3];
}

}  // namespace

int main(int argc, char** argv) {
  bool raw = false, quiet = false;
  mpadec::StreamDecodeOptions options;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-r")
      raw = true;
    else if (a == "-q")
      quiet = true;
    else if (a == "--keep-info-frame")
      options.skipInfoFrame = false;
    else if (a == "--gapless")
      options.gapless = true;
    else if (a == "--check-crc")
      options.checkCrc = true;
    else if (a == "-h" || a == "--help") {
      Usage();
      return 0;
    } else if (a.size() > 1 && a[0] == '-') {
      std::fprintf(stderr, "mpadec: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    } else
      files.push_back(a);
  }
  if (files.empty() || files.size() > 2) {
    Usage();
    return 2;
  }
  mpadec::FileSource in(files[0]);
  if (!in.IsOpen()) {
    std::fprintf(stderr, "mpadec: cannot open %s\n", files[0].c_str());
    return 1;
  }
  // Frames go to the output as they are decoded; the WAV sizes are filled in at the end.
  std::FILE* out = nullptr;
  std::vector<char> outBuffer(1 << 16);
  if (files.size() == 2) {
    out = std::fopen(files[1].c_str(), "wb");
    if (!out) {
      std::fprintf(stderr, "mpadec: cannot write %s\n", files[1].c_str());
      return 1;
    }
    std::setvbuf(out, outBuffer.data(), _IOFBF, outBuffer.size());
  }
  bool headerWritten = raw;
  size_t bytesWritten = 0;
  int channels = 0, rate = 0;
  const auto sink = [&](const int16_t* samples, size_t count) {
    if (!out) return true;
    if (!headerWritten) {
      const auto header = WavHeader(channels, rate, 0xFFFFFFFFu);
      if (std::fwrite(header.data(), 1, header.size(), out) != header.size()) return false;
      headerWritten = true;
    }
    // 16-bit little-endian samples (the host order on the platforms we build for).
    if (std::fwrite(samples, sizeof(int16_t), count, out) != count) return false;
    bytesWritten += count * sizeof(int16_t);
    return true;
  };
  options.onFormat = [&](const mpeg::DecoderInfo& info) {
    channels = info.channels;
    rate = info.sampleRate;
  };
  const auto r = mpadec::DecodeStream(in, options, sink);
  if (!r.ok) {
    std::fprintf(stderr, "mpadec: %s: %s\n", files[0].c_str(), r.error.c_str());
    if (out) std::fclose(out);
    return 1;
  }
  if (!quiet) {
    const auto& h = r.header;
    const int version = mpeg::MpegVersion(h);
    std::fprintf(stderr, "%s: MPEG-%s Layer %d, %d Hz, %s, %d kb/s%s%s\n", files[0].c_str(),
                 version == 3   ? "2.5"
                 : version == 2 ? "2"
                                : "1",
                 mpeg::LayerNumber(h), r.info.sampleRate, ModeName(h.mode), r.bitrate / 1000,
                 h.bitrateIndex == 0 ? " (free format)" : "", h.protection == 0 ? ", CRC" : "");
    if (r.xing)
      std::fprintf(stderr, "  %s header: %d frames, %d bytes\n", r.xing->isInfoTag ? "Info" : "Xing",
                   (r.xing->flags & mpeg::XingHeader::kFrames) ? r.xing->frameCount : -1,
                   (r.xing->flags & mpeg::XingHeader::kBytes) ? r.xing->byteCount : -1);
    const double seconds = r.info.sampleRate > 0 && r.info.channels > 0
                               ? double(r.samplesDecoded) / r.info.channels / r.info.sampleRate
                               : 0.0;
    std::fprintf(stderr, "  first frame at byte %zu, %zu frames decoded, %zu resynchronisations, %.3f s\n",
                 r.audioStart, r.framesDecoded, r.framesRejected, seconds);
  }
  if (out) {
    if (!headerWritten) {
      const auto header = WavHeader(r.info.channels, r.info.sampleRate, 0);
      std::fwrite(header.data(), 1, header.size(), out);
    } else if (!raw && std::fseek(out, 0, SEEK_SET) == 0) {
      const auto header = WavHeader(r.info.channels, r.info.sampleRate, bytesWritten);
      std::fwrite(header.data(), 1, header.size(), out);
    }
    if (std::ferror(out) || std::fclose(out) != 0) {
      std::fprintf(stderr, "mpadec: write error on %s\n", files[1].c_str());
      return 1;
    }
  }
  return 0;
}
