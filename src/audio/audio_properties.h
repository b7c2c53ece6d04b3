/*
 * Holds every property name passed to the configuration library as a string_view constant, so the
 * default table, the state read and the mixer mapping all compare against the same text. The file
 * also holds the equaliser band count, the channel words for the microphone and monitoring
 * parameter blocks, and one bit of the capture feature word.
 */
#pragma once

// The property names the program uses, each named once.

#include <string_view>

namespace audio::prop {

// Its value is read as a comma-separated list; ReadSupportFeatures needs at least seven parts.
inline constexpr std::string_view kGetSupportFeature = "GetSupportFeature";
inline constexpr std::string_view kGetMaxVol = "GetMaxVol";
inline constexpr std::string_view kGetMinVol = "GetMinVol";
inline constexpr std::string_view kGetVolStep = "GetVolStep";
inline constexpr std::string_view kVolumeControl = "VolumeControl";
inline constexpr std::string_view kVolumeScalarControl = "VolumeScalarControl";
inline constexpr std::string_view kMuteControl = "MuteControl";
// The AA properties are the monitoring counterparts of the microphone volume and mute properties
// above.
inline constexpr std::string_view kGetAAMaxVol = "GetAAMaxVol";
inline constexpr std::string_view kGetAAMinVol = "GetAAMinVol";
inline constexpr std::string_view kGetAAVolStep = "GetAAVolStep";
inline constexpr std::string_view kAAVolumeControl = "AAVolumeControl";
inline constexpr std::string_view kAAVolumeScalarControl = "AAVolumeScalarControl";
inline constexpr std::string_view kAAMuteControl = "AAMuteControl";
inline constexpr std::string_view kEnableEq = "Enable_EQ_GFX";
inline constexpr std::string_view kEqSliderPrefix = "EQ_Slider";  // followed by 1 .. 10
inline constexpr std::string_view kEnableRfx = "Enable_RFX_GFX";
inline constexpr std::string_view kRfxEnvironment = "RFX_ENVIRONMENT";
inline constexpr std::string_view kRfxRoomSize = "RFX_ROOMSIZE";
inline constexpr std::string_view kVirtualSurround = "VirtualSurroundEffectControl";
inline constexpr std::string_view kEnableEnc = "Enable_ENC_LFX";
inline constexpr std::string_view kEnableMagicVoice = "Enable_MAGICVOICE";
inline constexpr std::string_view kEnableMicEcho = "Enable_MICECHO";
inline constexpr std::string_view kMagicVoiceSelection = "MagicVoice_Selection";

// Bands are numbered from 1 in their names; SetEqualiserBand takes 0..9 and adds 1, so band 0
// becomes kEqSliderPrefix followed by "1".
inline constexpr int kEqBandCount = 10;

// Microphone volume properties take channel -1, monitoring ones channel 0.
inline constexpr int kMicChannel = -1;
// These channels become one-word parameter blocks through ParamBlock::Channel.
inline constexpr int kMonitorChannel = 0;

// Capture feature word 1: the voice changer is there.
inline constexpr unsigned kFeatureVoiceChanger = 0x20000;

}  // namespace audio::prop
