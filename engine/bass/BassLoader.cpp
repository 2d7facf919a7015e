// The program's side of the decoding layer: every BASS_* call loads the module
// (and with it FFmpeg) the first time, then passes the call on. Commands that
// decode nothing never load it.
#include "app/Logger.h"
#include "app/SystemPaths.h"
#include "engine/bass/Bass.h"
#include "engine/bass/BassModule.h"

#include <atomic>
#include <dlfcn.h>
#include <mutex>

namespace zelvic {

namespace {

using bass::TBassModuleApi;

struct TLoadedModule {
    const TBassModuleApi* Api = nullptr;
    std::string Failure; // why it could not be loaded
};

void HostLog(const char* text) {
    Log(text, TLogLevel::Info);
}

// The module's operations once it is loaded; read without loading it.
std::atomic<const TBassModuleApi*> gApi{nullptr};

TLoadedModule LoadModule() {
    TLoadedModule m;
    const std::string path = ModulePath(bass::kBassModuleFile).string();
    if (path.empty()) {
        m.Failure = "the decoding module could not be loaded: the program's folder is unknown";
        return m;
    }
    // Kept loaded for the life of the process: its streams and threads may live
    // until the end.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        m.Failure = "the decoding module could not be loaded: " + std::string(why ? why : path);
        return m;
    }
    const auto open =
        reinterpret_cast<bass::TBassModuleOpen>(::dlsym(handle, bass::kBassModuleEntry));
    static const bass::TBassModuleHost host{bass::kBassModuleVersion, &HostLog};
    const TBassModuleApi* api = open ? open(&host) : nullptr;
    if (!api || api->Version != bass::kBassModuleVersion || api->Size != sizeof(TBassModuleApi)) {
        m.Failure = "the decoding module " + path + " belongs to another version of the program";
        ::dlclose(handle);
        return m;
    }
    m.Api = api;
    gApi.store(api);
    return m;
}

const TLoadedModule& Module() {
    static const TLoadedModule module = LoadModule();
    return module;
}

// The error of the last call that failed because the module is missing.
thread_local int tLoadError = BASS_OK;

// Passes a call on to the module, or fails with failure and code without it.
template <auto Member, class R, class... Args> R Forward(R failure, int code, Args&&... args) {
    const TBassModuleApi* api = Module().Api;
    if (!api) {
        tLoadError = code;
        return failure;
    }
    return (api->*Member)(std::forward<Args>(args)...);
}

} // namespace

BOOL BASS_Init(int device, DWORD freq, DWORD flags, void* window, const void* clsid) {
    const TLoadedModule& m = Module();
    if (!m.Api) {
        // Logged at every attempt, so that each run's log says why it could not decode.
        Log("Cannot start the decoding layer: " + m.Failure, TLogLevel::Error);
        tLoadError = BASS_ERROR_FILEOPEN;
        return 0;
    }
    return m.Api->Init(device, freq, flags, window, clsid);
}

BOOL BASS_Free() {
    return Forward<&TBassModuleApi::Free>(BOOL(0), BASS_ERROR_INIT);
}

BOOL BASS_SetConfig(DWORD option, DWORD value) {
    return Forward<&TBassModuleApi::SetConfig>(BOOL(0), BASS_ERROR_INIT, option, value);
}

BOOL BASS_CD_SetInterface(DWORD iface) {
    return Forward<&TBassModuleApi::CDSetInterface>(BOOL(0), BASS_ERROR_INIT, iface);
}

HPLUGIN BASS_PluginLoad(const std::string& file, DWORD flags) {
    return Forward<&TBassModuleApi::PluginLoad>(HPLUGIN(0), BASS_ERROR_FILEOPEN, file, flags);
}

int BASS_ErrorGetCode() {
    // Without the module only the calls here can have failed; asking does not load it.
    const TBassModuleApi* api = gApi.load();
    return api ? api->ErrorGetCode() : tLoadError;
}

const char* BASS_ErrorGetDetail() {
    const TBassModuleApi* api = gApi.load();
    return api ? api->ErrorGetDetail() : "";
}

HSTREAM BASS_StreamCreateFile(bool mem, const std::string& file, QWORD offset, QWORD length,
                              DWORD flags) {
    return Forward<&TBassModuleApi::StreamCreateFile>(HSTREAM(0), BASS_ERROR_INIT, mem, file,
                                                      offset, length, flags);
}

