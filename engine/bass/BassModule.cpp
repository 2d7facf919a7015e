// The module's entry: hands the program the layer's operations.
#include "engine/bass/BassModule.h"

#include "engine/bass/LayerLog.h"

namespace zelvic::bass {

namespace {

// The overloads of BASS_Encode_Start need their type spelled out.
HENCODE (*const kEncodeStartFile)(DWORD, const std::string&, DWORD) = &BASS_Encode_Start;
HENCODE (*const kEncodeStartCommand)(DWORD, const BASS_ENCODE_COMMAND&, DWORD) = &BASS_Encode_Start;

const TBassModuleApi kApi = {
    kBassModuleVersion,
    sizeof(TBassModuleApi),
    &BASS_Init,
    &BASS_Free,
    &BASS_SetConfig,
    &BASS_CD_SetInterface,
    &BASS_PluginLoad,
    &BASS_ErrorGetCode,
    &BASS_StreamCreateFile,
    &BASS_StreamFree,
    &BASS_ChannelGetLength,
    &BASS_ChannelGetPosition,
    &BASS_ChannelBytes2Seconds,
    &BASS_ChannelGetInfo,
    &BASS_ChannelIsActive,
    &BASS_ChannelGetData,
    &BASS_ChannelIsDamaged,
    kEncodeStartFile,
    kEncodeStartCommand,
    &BASS_Encode_IsActive,
    &BASS_Encode_Stop,
    &BASS_WMA_EncodeOpenFile,
    &BASS_WMA_EncodeSetInput,
    &BASS_WMA_EncodeWrite,
    &BASS_WMA_EncodeClose,
    &BASS_WMA_EncodeGetRates,
};

} // namespace

} // namespace zelvic::bass

extern "C" __attribute__((visibility("default"))) const zelvic::bass::TBassModuleApi*
zelvic_bass_open(const zelvic::bass::TBassModuleHost* host) {
    using namespace zelvic::bass;
    if (!host || host->Version != kBassModuleVersion) return nullptr;
    SetLayerLogSink(host->Log);
    return &kApi;
}
