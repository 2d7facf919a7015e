/*
 * Maps integer handles onto streams, encoders and WMA writers held in one process-wide registry,
 * and keeps the error code per thread. A call looks its handle up under the registry lock, then
 * works on the object under that object's own lock. Data is pulled: BASS_ChannelGetData decodes a
 * block and passes the same bytes to the encoders attached to the stream, while WMA writers stand
 * alone and are fed by the caller. BASS_Init must come before BASS_StreamCreateFile, and encoders
 * attach to an open stream. Locks nest in the order stream, encoder, registry, so the registry
 * lock must not be held while an object's lock is taken.
 */
#include "engine/bass/Bass.h"

#include "base/Ascii.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <signal.h>
#include <variant>

extern "C" {
#include <libavutil/log.h>
}

#include "engine/bass/DecodeStream.h"
#include "engine/bass/EncoderSink.h"
#include "engine/bass/LayerLog.h"
#include "engine/bass/WmaEncoder.h"

namespace zelvic {

namespace {

using bass::LayerLog;
using bass::TDecodeStream;
using bass::TEncoderSink;
using bass::TWmaEncoder;

struct TEncoderObject;

// Lock guards the decoder and the encoder list, so reading, attaching and stopping on one stream
// exclude each other while other streams go on.
struct TStreamObject {
    std::mutex Lock;
    std::unique_ptr<TDecodeStream> Decoder;
    // Shared with the registry: an encoder can be reached through its own handle as well as
    // through its stream.
    std::vector<std::pair<HENCODE, std::shared_ptr<TEncoderObject>>> Encoders;
    std::string FileName;
};

struct TEncoderObject {
    std::mutex Lock;
    std::unique_ptr<TEncoderSink> Sink;
};

struct TWmaObject {
    std::mutex Lock;
    std::unique_ptr<TWmaEncoder> Encoder;
};

using TObject = std::variant<std::shared_ptr<TStreamObject>, std::shared_ptr<TEncoderObject>,
                             std::shared_ptr<TWmaObject>>;

// The library's state. Like the library it stands in for, it is one per process.
struct TLayerState {
    std::mutex Lock;
    int InitCount = 0;
    DWORD NextHandle = 1;
    // Streams, encoders and WMA writers draw their handles from one counter, so a number names one
    // kind of object only.
    std::map<DWORD, TObject> Objects;
    // Keyed by sample rate and channel count. Callers hold pointers into these vectors, so an
    // entry must not be changed or erased once it is stored.
    std::map<std::pair<DWORD, DWORD>, std::vector<DWORD>> WmaRates;

