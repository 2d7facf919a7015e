/*
 * Feeds 16-bit PCM to libebur128 as it arrives and turns the measurements into ReplayGain numbers
 * and tag text. The constructor sets up the library state. Add then passes on whole frames and
 * carries a cut-off one to the next call, and the two getters ask the library for the result so
 * far. ReplayGainOf reads many meters together, because album loudness needs their library states
 * side by side. ReplayGainFields formats one result. A meter without a state ignores its input and
 * takes no part in the album.
 */
#include "engine/LoudnessMeter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ebur128.h>
#include <limits>

namespace zelvic {

// Wraps the library's pointer, so that the header needs no ebur128.h.
struct TLoudnessMeter::TState {
    ebur128_state* Meter = nullptr;
};

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Fixed notation with a point: snprintf would follow LC_NUMERIC, which the window sets.
std::string Fixed(double v, int decimals) {
    // A value that rounds to zero is written without a sign.
    const double scale = std::pow(10.0, decimals);
    // With two decimals, -0.004 scales to -0.4 and rounds to -0, which equals 0, so the text is
    // "0.00" and not "-0.00".
    if (std::round(v * scale) == 0) v = 0;
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, decimals);
    return std::string(text, r.ptr);
}

} // namespace

TLoudnessMeter::TLoudnessMeter(std::uint32_t rate, std::uint32_t channels) : FChannels(channels) {
    // Leaving FState null is how a failed setup is reported: Ok() turns false and every later call
    // checks for it.
    if (rate == 0 || channels == 0) return;
    ebur128_state* meter = ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (!meter) return;
    // A mono file is heard on both speakers: counted once it would read 3 dB quiet.
    if (channels == 1) ebur128_set_channel(meter, 0, EBUR128_DUAL_MONO);
    FState = new TState{meter};
}

TLoudnessMeter::~TLoudnessMeter() {
    if (!FState) return;
    ebur128_destroy(&FState->Meter);
    delete FState;
}

void TLoudnessMeter::Add(const void* data, std::uint64_t bytes) {
    if (!FState || bytes == 0) return;
    // Two bytes for each channel's sample, so a stereo frame is 4 bytes.
    const std::size_t frameBytes = 2 * static_cast<std::size_t>(FChannels);
    auto feed = [this](const std::uint8_t* p, std::size_t frames) {
        // The decoding layer's samples are native-endian 16-bit; copied to be aligned.
        const std::size_t count = frames * FChannels;
        // The buffer only grows, so calls of similar size allocate once.
        if (FSamples.size() < count) FSamples.resize(count);
        std::memcpy(FSamples.data(), p, count * sizeof(short));
        ebur128_add_frames_short(FState->Meter, FSamples.data(), frames);
    };
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint64_t left = bytes;
    // With stereo, two calls of 6 bytes give 1 frame and 2 kept bytes, then 2 bytes that complete
    // the kept frame, and 1 more whole frame.
    if (!FPartial.empty()) {
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(frameBytes - FPartial.size(), left));
        FPartial.insert(FPartial.end(), p, p + take);
        p += take;
        left -= take;
        // Still short of a frame means that this call's bytes are used up.
        if (FPartial.size() < frameBytes) return;
        feed(FPartial.data(), 1);
        FPartial.clear();
    }
    const std::size_t frames = static_cast<std::size_t>(left / frameBytes);
    if (frames) feed(p, frames);
    p += frames * frameBytes;
    // Always less than one frame, and empty when nothing is left over, which the subtraction at
    // the top of the next call relies on.
    FPartial.assign(p, p + (left - frames * frameBytes));
}

double TLoudnessMeter::IntegratedLoudness() const {
    double lufs = -HUGE_VAL;
    if (!FState || ebur128_loudness_global(FState->Meter, &lufs) != EBUR128_SUCCESS)
        return -HUGE_VAL;
    return lufs;
}

double TLoudnessMeter::TruePeak() const {
    double peak = 0;
    // Without a state the loop does not run and the peak is 0.
    for (unsigned c = 0; FState && c < FChannels; ++c) {
        double p = 0;
        if (ebur128_true_peak(FState->Meter, c, &p) == EBUR128_SUCCESS) peak = std::max(peak, p);
    }
    return peak;
}

std::vector<TReplayGainValues> ReplayGainOf(const std::vector<const TLoudnessMeter*>& meters) {
    std::vector<TReplayGainValues> out(meters.size(), {kNaN, kNaN, kNaN, kNaN});
    std::vector<ebur128_state*> states;
    double albumPeak = 0;
    for (std::size_t i = 0; i < meters.size(); ++i) {
        const TLoudnessMeter* m = meters[i];
        if (!m || !m->Ok()) continue;
        states.push_back(m->FState->Meter);
        const double lufs = m->IntegratedLoudness();
        // A file at -14 LUFS gets -18 - (-14) = -4 dB. Silence is minus infinity and keeps its
        // NaN.
        if (std::isfinite(lufs)) out[i].TrackGain = kReplayGainReference - lufs;
        out[i].TrackPeak = m->TruePeak();
        albumPeak = std::max(albumPeak, out[i].TrackPeak);
    }
    if (states.empty()) return out;
    double albumLufs = -HUGE_VAL;
    // The library gates the blocks of all files together, which is not the same as averaging the
    // track gains.
    if (ebur128_loudness_global_multiple(states.data(), states.size(), &albumLufs) !=
        EBUR128_SUCCESS)
        albumLufs = -HUGE_VAL;
    // A silent track has no track gain but still gets the album's values, as it belongs to the
    // same album.
    for (std::size_t i = 0; i < meters.size(); ++i) {
        if (!meters[i] || !meters[i]->Ok()) continue;
        if (std::isfinite(albumLufs)) out[i].AlbumGain = kReplayGainReference - albumLufs;
        out[i].AlbumPeak = albumPeak;
    }
    return out;
}

std::vector<std::pair<std::string, std::string>> ReplayGainFields(const TReplayGainValues& v) {
    std::vector<std::pair<std::string, std::string>> fields;
    auto add = [&](const char* name, double value, bool gain) {
        if (!std::isfinite(value)) return;
        fields.emplace_back(name, gain ? Fixed(value, 2) + " dB" : Fixed(value, 6));
    };
    add("REPLAYGAIN_TRACK_GAIN", v.TrackGain, true);
    add("REPLAYGAIN_TRACK_PEAK", v.TrackPeak, false);
    add("REPLAYGAIN_ALBUM_GAIN", v.AlbumGain, true);
    add("REPLAYGAIN_ALBUM_PEAK", v.AlbumPeak, false);
    // The reference says nothing without a value beside it, so all-NaN values give no fields.
    if (!fields.empty())
        fields.emplace_back("REPLAYGAIN_REFERENCE_LOUDNESS",
                            Fixed(kReplayGainReference, 2) + " LUFS");
    return fields;
}

} // namespace zelvic
