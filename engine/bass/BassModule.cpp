// The module's entry: hands the program the layer's operations.
#include "engine/bass/BassModule.h"

#include "base/Log.h"
#include "engine/bass/LayerLog.h"

namespace zelvic::bass {

namespace {

// The overloads of BASS_Encode_Start need their type spelled out.
HENCODE (*const kEncodeStartFile)(DWORD, const std::string&, DWORD) = &BASS_Encode_Start;
HENCODE (*const kEncodeStartCommand)(DWORD, const BASS_ENCODE_COMMAND&, DWORD) = &BASS_Encode_Start;

// Designated initialisers must keep the order in which TBassModuleApi declares its fields. A field
// left out would be a null pointer, which the loader's Forward calls without checking.
const TBassModuleApi kApi = {
    .Version = kBassModuleVersion,
    .Size = sizeof(TBassModuleApi),
    .Init = &BASS_Init,
    .Free = &BASS_Free,
    .SetConfig = &BASS_SetConfig,
    .CDSetInterface = &BASS_CD_SetInterface,
    .PluginLoad = &BASS_PluginLoad,
    .ErrorGetCode = &BASS_ErrorGetCode,
    .StreamCreateFile = &BASS_StreamCreateFile,
    .StreamFree = &BASS_StreamFree,
    .ChannelGetLength = &BASS_ChannelGetLength,
    .ChannelGetPosition = &BASS_ChannelGetPosition,
    .ChannelBytes2Seconds = &BASS_ChannelBytes2Seconds,
    .ChannelGetInfo = &BASS_ChannelGetInfo,
    .ChannelIsActive = &BASS_ChannelIsActive,
    .ChannelGetData = &BASS_ChannelGetData,
    .ChannelIsDamaged = &BASS_ChannelIsDamaged,
    .EncodeStartFile = kEncodeStartFile,
    .EncodeStartCommand = kEncodeStartCommand,
    .EncodeIsActive = &BASS_Encode_IsActive,
    .EncodeStop = &BASS_Encode_Stop,
    .WmaEncodeOpenFile = &BASS_WMA_EncodeOpenFile,
    .WmaEncodeSetInput = &BASS_WMA_EncodeSetInput,
    .WmaEncodeWrite = &BASS_WMA_EncodeWrite,
    .WmaEncodeClose = &BASS_WMA_EncodeClose,
    .WmaEncodeGetRates = &BASS_WMA_EncodeGetRates,
    .ErrorGetDetail = &BASS_ErrorGetDetail,
};

} // namespace

} // namespace zelvic::bass

// C linkage keeps the name unmangled, so that dlsym finds it under kBassModuleEntry; the two
// spellings must stay the same.
extern "C" __attribute__((visibility("default"))) const zelvic::bass::TBassModuleApi*
zelvic_bass_open(const zelvic::bass::TBassModuleHost* host) {
    using namespace zelvic::bass;
    // Checked before any sink is set, so a refused host changes nothing here: a host of version 1
    // against 2 gets null, and the loader then closes the module.
    if (!host || host->Version != kBassModuleVersion) return nullptr;
    // Set ahead of the base sink, whose messages pass through LayerLog.
    SetLayerLogSink(host->Log);
    // The module's own copy of the base helpers logs to the program's log too.
    zelvic::SetBaseLogSink(
        [](zelvic::TBaseLogLevel, std::string_view message) { LayerLog(std::string(message)); });
    // The table is static in the module, so the pointer holds only while the module stays loaded.
    return &kApi;
}
