#pragma once

// What the decoding module and the program hand each other when the program loads
// it: the program gives its log sink, the module answers with its operations.

#include "engine/bass/Bass.h"

#include <cstdint>

namespace zelvic::bass {

// File name of the module, beside the executable.
inline constexpr const char* kBassModuleFile = "zelvic_bass.so";
// The module's one exported function, of type TBassModuleOpen.
inline constexpr const char* kBassModuleEntry = "zelvic_bass_open";
// Raised whenever TBassModuleApi or TBassModuleHost change.
inline constexpr std::uint32_t kBassModuleVersion = 2;

struct TBassModuleHost {
    std::uint32_t Version = kBassModuleVersion;
    // One line for the program's log; may be called from any thread.
    void (*Log)(const char* text) = nullptr;
};

// The operations of Bass.h, one pointer each.
struct TBassModuleApi {
    std::uint32_t Version;
    std::uint32_t Size; // sizeof(TBassModuleApi) of the module
    BOOL (*Init)(int, DWORD, DWORD, void*, const void*);
    BOOL (*Free)();
    BOOL (*SetConfig)(DWORD, DWORD);
    BOOL (*CDSetInterface)(DWORD);
    HPLUGIN (*PluginLoad)(const std::string&, DWORD);
    int (*ErrorGetCode)();
    HSTREAM (*StreamCreateFile)(bool, const std::string&, QWORD, QWORD, DWORD);
    BOOL (*StreamFree)(HSTREAM);
    QWORD (*ChannelGetLength)(DWORD, DWORD);
    QWORD (*ChannelGetPosition)(DWORD, DWORD);
    double (*ChannelBytes2Seconds)(DWORD, QWORD);
    BOOL (*ChannelGetInfo)(DWORD, BASS_CHANNELINFO*);
    DWORD (*ChannelIsActive)(DWORD);
    DWORD (*ChannelGetData)(DWORD, void*, DWORD);
    BOOL (*ChannelIsDamaged)(DWORD);
    HENCODE (*EncodeStartFile)(DWORD, const std::string&, DWORD);
    HENCODE (*EncodeStartCommand)(DWORD, const BASS_ENCODE_COMMAND&, DWORD);
    DWORD (*EncodeIsActive)(DWORD);
    BOOL (*EncodeStop)(DWORD);
    HWMENCODE (*WmaEncodeOpenFile)(DWORD, DWORD, DWORD, DWORD, const std::string&);
    BOOL (*WmaEncodeSetInput)(HWMENCODE, DWORD, DWORD);
    BOOL (*WmaEncodeWrite)(HWMENCODE, const void*, DWORD);
    BOOL (*WmaEncodeClose)(HWMENCODE);
    const DWORD* (*WmaEncodeGetRates)(DWORD, DWORD, DWORD);
    const char* (*ErrorGetDetail)();
};

// Null when the module cannot work with host.
using TBassModuleOpen = const TBassModuleApi* (*)(const TBassModuleHost* host);

} // namespace zelvic::bass