    DWORD Add(TObject object) {
        std::lock_guard<std::mutex> g(Lock);
        // Handles are never reused soon, so a stale handle finds nothing.
        DWORD h = NextHandle++;
        // After 0xFFFFFFFF the counter wraps to 0, which means failure to callers, so that value
        // is skipped.
        if (h == 0) h = NextHandle++;
        Objects.emplace(h, std::move(object));
        return h;
    }
    // Gives nullptr for an unknown handle and equally for one of another kind, so a stream handle
    // passed to a WMA call ends as BASS_ERROR_HANDLE. The returned pointer keeps the object alive
    // after the registry lock is released, even if another thread removes the handle meanwhile.
    template <class T> std::shared_ptr<T> Find(DWORD handle) {
        std::lock_guard<std::mutex> g(Lock);
        const auto it = Objects.find(handle);
        if (it == Objects.end()) return nullptr;
        const auto* p = std::get_if<std::shared_ptr<T>>(&it->second);
        return p ? *p : nullptr;
    }
    void Remove(DWORD handle) {
        std::lock_guard<std::mutex> g(Lock);
        Objects.erase(handle);
    }
};

TLayerState& State() {
    static TLayerState state;
    return state;
}

// Per thread, so a failure on one thread cannot overwrite the code another is about to read. It
// must be read on the thread that made the call.
thread_local int tError = BASS_OK;
thread_local std::string tErrorDetail;

// Sets the code and hands back the result in one expression, so that a return statement cannot
// forget either. Ok does the same and clears an earlier error.
template <class T> T Fail(int code, T result) {
    tError = code;
    return result;
}
template <class T> T Ok(T result) {
    tError = BASS_OK;
    return result;
}

// FFmpeg would print to standard error; the core never prints. What matters is
// counted and logged by the layer itself.
void QuietFfmpeg() {
    static std::once_flag once;
    // FFmpeg's log callback is process-wide, so one installation is enough. The WMA calls come
    // through here too, because they work without BASS_Init.
    std::call_once(once, [] { av_log_set_callback([](void*, int, const char*, va_list) {}); });
}

// Stops every encoder of a locked stream; false when one of them failed.
bool StopEncoders(TStreamObject& s) {
    bool ok = true;
    for (auto& [handle, enc] : s.Encoders) {
        std::lock_guard<std::mutex> g(enc->Lock);
        // Stop stands on the left of && so that it runs even after an earlier encoder failed; the
        // other way round, the remaining ones would be left running.
        ok = enc->Sink->Stop() && ok;
        State().Remove(handle);
    }
    s.Encoders.clear();
    return ok;
}

// The caller must hold a shared pointer to the stream: Remove drops the registry's reference while
// the stream's lock is still held, and that lock has to outlive the guard. The registry lock must
// be free, since Remove takes it.
void FreeStream(DWORD handle, TStreamObject& s) {
    std::lock_guard<std::mutex> g(s.Lock);
    StopEncoders(s);
    if (s.Decoder && s.Decoder->Damaged())
        LayerLog("Decoding was incomplete (damaged or truncated data): " + s.FileName);
    // Released only after Damaged has been asked, as the answer goes with the decoder.
    s.Decoder.reset();
    State().Remove(handle);
}

} // namespace

BOOL BASS_Init(int device, DWORD, DWORD, void*, const void*) {
    if (device < -1 || device > 1) return Fail(BASS_ERROR_DEVICE, 0);
    QuietFfmpeg();
    // A dead encoder must show up as a failed write, not end the program.
    static std::once_flag once;
    std::call_once(once, [] { ::signal(SIGPIPE, SIG_IGN); });
    std::lock_guard<std::mutex> g(State().Lock);
    ++State().InitCount;
    return Ok(1);
}

BOOL BASS_Free() {
    std::vector<std::pair<DWORD, std::shared_ptr<TStreamObject>>> streams;
    {
        std::lock_guard<std::mutex> g(State().Lock);
        if (State().InitCount == 0) return Fail(BASS_ERROR_INIT, 0);
        // With two Inits, the first Free takes the count from 2 to 1 and returns here; the second
        // reaches 0 and goes on to release the streams.
        if (--State().InitCount > 0) return Ok(1);
        for (auto& [h, obj] : State().Objects)
            if (auto* s = std::get_if<std::shared_ptr<TStreamObject>>(&obj))
                streams.emplace_back(h, *s);
    }
    // Runs on the copied list with the registry lock released: FreeStream takes that lock itself
    // through Remove, and the mutex is not recursive. Erasing would also upset a loop over
    // Objects.
    for (auto& [h, s] : streams)
        FreeStream(h, *s);
    return Ok(1);
}

BOOL BASS_SetConfig(DWORD, DWORD) {
    return Ok(1);
}

BOOL BASS_CD_SetInterface(DWORD) {
    return Ok(1);
}

// Folder, letter case and extension are dropped before the lookup: "plugins/BassFLAC.dll" becomes
// "bassflac", entry 4 of the table, and yields 0x10004. These values are not in the registry, so
// there is nothing to release.
HPLUGIN BASS_PluginLoad(const std::string& file, DWORD) {
    static const char* const kBuiltIn[] = {"bass_aac", "bass_ape", "bass_mpc", "basscd",
                                           "bassflac", "basswma",  "bass_alac"};
    std::string name = text::LowerAscii(std::filesystem::path(file).filename().string());
    for (const char* ext : {".dll", ".so"})
        if (name.size() > std::strlen(ext) && name.ends_with(ext))
            name.resize(name.size() - std::strlen(ext));
    for (std::size_t i = 0; i < std::size(kBuiltIn); ++i)
        if (name == kBuiltIn[i]) return Ok(static_cast<HPLUGIN>(0x10000 + i));
    return Fail(BASS_ERROR_FILEOPEN, 0);
}

int BASS_ErrorGetCode() {
    return tError;
}

const char* BASS_ErrorGetDetail() {
    return tErrorDetail.c_str();
}

HSTREAM BASS_StreamCreateFile(bool mem, const std::string& file, QWORD offset, QWORD length,
                              DWORD flags) {
    {
        std::lock_guard<std::mutex> g(State().Lock);
        if (State().InitCount == 0) return Fail(BASS_ERROR_INIT, 0);
    }
    if (mem) return Fail(BASS_ERROR_ILLPARAM, 0);
    if (offset != 0 || length != 0) return Fail(BASS_ERROR_NOTAVAIL, 0);
    // There is no output device: only decoding streams exist.
    if (!(flags & BASS_STREAM_DECODE)) return Fail(BASS_ERROR_NOTAVAIL, 0);
    QuietFfmpeg();
    int error = BASS_OK;
    tErrorDetail.clear();
    // Open reports its failure through error and the detail text, both belonging to this thread's
    // call; the registry only gets the stream once the decoder exists.
    auto decoder =
        TDecodeStream::Open(file, error, &tErrorDetail, (flags & BASS_STREAM_THREADS) != 0);
    if (!decoder) return Fail(error, 0);
    auto s = std::make_shared<TStreamObject>();
    s->Decoder = std::move(decoder);
    s->FileName = file;
    return Ok(State().Add(s));
}

BOOL BASS_StreamFree(HSTREAM handle) {
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, 0);
    FreeStream(handle, *s);
    return Ok(1);
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    auto s = State().Find<TStreamObject>(handle);
    // The failure value is all bits set, since 0 could be a real length.
    if (!s) return Fail(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, static_cast<QWORD>(-1));
    std::lock_guard<std::mutex> g(s->Lock);
    return Ok(s->Decoder->LengthBytes());
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, static_cast<QWORD>(-1));
    if (mode != BASS_POS_BYTE) return Fail(BASS_ERROR_NOTAVAIL, static_cast<QWORD>(-1));
    std::lock_guard<std::mutex> g(s->Lock);
    return Ok(s->Decoder->Position());
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, -1.0);
    std::lock_guard<std::mutex> g(s->Lock);
    const double bytesPerSecond =
        static_cast<double>(s->Decoder->Rate()) * s->Decoder->FrameBytes();
    // For 44100 Hz stereo a 16-bit frame has 4 bytes, so 176400 bytes give 176400 / (44100 * 4) =
    // 1.0 second.
    return Ok(static_cast<double>(pos) / bytesPerSecond);
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, 0);
    if (!info) return Fail(BASS_ERROR_ILLPARAM, 0);
    std::lock_guard<std::mutex> g(s->Lock);
    info->freq = static_cast<DWORD>(s->Decoder->Rate());
    info->chans = static_cast<DWORD>(s->Decoder->Channels());
    // A negative bit count becomes 0; cast directly, -1 would turn into 4294967295.
    info->origres = static_cast<DWORD>(std::max(0, s->Decoder->SourceBits()));
    info->codec = s->Decoder->CodecName();
    return Ok(1);
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    std::lock_guard<std::mutex> g(s->Lock);
    return Ok(s->Decoder->Active() ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED);
}

