// The language code and the downloadable-script flag of the save layer. They live
// apart from its tasks, on the device floor: start-up, the storefront, the text
// input, the archives and the fonts read the language long before anything is saved.
#pragma once

#include <cstdint>

// The language code: 0 Japanese, 1 English, 4 Chinese; 1 until start-up sets it.
constexpr int32_t kLanguageJapanese = 0;
constexpr int32_t kLanguageEnglish = 1;
constexpr int32_t kLanguageChinese = 4;
int32_t SlGetLanguage();
void SlSetLanguage(int32_t code);

// Set while a downloadable scenario runs.
bool SlGetDlcScriptActive();
void SlSetDlcScriptActive(bool active);
