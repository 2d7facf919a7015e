#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zelvic {

class TLoudnessMeter;
struct TReplayGainValues;
std::vector<TReplayGainValues> ReplayGainOf(const std::vector<const TLoudnessMeter*>& meters);

// The reference loudness of ReplayGain 2.0: a gain brings a file to it.
inline constexpr double kReplayGainReference = -18.0;

// EBU R128 integrated loudness and true peak of the 16-bit interleaved PCM that is
// fed to one encoder, measured as it passes (no second decode).
class TLoudnessMeter {
  public:
    // Ok() is false when the measurement cannot take that format.
    TLoudnessMeter(std::uint32_t rate, std::uint32_t channels);
    ~TLoudnessMeter();
    TLoudnessMeter(const TLoudnessMeter&) = delete;
    TLoudnessMeter& operator=(const TLoudnessMeter&) = delete;

    bool Ok() const { return FState != nullptr; }
    // Any number of bytes: a frame split between two calls is kept until it is whole.
    void Add(const void* data, std::uint64_t bytes);
    // LUFS; minus infinity for silence (nothing above the absolute gate).
    double IntegratedLoudness() const;
    // The largest true peak of all channels, linear (1.0 is full scale).
    double TruePeak() const;

  private:
    friend std::vector<TReplayGainValues> ReplayGainOf(const std::vector<const TLoudnessMeter*>&);
    struct TState; // the library's state
    TState* FState = nullptr;
    std::uint32_t FChannels = 0;
    std::vector<std::uint8_t> FPartial; // the start of a frame the last call cut off
    std::vector<short> FSamples;        // aligned samples, kept from call to call
};

// The ReplayGain values of one output; a gain is left out (NaN) for silence.
struct TReplayGainValues {
    double TrackGain = 0, TrackPeak = 0, AlbumGain = 0, AlbumPeak = 0;
};

// Track values of each meter, album values over all of them (one run is one album).
// Meters that are null or not Ok are passed over and give NaN values.
std::vector<TReplayGainValues> ReplayGainOf(const std::vector<const TLoudnessMeter*>& meters);

// The tag fields in the order they are written: REPLAYGAIN_TRACK_GAIN "-3.21 dB",
// REPLAYGAIN_TRACK_PEAK "0.987654", the album pair and REPLAYGAIN_REFERENCE_LOUDNESS
// "-18.00 LUFS". Always with a decimal point, whatever the locale; values that are not
// finite are left out.
std::vector<std::pair<std::string, std::string>> ReplayGainFields(const TReplayGainValues& v);

} // namespace zelvic