// The stream stays locked from decoding to the last encoder's write, so blocks reach each encoder
// in the order they were decoded. A failed write does not show in the result; BASS_Encode_IsActive
// and BASS_Encode_Stop tell of it.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    constexpr DWORD kError = static_cast<DWORD>(-1);
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, kError);
    // FFT and sample-format flags of the original call have no meaning here.
    if (length & 0xF0000000u) return Fail(BASS_ERROR_NOTAVAIL, kError);
    std::lock_guard<std::mutex> g(s->Lock);
    if (length == 0) return Ok(static_cast<DWORD>(s->Decoder->Buffered()));
    if (!buffer) return Fail(BASS_ERROR_ILLPARAM, kError);
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const std::size_t n = s->Decoder->Read(bytes, length);
    // No bytes is the end only when the decoder is no longer active; otherwise the call succeeds
    // with 0 and the caller may ask again.
    if (n == 0 && !s->Decoder->Active()) return Fail(BASS_ERROR_ENDED, kError);
    for (auto& [h, enc] : s->Encoders) {
        std::lock_guard<std::mutex> eg(enc->Lock);
        enc->Sink->Write(bytes, n);
    }
    return Ok(static_cast<DWORD>(n));
}

BOOL BASS_ChannelIsDamaged(DWORD handle) {
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, 0);
    std::lock_guard<std::mutex> g(s->Lock);
    return Ok(s->Decoder->Damaged() ? 1 : 0);
}

