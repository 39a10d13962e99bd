/*
 * Checks that clockFormat reduces a locale's long time format to the clock alone. The zone field t
 * goes, together with the comma, brackets, parentheses or space that tie it on, while the hour,
 * minute, second and AP marker stay. A format without seconds, or an empty one, falls back to
 * H:mm:ss.
 */
#include "TimeFormat.h"

#include <gtest/gtest.h>

// Long time formats as locales give them, and the clock left of each.
TEST(ClockFormat, KeepsTheClockOfEveryKindOfLocaleFormat)
{
    struct Row { const char* locale; const char* format; const char* clock; };
    // Quoted text between fields is kept, while quoted text before the hour or after the seconds
    // is dropped. A doubled quote inside quotes stays as written, and an unterminated quote is
    // dropped with its text. The leading B is removed, while an AP glued to the hour stays.
    const Row rows[] = {
        {"C", "HH:mm:ss t", "HH:mm:ss"},
        {"zh_TW: day period Qt cannot format, zone in brackets", "Bh:mm:ss [t]", "h:mm:ss"},
        {"ca_ES: zone in parentheses", "H:mm:ss (t)", "H:mm:ss"},
        {"be_BY: zone after a comma", "HH:mm:ss, t", "HH:mm:ss"},
        {"sq_AL: marker, then comma and zone", "h:mm:ss AP, t", "h:mm:ss AP"},
        {"my_MM: zone first", "t HH:mm:ss", "HH:mm:ss"},
        {"zh_HK: zone, marker glued to the hour", "t APh:mm:ss", "APh:mm:ss"},
        {"da_DK: dots", "HH.mm.ss t", "HH.mm.ss"},
        {"ja_JP: words between the fields", "H\xE6\x99\x82mm\xE5\x88\x86ss\xE7\xA7\x92 t",
         "H\xE6\x99\x82mm\xE5\x88\x86ss"},
        {"fr_CA: quoted units", "HH 'h' mm 'min' ss 's' t", "HH 'h' mm 'min' ss"},
        {"bg_BG: quoted unit after the seconds", "H:mm:ss '\xD1\x87'. t", "H:mm:ss"},
        {"nn_NO: quoted word first", "'kl'. HH:mm:ss t", "HH:mm:ss"},
        {"ee_GH: word between marker and hour", "AP 'ga' h:mm:ss t", "AP h:mm:ss"},
        {"nus_SS: marker last", "t h:mm:ss AP", "h:mm:ss AP"},
        {"lower-case marker", "h:mm:ss ap", "h:mm:ss ap"},
        {"quote escaped inside quotes", "H'''h''':mm:ss", "H'''h''':mm:ss"},
        {"unterminated quote", "H:mm:ss 'x", "H:mm:ss"},
        {"no seconds", "HH:mm t", "H:mm:ss"},
        {"empty", "", "H:mm:ss"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(timefmt::clockFormat(r.format), r.clock) << r.locale;
}
