/*
 * Checks the conversions between Windows-1252 bytes and Unicode, as QString and as UTF-8. All 256
 * byte values must survive the way there and back, whereas a character outside the code page
 * becomes "?".
 */
#include "platform/Cp1252.h"

#include <gtest/gtest.h>

using namespace mirvalo;

TEST(Cp1252, EveryByteRoundTripsThroughUnicode) {
    std::string all;
    for (int b = 0; b < 256; ++b) {
        all.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(ToCp1252(FromCp1252(all)), all);
    EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
}

TEST(Cp1252, MapsTheSpecialRangeAndGermanLetters) {
    EXPECT_EQ(FromCp1252("\x80"), QString(QChar(0x20AC)));
    EXPECT_EQ(FromCp1252("\xE4\xF6\xFC\xDF\xC4"), QStringLiteral("äöüßÄ"));
    // The literal is split because a hex escape takes in all hex digits that follow, and the "e"
    // is one.
    EXPECT_EQ(Utf8ToCp1252("Grüße €"), "Gr\xFC\xDF"
                                       "e \x80");
    EXPECT_EQ(ToCp1252(QStringLiteral("日本")), "??"); // outside the code page
}
