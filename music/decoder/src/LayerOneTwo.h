// Layer I and Layer II audio data: allocation, scale factors, requantisation.
#pragma once

#include <cstddef>
#include <cstdint>

#include "decoder/FrameHeaderInfo.h"

namespace veldaris::mpeg::detail {

// Subband samples of one frame: [channel][time slot][subband], unit scale.
using SubbandFrame = float[2][36][32];

// frame: the whole frame (header first) in a zero-padded buffer of `capacity` bytes.
// Returns false when the CRC does not match (checkCrc) or the frame is too short.
bool DecodeLayerOne(const FrameHeaderInfo& h, const uint8_t* frame, size_t frameSize, size_t capacity, bool checkCrc,
                    SubbandFrame& out);
bool DecodeLayerTwo(const FrameHeaderInfo& h, int bitrate, const uint8_t* frame, size_t frameSize, size_t capacity,
                    bool checkCrc, SubbandFrame& out);

}  // namespace veldaris::mpeg::detail