namespace {

// Has make create and start a sink for the stream, then registers it. The stream is locked
// throughout, so no block is delivered halfway through the start, and the encoder receives data
// from the next BASS_ChannelGetData on.
HENCODE AttachEncoder(DWORD handle,
                      const std::function<bool(TStreamObject&, TEncoderSink*&)>& make) {
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, 0);
    std::lock_guard<std::mutex> g(s->Lock);
    TEncoderSink* sink = nullptr;
    const bool started = make(*s, sink);
    auto enc = std::make_shared<TEncoderObject>();
    // Takes ownership before the result is looked at, so that a sink that failed to start is still
    // deleted. For the same reason make sets its out parameter before starting.
    enc->Sink.reset(sink);
    if (!started) {
        LayerLog("Could not start the encoder: " + (sink ? sink->Failure() : std::string()));
        return Fail(BASS_ERROR_FILEOPEN, 0);
    }
    const HENCODE h = State().Add(enc);
    // The list entry makes BASS_ChannelGetData feed the encoder, and makes it end with the stream.
    s->Encoders.emplace_back(h, enc);
    return Ok(h);
}

} // namespace

HENCODE BASS_Encode_Start(DWORD handle, const std::string& file, DWORD flags) {
    // A command line as one text would need a shell to split it: commands come as
    // argument vectors.
    if (!(flags & BASS_ENCODE_PCM)) return Fail(BASS_ERROR_ILLPARAM, 0);
    return AttachEncoder(handle, [&](TStreamObject& s, TEncoderSink*& out) {
        auto* sink = new bass::TWaveFileSink;
        out = sink;
        return sink->Open(file, s.Decoder->Rate(), s.Decoder->Layout());
    });
}

HENCODE BASS_Encode_Start(DWORD handle, const BASS_ENCODE_COMMAND& command, DWORD flags) {
    if (flags & BASS_ENCODE_PCM) return Fail(BASS_ERROR_ILLPARAM, 0);
    return AttachEncoder(handle, [&](TStreamObject& s, TEncoderSink*& out) {
        auto* sink = new bass::TProcessSink;
        out = sink;
        // The decoder's rate and layout describe the PCM that comes in; freq and chans describe
        // what the program wants, with 0 for no change.
        return sink->Start(command.argv, command.commandLine, s.Decoder->Rate(),
                           s.Decoder->Layout(), static_cast<int>(command.freq),
                           static_cast<int>(command.chans), !(flags & BASS_ENCODE_NOHEAD));
    });
}

// Tries the handle as an encoder, then as a stream. A stream counts as playing while at least one
// of its encoders is active, and as stopped when it has none. An unknown handle also gives
// BASS_ACTIVE_STOPPED, but with BASS_ERROR_HANDLE set.
DWORD BASS_Encode_IsActive(DWORD handle) {
    if (auto enc = State().Find<TEncoderObject>(handle)) {
        std::lock_guard<std::mutex> g(enc->Lock);
        return Ok(enc->Sink->Active() ? BASS_ACTIVE_PLAYING : BASS_ACTIVE_STOPPED);
    }
    auto s = State().Find<TStreamObject>(handle);
    if (!s) return Fail(BASS_ERROR_HANDLE, BASS_ACTIVE_STOPPED);
    std::lock_guard<std::mutex> g(s->Lock);
    for (auto& [h, enc] : s->Encoders) {
        std::lock_guard<std::mutex> eg(enc->Lock);
        if (enc->Sink->Active()) return Ok(BASS_ACTIVE_PLAYING);
    }
    return Ok(BASS_ACTIVE_STOPPED);
}

BOOL BASS_Encode_Stop(DWORD handle) {
    // A stream without encoders succeeds, as there is nothing that could fail.
    if (auto s = State().Find<TStreamObject>(handle)) {
        std::lock_guard<std::mutex> g(s->Lock);
        return StopEncoders(*s) ? Ok(1) : Fail(BASS_ERROR_UNKNOWN, 0);
    }
    auto enc = State().Find<TEncoderObject>(handle);
    if (!enc) return Fail(BASS_ERROR_HANDLE, 0);
    bool ok;
    {
        std::lock_guard<std::mutex> g(enc->Lock);
        ok = enc->Sink->Stop();
    }
    // The handle goes even when Stop failed, so a second call with it gives BASS_ERROR_HANDLE.
    State().Remove(handle);
    return ok ? Ok(1) : Fail(BASS_ERROR_UNKNOWN, 0);
}

// ---- WMA ----

