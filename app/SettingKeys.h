/*
 * Gives each shared setting key one spelling, so that a mistyped constant fails to compile, while
 * a mistyped literal would simply be an unknown key to TACRegistryUnit. Lookups there are
 * case-sensitive, and the same text names the value in the options file. Changing a string here
 * therefore cuts the setting off from values already saved under the old one.
 */
#pragma once

// The names of the settings that more than one part of the program reads or writes;
// each setting's default is given beside its name in app/RegistryUnit.cpp.
namespace zelvic::setting {

inline constexpr const char* kActiveEncoderType = "ActiveEncoderType";
inline constexpr const char* kActiveLanguage = "ActiveLanguage";
inline constexpr const char* kAddFolderFormats = "AddFolderFormats";
inline constexpr const char* kAutoCheckForUpdates = "AutoCheckForUpdates";
inline constexpr const char* kConflictingFilename = "ConflictingFilename";
inline constexpr const char* kDeleteSourceFiles = "DeleteSourceFiles";
inline constexpr const char* kJobs = "Jobs";
inline constexpr const char* kKeepFolderStructure = "KeepFolderStructure";
inline constexpr const char* kLoudnessGain = "LoudnessGain";
inline constexpr const char* kNextUpdateCheck = "NextUpdateCheck";
inline constexpr const char* kOutputNamePattern = "OutputNamePattern";
inline constexpr const char* kPerformConversionPreChecks = "PerformConversionPreChecks";
inline constexpr const char* kPostAnalyse = "PostAnalyse";
inline constexpr const char* kPrecheckOption = "PrecheckOption";
// The password belonging to these proxy settings has its key in
// TACRegistryUnit::kProxyPasswordKey, since it is kept out of the options file.
inline constexpr const char* kProxyAddress = "ProxyAddress";
inline constexpr const char* kProxyPort = "ProxyPort";
inline constexpr const char* kProxyUser = "ProxyUser";
inline constexpr const char* kSaveToFolder = "SaveToFolder";
inline constexpr const char* kTempPath = "TempPath";
inline constexpr const char* kUpdateCheckInterval = "UpdateCheckInterval";
inline constexpr const char* kVerifyOutputs = "VerifyOutputs";
inline constexpr const char* kWebHost = "WebHost";

} // namespace zelvic::setting