BOOL BASS_StreamFree(HSTREAM handle) {
    return Forward<&TBassModuleApi::StreamFree>(BOOL(0), BASS_ERROR_HANDLE, handle);
}

QWORD BASS_ChannelGetLength(DWORD handle, DWORD mode) {
    return Forward<&TBassModuleApi::ChannelGetLength>(static_cast<QWORD>(-1), BASS_ERROR_HANDLE,
                                                      handle, mode);
}

QWORD BASS_ChannelGetPosition(DWORD handle, DWORD mode) {
    return Forward<&TBassModuleApi::ChannelGetPosition>(static_cast<QWORD>(-1), BASS_ERROR_HANDLE,
                                                        handle, mode);
}

double BASS_ChannelBytes2Seconds(DWORD handle, QWORD pos) {
    return Forward<&TBassModuleApi::ChannelBytes2Seconds>(-1.0, BASS_ERROR_HANDLE, handle, pos);
}

BOOL BASS_ChannelGetInfo(DWORD handle, BASS_CHANNELINFO* info) {
    return Forward<&TBassModuleApi::ChannelGetInfo>(BOOL(0), BASS_ERROR_HANDLE, handle, info);
}

DWORD BASS_ChannelIsActive(DWORD handle) {
    return Forward<&TBassModuleApi::ChannelIsActive>(BASS_ACTIVE_STOPPED, BASS_ERROR_HANDLE,
                                                     handle);
}

DWORD BASS_ChannelGetData(DWORD handle, void* buffer, DWORD length) {
    return Forward<&TBassModuleApi::ChannelGetData>(static_cast<DWORD>(-1), BASS_ERROR_HANDLE,
                                                    handle, buffer, length);
}

BOOL BASS_ChannelIsDamaged(DWORD handle) {
    return Forward<&TBassModuleApi::ChannelIsDamaged>(BOOL(0), BASS_ERROR_HANDLE, handle);
}

HENCODE BASS_Encode_Start(DWORD handle, const std::string& file, DWORD flags) {
    return Forward<&TBassModuleApi::EncodeStartFile>(HENCODE(0), BASS_ERROR_HANDLE, handle, file,
                                                     flags);
}

HENCODE BASS_Encode_Start(DWORD handle, const BASS_ENCODE_COMMAND& command, DWORD flags) {
    return Forward<&TBassModuleApi::EncodeStartCommand>(HENCODE(0), BASS_ERROR_HANDLE, handle,
                                                        command, flags);
}

DWORD BASS_Encode_IsActive(DWORD handle) {
    return Forward<&TBassModuleApi::EncodeIsActive>(BASS_ACTIVE_STOPPED, BASS_ERROR_HANDLE, handle);
}

BOOL BASS_Encode_Stop(DWORD handle) {
    return Forward<&TBassModuleApi::EncodeStop>(BOOL(0), BASS_ERROR_HANDLE, handle);
}

HWMENCODE BASS_WMA_EncodeOpenFile(DWORD freq, DWORD chans, DWORD flags, DWORD bitrate,
                                  const std::string& file) {
    return Forward<&TBassModuleApi::WmaEncodeOpenFile>(HWMENCODE(0), BASS_ERROR_INIT, freq, chans,
                                                       flags, bitrate, file);
}

BOOL BASS_WMA_EncodeSetInput(HWMENCODE handle, DWORD freq, DWORD chans) {
    return Forward<&TBassModuleApi::WmaEncodeSetInput>(BOOL(0), BASS_ERROR_HANDLE, handle, freq,
                                                       chans);
}

BOOL BASS_WMA_EncodeWrite(HWMENCODE handle, const void* buffer, DWORD length) {
    return Forward<&TBassModuleApi::WmaEncodeWrite>(BOOL(0), BASS_ERROR_HANDLE, handle, buffer,
                                                    length);
}

BOOL BASS_WMA_EncodeClose(HWMENCODE handle) {
    return Forward<&TBassModuleApi::WmaEncodeClose>(BOOL(0), BASS_ERROR_HANDLE, handle);
}

const DWORD* BASS_WMA_EncodeGetRates(DWORD freq, DWORD chans, DWORD flags) {
    // No rates disables the choice where it is offered.
    return Forward<&TBassModuleApi::WmaEncodeGetRates>(static_cast<const DWORD*>(nullptr),
                                                       BASS_ERROR_NOTAVAIL, freq, chans, flags);
}

} // namespace zelvic