const DWORD* BASS_WMA_EncodeGetRates(DWORD freq, DWORD chans, DWORD flags) {
    // The encoder has constant bit rates only.
    if (flags & BASS_WMA_ENCODE_RATES_VBR) return Fail<const DWORD*>(BASS_ERROR_NOTAVAIL, nullptr);
    QuietFfmpeg();
    auto& st = State();
    std::lock_guard<std::mutex> g(st.Lock);
    auto it = st.WmaRates.find({freq, chans});
    if (it == st.WmaRates.end()) {
        auto rates = bass::ProbeWmaRates(static_cast<int>(freq), static_cast<int>(chans));
        // The terminating zero is added only to a list with rates in it. An empty list is stored
        // as it is and stands for "none", so an unsupported format is not probed again.
        if (!rates.empty()) rates.push_back(0);
        it = st.WmaRates.emplace(std::make_pair(freq, chans), std::move(rates)).first;
    }
    if (it->second.empty()) return Fail<const DWORD*>(BASS_ERROR_NOTAVAIL, nullptr);
    // The pointer stays valid after the lock is released: adding other keys to a std::map does not
    // move existing entries.
    return Ok<const DWORD*>(it->second.data());
}

HWMENCODE BASS_WMA_EncodeOpenFile(DWORD freq, DWORD chans, DWORD, DWORD bitrate,
                                  const std::string& file) {
    QuietFfmpeg();
    if (bitrate == 0) return Fail(BASS_ERROR_ILLPARAM, 0);
    DWORD bits = bitrate;
    // 100 is still a quality, while 101 is taken as bits per second.
    if (bitrate <= 100) {
        // A quality: spread 1..100 over the bit rates the encoder takes.
        const DWORD* rates = BASS_WMA_EncodeGetRates(freq, chans, 0);
        if (!rates) return Fail(BASS_ERROR_FORMAT, 0);
        std::size_t count = 0;
        while (rates[count])
            ++count;
        // Quality 1 picks the first rate and 100 the last. With 10 rates, quality 50 gives 49 / 99
        // * 9 = 4.45, rounded to index 4. A list that is not null has a rate before its zero, so
        // count - 1 does not wrap.
        const auto index = static_cast<std::size_t>(
            std::lround((bitrate - 1) / 99.0 * static_cast<double>(count - 1)));
        bits = rates[std::min(index, count - 1)];
        LayerLog("WMA quality " + std::to_string(bitrate) + " encoded at " +
                 std::to_string(bits / 1000) + " kbps");
    }
    int error = BASS_OK;
    // The rate is capped at the largest int, as a greater DWORD would become negative in the cast.
    auto encoder =
        TWmaEncoder::Open(static_cast<int>(freq), static_cast<int>(chans),
                          static_cast<int>(std::min<DWORD>(bits, 0x7FFFFFFF)), file, error);
    if (!encoder) return Fail(error, 0);
    auto w = std::make_shared<TWmaObject>();
    w->Encoder = std::move(encoder);
    return Ok(State().Add(w));
}

// Affects how later writes are read, so call it before the first BASS_WMA_EncodeWrite.
BOOL BASS_WMA_EncodeSetInput(HWMENCODE handle, DWORD freq, DWORD chans) {
    auto w = State().Find<TWmaObject>(handle);
    if (!w) return Fail(BASS_ERROR_HANDLE, 0);
    std::lock_guard<std::mutex> g(w->Lock);
    return w->Encoder->SetInput(static_cast<int>(freq), static_cast<int>(chans))
               ? Ok(1)
               : Fail(BASS_ERROR_FORMAT, 0);
}

BOOL BASS_WMA_EncodeWrite(HWMENCODE handle, const void* buffer, DWORD length) {
    auto w = State().Find<TWmaObject>(handle);
    if (!w) return Fail(BASS_ERROR_HANDLE, 0);
    // A null buffer is accepted with length 0 only.
    if (length > 0 && !buffer) return Fail(BASS_ERROR_ILLPARAM, 0);
    std::lock_guard<std::mutex> g(w->Lock);
    return w->Encoder->Write(static_cast<const std::uint8_t*>(buffer), length)
               ? Ok(1)
               : Fail(BASS_ERROR_UNKNOWN, 0);
}

BOOL BASS_WMA_EncodeClose(HWMENCODE handle) {
    auto w = State().Find<TWmaObject>(handle);
    if (!w) return Fail(BASS_ERROR_HANDLE, 0);
    bool ok;
    {
        std::lock_guard<std::mutex> g(w->Lock);
        ok = w->Encoder->Close();
    }
    // Drops the registry's reference whether or not Close succeeded, so a failed close cannot be
    // repeated; w keeps the object alive until the return.
    State().Remove(handle);
    return ok ? Ok(1) : Fail(BASS_ERROR_UNKNOWN, 0);
}

} // namespace zelvic
