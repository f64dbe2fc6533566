// The checks of the sound engine's files: the input is taken as a global settings
// file, a sound bank (against the written settings and wave banks), and a wave bank
// of either kind, as the core reads them before the engine may see them.
#include "DeviceLayer/XactBankCheck.h"
#include "FuzzTarget.h"
#include "xact/XactWriter.h"

namespace {

const xact::GlobalSettings& Settings() {
    static const xact::GlobalSettings settings = xact::WriteGlobalSettings();
    return settings;
}

std::vector<xact::Wave> Waves() {
    return {xact::MakeSine("a", {440, 660}, 0.01, 2, 0.5), xact::MakeSine("b", {880}, 0.01, 1, 0.5)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    XactSettingsFacts facts;
    XactCheckGlobalSettings(data, size, &facts);
    XactSettingsFacts written;
    XactCheckGlobalSettings(Settings().bytes.data(), Settings().bytes.size(), &written);
    XactCheckSoundBank(data, size, written, {{"Bank", 2}});
    XactWaveBankFacts waves;
    XactCheckWaveBank(data, size, size, false, &waves);
    XactCheckWaveBank(data, size, size, true, &waves);
    const size_t head = XactWaveBankHeadSize(data, size);
    if (head <= size) XactCheckWaveBank(data, head, size, true, &waves);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const std::vector<xact::Cue> cues = {{"a", 0, 0}, {"b", 1, xact::kLoopForever}};
    seeds->push_back(Settings().bytes);
    xact::DspPreset reverb;
    reverb.values.assign(xact::kReverbParameterCount, 1.0f);
    seeds->push_back(xact::WriteGlobalSettings(343.5f, {reverb, reverb}, 5 + 3).bytes);
    seeds->push_back(xact::WriteSoundBank("Bank", "Bank", cues, Settings().volumeCurveCode));
    seeds->push_back(xact::WriteSoundBank("Bank", "Bank", cues, 0));
    seeds->push_back(xact::WriteWaveBank("Bank", Waves(), false));
    seeds->push_back(xact::WriteWaveBank("Bank", Waves(), true));
}
