#pragma once

// The decoding layer: a small library with the operations of the classic
// decoding library and its encoding and WMA add-ons, built on FFmpeg.
//
// - Handles are small non-zero integers; 0 means failure and BASS_ErrorGetCode()
//   (per thread) tells why. Every function may be called from any thread; several
//   streams may live at once.
// - A decoding stream yields 16-bit signed little-endian interleaved PCM at the
//   source's own sample rate and channel count.
// - Text arguments are UTF-8 file names; BASS_UNICODE is accepted and ignored.

#include <cstdint>
#include <string>
#include <vector>

namespace zelvic {

using DWORD = std::uint32_t;
using QWORD = std::uint64_t;
using BOOL = int;
using HSTREAM = DWORD;
using HENCODE = DWORD;
using HPLUGIN = DWORD;
using HWMENCODE = DWORD;

// Error codes, numbered as the classic library numbers them.
enum : int {
    BASS_OK = 0,
    BASS_ERROR_MEM = 1,
    BASS_ERROR_FILEOPEN = 2,
    BASS_ERROR_DRIVER = 3,
    BASS_ERROR_HANDLE = 5,
    BASS_ERROR_FORMAT = 6,
    BASS_ERROR_POSITION = 7,
    BASS_ERROR_INIT = 8,
    BASS_ERROR_ALREADY = 14,
    BASS_ERROR_ILLTYPE = 19,
    BASS_ERROR_ILLPARAM = 20,
    BASS_ERROR_NO3D = 21,
    BASS_ERROR_DEVICE = 23,
    BASS_ERROR_NOTAVAIL = 37,
    BASS_ERROR_DECODE = 38,
    BASS_ERROR_DX = 39,
    BASS_ERROR_FILEFORM = 41,
    BASS_ERROR_SPEAKER = 42,
    BASS_ERROR_VERSION = 43,
    BASS_ERROR_CODEC = 44,
    BASS_ERROR_ENDED = 45,
    BASS_ERROR_UNKNOWN = -1,
};

// Flags.
constexpr DWORD BASS_UNICODE = 0x80000000;
constexpr DWORD BASS_STREAM_DECODE = 0x200000;
// Decodes with FFmpeg's frame threads where the codec has them (one file read fast).
constexpr DWORD BASS_STREAM_THREADS = 0x4000000;
constexpr DWORD BASS_ENCODE_NOHEAD = 0x1;       // no WAV header before the PCM
constexpr DWORD BASS_ENCODE_PCM = 0x40;         // write a WAV file instead of starting a process
constexpr DWORD BASS_ENCODE_AUTOFREE = 0x40000; // ends with the stream (always the case here)
constexpr DWORD BASS_WMA_ENCODE_RATES_VBR = 0x10000;
constexpr DWORD BASS_POS_BYTE = 0;

// Channel and encoder states.
constexpr DWORD BASS_ACTIVE_STOPPED = 0;
constexpr DWORD BASS_ACTIVE_PLAYING = 1;
constexpr DWORD BASS_ACTIVE_PAUSED = 3;

struct BASS_CHANNELINFO {
    DWORD freq = 0;    // sample rate of the PCM delivered
    DWORD chans = 0;   // channel count of the PCM delivered
    DWORD origres = 0; // bits per sample of the source, 0 when the codec has none
    std::string codec; // FFmpeg's codec name, e.g. "flac", "mp3"
};

// An external encoder: the argument vector that is started (argv[0] is looked up
// in PATH when it has no slash) and the command line as shown in logs. freq and
// chans, when not 0, make the layer convert the PCM for an encoder that cannot
// take the source's format (the conversion is logged).
struct BASS_ENCODE_COMMAND {
    std::vector<std::string> argv;
    std::string commandLine;
    DWORD freq = 0;
    DWORD chans = 0;
};

// Library life. Init is counted: every successful Init is matched by one Free,
// and the last Free releases every handle still open. Only device -1 (default)
// and 0 (no sound) exist; there is no audio output.
BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* window = nullptr,
               const void* clsid = nullptr);
