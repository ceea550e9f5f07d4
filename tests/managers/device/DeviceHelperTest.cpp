/*
 * Checks how a locale text becomes a language code, first as a plain conversion over a table and
 * then through environment variables that the second test sets between its reads.
 */
#include <cstdlib>

#include <gtest/gtest.h>

#include "managers/device/DeviceHelper.h"

using kb::DeviceHelper;

TEST(DeviceHelper, LocaleTextsGiveTwoLetterCodesWithChineseAsSimplified) {
    struct Case {
        const char* locale;
        const char* code;
    } cases[] = {
        {"pt_BR", "pt"},      {"de", "de"}, {"en-US", "en"}, {"FR_fr", "fr"}, {"zh", "zh-Hans"},
        {"zh_TW", "zh-Hans"}, {"C", ""},    {"POSIX", ""},   {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DeviceHelper::CodeOfLocale(c.locale), c.code) << c.locale;
}

// SDL reads the preference list from the environment on Linux.
TEST(DeviceHelper, ReadsTheSystemsPreferredLanguage) {
    // All four go first, since an inherited value could decide the answer instead of LANG.
    for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
        ::unsetenv(var);
    ::setenv("LANG", "pt_BR.UTF-8", 1);
    EXPECT_EQ(DeviceHelper::GetLocal(), "pt");
    ::setenv("LANG", "zh_CN.UTF-8", 1);
    EXPECT_EQ(DeviceHelper::GetLocal(), "zh-Hans");
    ::setenv("LANG", "C.UTF-8", 1);
    // A C locale has no language code, so GetLocal falls back to English.
    EXPECT_EQ(DeviceHelper::GetLocal(), "en");
    ::unsetenv("LANG");
    EXPECT_EQ(DeviceHelper::GetLocal(), "en");
}
