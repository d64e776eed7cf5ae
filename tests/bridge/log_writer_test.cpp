#include "log_writer.h"

#include <gtest/gtest.h>

#include "text.h"

namespace tarvex {
namespace {

using Values = std::vector<std::pair<std::string, std::string>>;

// --- Band padding ---------------------------------------------------------

// Each length class of the padding rule: a wrong count of blanks in front or
// behind, or a missing cut, shows up as a different six-character field.
TEST(LogWriterPadding, BandNamesStandInASixCharacterField) {
    struct Case {
        const char* band;
        const char* padded;
    } cases[] = {
        {"160 m", " 160 m"}, {"70 cm", " 70 cm"},  {"20 m", " 20 m "},
        {"6 m", "  6 m "},   {"1.25 m", "1.25 m"}, {"1.25 cm", "1.25 c"},
    };
    for (const auto& c : cases) EXPECT_EQ(PadBand(c.band), c.padded) << c.band;
}

TEST(LogWriterPadding, BandNumbersAreRightAligned) {
    struct Case {
        const char* number;
        const char* padded;
    } cases[] = {
        {"7", "     7"},     {"144", "   144"},    {"10000", " 10000"},
        {"24048", " 24048"}, {"123456", "123456"}, {"1234567", "1234567"},
    };
    for (const auto& c : cases) EXPECT_EQ(PadBandNumber(c.number), c.padded) << c.number;
}

// --- Insert statement -------------------------------------------------------

TEST(LogWriterInsert, ModeBandAndNumberGiveTheDocumentedStatement) {
    TQsoRecord qso;
    qso.Mode = "FT8";
    qso.Band = "6 m";
    qso.iBand = "50";
    const ContactInsert insert = BuildContactInsert(qso);
    EXPECT_EQ(insert.text,
              "Insert into contlog ( sql_zDTime,sql_Mode,sql_band,sql_iband ) values ( "
              ":sql_zDtime,'FT8','  6 m ','    50' )");
    EXPECT_EQ(insert.boundText,
              "Insert into contlog ( sql_zDTime,sql_Mode,sql_band,sql_iband ) values ( "
              ":sql_zDtime,:v2,:v3,:v4 )");
    EXPECT_EQ(insert.values, (Values{{":v2", "FT8"}, {":v3", "  6 m "}, {":v4", "    50"}}));
    // The write pads the contact itself; later steps see the padded values.
    EXPECT_EQ(qso.Band, "  6 m ");
    EXPECT_EQ(qso.iBand, "    50");
}

// A contact with only a band number (the one value that must be present)
// names the time and that column alone.
TEST(LogWriterInsert, OnlyTheTimeAndBandNumber) {
    TQsoRecord qso;
    qso.iBand = "7";
    const ContactInsert insert = BuildContactInsert(qso);
    EXPECT_EQ(insert.text,
              "Insert into contlog ( sql_zDTime,sql_iband ) values ( :sql_zDtime,'     7' )");
    EXPECT_EQ(insert.values, (Values{{":v4", "     7"}}));
}

// Every column filled: the spellings, the order (sql_nWLctr before
// sql_WLctr4, sql_seq and then sql_pcMode last) and the parameter numbers all
// at once.
TEST(LogWriterInsert, EveryColumnInStatementOrder) {
    TQsoRecord qso;
    qso.Mode = "DIG";
    qso.Band = "2 m";
    qso.iBand = "144";
    qso.Freq = "144174";
    qso.callSign = "VK3ABC/P";
    qso.homeSign = "VK3ABC";
    qso.rptSent = "-10";
    qso.nmbSent = "001";
    qso.rptRcvd = "-12";
    qso.nmbRcvd = "002";
    qso.Country = "co";
    qso.Contnt = "ct";
    qso.Multpl = "mu";
    qso.Points = "12";
    qso.WLctr = "QF22LB";
    qso.nPref = "np";
    qso.nCtry = "nc";
    qso.Name = "ignored";
    qso.ALctr = "QF56OD";
    qso.ALctr4 = "QF56";
    qso.nALctr = "na";
    qso.nWLctr = "nw";
    qso.WLctr4 = "QF22";
    qso.Heading = "712/245";
    qso.Seq = "1643149302";
    qso.ModeName = "FT4";
    const ContactInsert insert = BuildContactInsert(qso);
    EXPECT_EQ(insert.text,
              "Insert into contlog ( sql_zDTime,sql_Mode,sql_band,sql_iband,sql_freq,"
              "sql_callsign,sql_homesign,sql_rptSent,sql_nmbSent,sql_rptRcvd,sql_nmbRcvd,"
              "sql_Country,sql_Contnt,sql_Multpl,sql_Points,sql_WLctr,sql_nPref,sql_nCtry,"
              "sql_Name,sql_ALctr,sql_ALctr4,sql_nALctr,sql_nWLctr,sql_WLctr4,sql_Heading,"
              "sql_seq,sql_pcMode ) values ( :sql_zDtime,'DIG','  2 m ','   144','144174',"
              "'VK3ABC/P','VK3ABC','-10','001','-12','002','co','ct','mu','12','QF22LB','np',"
              "'nc','qf22lb','QF56OD','QF56','na','nw','QF22','712/245','1643149302','FT4' )");
    ASSERT_EQ(insert.values.size(), 26u);
    for (std::size_t i = 0; i < insert.values.size(); ++i)
        EXPECT_EQ(insert.values[i].first, ":v" + std::to_string(i + 2));
    EXPECT_EQ(insert.values[17], (std::pair<std::string, std::string>{":v19", "qf22lb"}));
    EXPECT_EQ(insert.values[24], (std::pair<std::string, std::string>{":v26", "1643149302"}));
    EXPECT_EQ(insert.values[25], (std::pair<std::string, std::string>{":v27", "FT4"}));
    EXPECT_EQ(insert.boundText.substr(insert.boundText.find("values")),
              "values ( :sql_zDtime,:v2,:v3,:v4,:v5,:v6,:v7,:v8,:v9,:v10,:v11,:v12,:v13,:v14,"
              ":v15,:v16,:v17,:v18,:v19,:v20,:v21,:v22,:v23,:v24,:v25,:v26,:v27 )");
}

// A value holding quotes or SQL text must stay inside its literal in the
// logged form, and must not reach the executed statement at all.
TEST(LogWriterInsert, QuotesAreDoubledAndValuesNeverEnterTheBoundStatement) {
    TQsoRecord qso;
    qso.iBand = "14";
    qso.callSign = "O'BRIEN";
    qso.Name = "x'); DROP TABLE contLog; --";
    const ContactInsert insert = BuildContactInsert(qso);
    EXPECT_EQ(insert.text,
              "Insert into contlog ( sql_zDTime,sql_iband,sql_callsign,sql_Name ) values ( "
              ":sql_zDtime,'    14','O''BRIEN','x''); DROP TABLE contLog; --' )");
    EXPECT_EQ(insert.boundText,
              "Insert into contlog ( sql_zDTime,sql_iband,sql_callsign,sql_Name ) values ( "
              ":sql_zDtime,:v4,:v6,:v19 )");
    EXPECT_EQ(
        insert.values,
        (Values{{":v4", "    14"}, {":v6", "O'BRIEN"}, {":v19", "x'); DROP TABLE contLog; --"}}));
}

// Each source is tested on its own: a report or a home callsign does not
// bring the other along or keep it out.
TEST(LogWriterInsert, EmptyValuesLeaveTheirColumnOut) {
    TQsoRecord homeOnly;
    homeOnly.iBand = "7";
    homeOnly.homeSign = "VK3ABC";
    EXPECT_EQ(BuildContactInsert(homeOnly).text,
              "Insert into contlog ( sql_zDTime,sql_iband,sql_homesign ) values ( "
              ":sql_zDtime,'     7','VK3ABC' )");

    TQsoRecord reportOnly;
    reportOnly.iBand = "7";
    reportOnly.rptSent = "-05";
    EXPECT_EQ(BuildContactInsert(reportOnly).text,
              "Insert into contlog ( sql_zDTime,sql_iband,sql_rptSent ) values ( "
              ":sql_zDtime,'     7','-05' )");
}

// A band number with no band name (a frequency between bands) writes no
// band column rather than a field of blanks.
TEST(LogWriterInsert, EmptyBandStaysEmpty) {
    TQsoRecord qso;
    qso.iBand = "24";
    const ContactInsert insert = BuildContactInsert(qso);
    EXPECT_EQ(qso.Band, "");
    EXPECT_EQ(insert.boundText,
              "Insert into contlog ( sql_zDTime,sql_iband ) values ( :sql_zDtime,:v4 )");
}

// From band number 30 on the Name column carries the worked locator in lower
// case; below it Name is written as the contact holds it.
TEST(LogWriterInsert, NameFollowsTheBandNumber) {
    struct Case {
        const char* iBand;
        const char* wlctr;
        const char* name;  // after the write
        bool nameWritten;
    } cases[] = {
        {"29", "QF22LB", "kept", true},
        {"30", "QF22LB", "qf22lb", true},
        {"144", "QF22lb", "qf22lb", true},
        {"1240", "QF22LB", "qf22lb", true},
        {"144", "", "", false},
        {"29", "", "kept", true},
    };
    for (const auto& c : cases) {
        TQsoRecord qso;
        qso.iBand = c.iBand;
        qso.WLctr = c.wlctr;
        qso.Name = "kept";
        const ContactInsert insert = BuildContactInsert(qso);
        EXPECT_EQ(qso.Name, c.name) << c.iBand << " " << c.wlctr;
        EXPECT_EQ(contest::Contains(insert.text, "sql_Name"), c.nameWritten)
            << c.iBand << " " << c.wlctr;
        if (c.nameWritten) {
            EXPECT_TRUE(contest::Contains(insert.text, std::string("'") + c.name + "' )"))
                << insert.text;
        }
    }
}

// A band number that is not a whole number stops the write before the
// contact is touched.
TEST(LogWriterInsert, UnreadableBandNumberThrowsAndChangesNothing) {
    for (const char* bad : {"", "14.5", "x", "7 "}) {
        TQsoRecord qso;
        qso.Band = "20 m";
        qso.iBand = bad;
        qso.WLctr = "QF22LB";
        qso.Name = "kept";
        EXPECT_THROW(BuildContactInsert(qso), contest::ConversionError) << '"' << bad << '"';
        EXPECT_EQ(qso.Band, "20 m");
        EXPECT_EQ(qso.iBand, bad);
        EXPECT_EQ(qso.Name, "kept");
    }
}

// --- Sequence marker conversions --------------------------------------------

// One instant in every accepted spelling; a reading that swaps day and
// month or shifts by a zone gives a different number.
TEST(LogWriterDates, SameInstantInEveryForm) {
    const char* const forms[] = {
        "2022-01-25 22:21:42",   "25-01-2022 22:21:42",      "25/01/2022 22:21:42",
        "25.01.2022 22:21:42",   "  25.01.2022   22:21:42 ", "25-01-22 22:21:42",
        "2022-01-25 22:21:41.5",
    };
    for (const char* form : forms) EXPECT_EQ(DateTextToUnixText(form), "1643149302") << form;
}

TEST(LogWriterDates, DateAloneIsMidnightAndTimesRound) {
    EXPECT_EQ(DateTextToUnixText("2022-01-25"), "1643068800");
    EXPECT_EQ(DateTextToUnixText("25/01/2022 00:00"), "1643068800");
    EXPECT_EQ(DateTextToUnixText("1970-01-01 00:00:00"), "0");
    EXPECT_EQ(DateTextToUnixText("1969-12-31 23:59:59"), "-1");
    EXPECT_EQ(DateTextToUnixText("2022-01-25 23:59:59.5"), "1643155200");  // next midnight
    EXPECT_EQ(DateTextToUnixText("2022-01-25 22:21:42.49"), "1643149302");
    EXPECT_EQ(DateTextToUnixText("29/02/2024 12:00:00"), "1709208000");
}

TEST(LogWriterDates, BlankIsZero) {
    for (const char* blank : {"", " ", " \t "}) EXPECT_EQ(DateTextToUnixText(blank), "0");
}

TEST(LogWriterDates, UnreadableTextIsAConversionError) {
    const char* const failures[] = {
        "202-01-25 10:00:00",  // separator at position 4
        "5-1-2022 10:00:00",   // separator at position 2
        "25012022 10:00:00",   // no separator
        "25-01 10:00:00",      // two fields
        "25-01-2022-1 10:00:00",
        "25-13-2022 10:00:00",  // month 13
        "29-02-2023 10:00:00",  // no leap day
        "25-01-2022 24:00:00",    "25-01-2022 10:60:00", "25-01-2022 10",
        "25-01-2022 10:00:00 PM", "aa-01-2022 10:00:00", "25-+1-2022 10:00:00",
        "25-01-2022 10:00:0x",
    };
    for (const char* bad : failures)
        EXPECT_THROW(DateTextToUnixText(bad), contest::ConversionError) << bad;
}

TEST(LogWriterDates, UnixTextToDateText) {
    EXPECT_EQ(UnixTextToDateText("1643149302"), "25Jan2022 22:21:42");
    EXPECT_EQ(UnixTextToDateText("1643068800"), "25Jan2022");
    EXPECT_EQ(UnixTextToDateText("0"), "01Jan1970");
    EXPECT_EQ(UnixTextToDateText("-1"), "31Dec1969 23:59:59");
    EXPECT_EQ(UnixTextToDateText("1702425600"), "13Dec2023");
    EXPECT_EQ(UnixTextToDateText("4102444799"), "31Dec2099 23:59:59");  // past 32 bits
}

TEST(LogWriterDates, UnixTextThatIsNotANumberIsAConversionError) {
    for (const char* bad : {"", "abc", "16431493.02", "99999999999999999999", "999999999999999"})
        EXPECT_THROW(UnixTextToDateText(bad), contest::ConversionError) << bad;
}

}  // namespace
}  // namespace tarvex