BOOL BASS_Free();
// Accepted for compatibility; the layer has no output to configure.
BOOL BASS_SetConfig(DWORD option, DWORD value);
BOOL BASS_CD_SetInterface(DWORD iface);
// Every decoder is built in: the known add-on names ("bass_aac.dll", "bassflac.dll",
// ... with or without a folder, ".dll" or ".so") load at once; other names fail
// with BASS_ERROR_FILEOPEN.
HPLUGIN BASS_PluginLoad(const std::string& file, DWORD flags);
int BASS_ErrorGetCode();
// What is wrong with the file when the last BASS_StreamCreateFile of this thread failed
// and that is known ("damaged MP4 header"); else "". Our own addition to the layer.
const char* BASS_ErrorGetDetail();

// Opens a decoding stream on a file. Needs BASS_Init. Errors: BASS_ERROR_FILEOPEN
// (missing or unreadable), BASS_ERROR_FILEFORM (not audio, empty, nothing decodes),
// BASS_ERROR_CODEC (no decoder for the codec), BASS_ERROR_MEM, BASS_ERROR_INIT.
// mem must be false; offset and length must be 0.
HSTREAM BASS_StreamCreateFile(bool mem, const std::string& file, QWORD offset, QWORD length,
                              DWORD flags);
// Stops the stream's encoders (closing their input and waiting for them) and
// releases the stream.
BOOL BASS_StreamFree(HSTREAM handle);

// Length in PCM bytes: exact where the container states it, else estimated; never
// less than what was delivered, and exactly that once the stream has ended.
QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode);
// The PCM bytes delivered so far.
QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode);
double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos);
BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info);
// BASS_ACTIVE_PLAYING while PCM remains, BASS_ACTIVE_STOPPED once all is delivered.
DWORD BASS_ChannelIsActive(DWORD handle);
// Decodes up to length bytes (rounded down to whole sample frames) into buffer and
// feeds them to the stream's encoders. Returns the byte count, or (DWORD)-1 with
// BASS_ERROR_ENDED when nothing is left. length 0 returns what is buffered.
DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length);
// True when a packet of the stream failed to decode or a lossless stream ended short
// of the length its container states: the output is incomplete.
BOOL BASS_ChannelIsDamaged(DWORD handle);

// BASS_ENCODE_PCM: writes a WAV file to file (sizes patched when it stops).
HENCODE BASS_Encode_Start(DWORD handle, const std::string& file, DWORD flags);
// Starts command as a process whose standard input receives a WAV stream (with the
// largest sizes, as the length is not known in advance) and then every byte that
// BASS_ChannelGetData delivers. Never through a shell. BASS_ERROR_FILEOPEN when the
// program cannot be started.
HENCODE BASS_Encode_Start(DWORD handle, const BASS_ENCODE_COMMAND& command, DWORD flags);
// For an encoder or a stream (its encoders): BASS_ACTIVE_STOPPED once the encoder
// died, closed its input or failed to write; else BASS_ACTIVE_PLAYING.
DWORD BASS_Encode_IsActive(DWORD handle);
// Ends an encoder, or every encoder of a stream: the WAV file is completed, the
// process's input is closed and the process waited for. FALSE when an encoder
// failed: a write failed or the process exited with a non-zero status
// (BASS_ERROR_UNKNOWN; the reason is logged).
BOOL BASS_Encode_Stop(DWORD handle);

// WMA through FFmpeg's wmav2 encoder into an ASF file. bitrate is bits per second;
// a value of 100 or less is a quality and is mapped onto the bit rates the encoder
// accepts. The PCM written is taken to be at freq and chans unless
// BASS_WMA_EncodeSetInput says otherwise.
HWMENCODE BASS_WMA_EncodeOpenFile(DWORD freq, DWORD chans, DWORD flags, DWORD bitrate,
                                  const std::string& file);
// The format of the PCM that will be written (e.g. the decoding stream's); it is
// converted to the encoder's when it differs.
BOOL BASS_WMA_EncodeSetInput(HWMENCODE handle, DWORD freq, DWORD chans);
BOOL BASS_WMA_EncodeWrite(HWMENCODE handle, const void* buffer, DWORD length);
// Flushes and completes the file. FALSE when writing it failed.
BOOL BASS_WMA_EncodeClose(HWMENCODE handle);
// Zero-terminated list of the bit rates the encoder accepts for freq and chans
// (flags 0), or nullptr with BASS_ERROR_NOTAVAIL when there is none; the encoder
// has no quality scale, so BASS_WMA_ENCODE_RATES_VBR always gives nullptr. The
// answer is probed once and kept for the life of the process.
const DWORD* BASS_WMA_EncodeGetRates(DWORD freq, DWORD chans, DWORD flags);

} // namespace zelvic
