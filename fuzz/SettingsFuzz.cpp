// The settings file parser: the input is the stored "VelmoraMiro.ini"; a few keys
// are read, one is set, and the file is written and parsed again.
#include <string>

#include "DeviceLayer/IniDocument.h"
#include "DeviceLayer/ProcessLocks.h"
#include "FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    InitializeProcessLocks();
    IniDocument ini{false, false, false};
    if (!IniParseStored(reinterpret_cast<const char*>(data), size, ini)) return 0;
    ini.GetValue(u"Window", u"FullScreen", nullptr);
    ini.GetLongValue(u"Window", u"Width", 0);
    ini.GetLongValue(u"KeyConfig", u"Key00", 0);
    ini.SetValue(u"Window", u"Width", u"1280");
    std::string stored;
    if (ini.Save(stored, ini.IsUnicode()) < 0) return 0;
    IniDocument again{false, false, false};
    IniParseStored(stored.data(), stored.size(), again);
    return 0;
}

void VelmoraFuzzSeeds(FuzzSeedList* seeds) {
    const std::string texts[] = {
        "[Window]\r\nFullScreen=0\r\nWidth=1920\r\nHeight=1080\r\n",
        "; comment\r\n[KeyConfig]\r\nKey00=0x1C\r\nKey01=57\r\n\r\n[Window]\r\nWidth=640\r\n",
        "\xEF\xBB\xBF[Window]\nTitle=\xE3\x81\x82\n",
        "[\x93\xfa\x96\x7b]\r\n\x83\x4c\x81\x5b=\x92\x6c\r\n",
        "key=before section\r\n[A]\r\nb=1\r\n[A]\r\nb=2\r\n",
    };
    for (const std::string& text : texts)
        seeds->emplace_back(text.begin(), text.end());
}
