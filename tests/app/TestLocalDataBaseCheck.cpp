/*
 * Feeds database locations to LocalDataBaseCheck::of, together with one fixed program folder, and
 * compares the verdict and the candidate path that come back. Each row of the table runs as a test
 * of its own. The rows create no files, so the expected results concern the text of the paths.
 */
#include "settings/LocalDataBaseCheck.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Case
{
    // Becomes part of the test's name, so it must be unique and use ASCII letters, digits and
    // underscores only.
    const char *name;
    QString location;
    LocalDataBaseCheck::Verdict verdict;
    QString candidate;
};

// The case's name, for the test list, rather than the struct's bytes.
void PrintTo(const Case &c, std::ostream *out)
{
    *out << c.name;
}

class LocalDataBase : public ::testing::TestWithParam<Case>
{
};

TEST_P(LocalDataBase, TellsLocalFilesFromServerLocations)
{
    const Case &c = GetParam();
    const auto check = LocalDataBaseCheck::of(c.location, u"/opt/shop/"_s);
    EXPECT_EQ(check.verdict, c.verdict) << c.location.toStdString();
    EXPECT_EQ(check.candidate, c.candidate) << c.location.toStdString();
}

using enum LocalDataBaseCheck::Verdict;

// A relative location gets the program folder in front and forward slashes: Data\DB.FDB becomes
// /opt/shop/Data/DB.FDB. The folder already ends in a slash, so a leading backslash yields a
// double one. NotLocal comes with an empty candidate.
INSTANTIATE_TEST_SUITE_P(
    Locations, LocalDataBase,
    ::testing::Values(
        Case{"localhost_in_front_of_a_drive", u"localhost:C:\\Data\\DB.FDB"_s, NotLocal, QString()},
        Case{"address_in_front_of_a_drive", u"192.168.0.8:D:\\Data\\DB.FDB"_s, NotLocal, QString()},
        Case{"relative_path_in_the_program_folder", u"Data\\DB.FDB"_s, Candidate, u"/opt/shop/Data/DB.FDB"_s},
        Case{"leading_backslash_in_the_program_folder", u"\\Data\\DB.FDB"_s, Candidate, u"/opt/shop//Data/DB.FDB"_s},
        Case{"chinese_names_in_the_program_folder", u"数据/店铺.FDB"_s, Candidate, u"/opt/shop/数据/店铺.FDB"_s},
        Case{"address_before_a_file_name", u"192.168.0.8:DB.FDB"_s, Candidate, u"DB.FDB"_s},
        Case{"drive_path_as_it_stands", u"D:\\Data\\DB.FDB"_s, Candidate, u"D:\\Data\\DB.FDB"_s},
        Case{"address_before_a_relative_path", u"192.168.0.8:Data\\DB.FDB"_s, Candidate, u"Data/DB.FDB"_s},
        Case{"undotted_host_taken_for_a_drive", u"localhost:/srv/DB.FDB"_s, Candidate, u"localhost:/srv/DB.FDB"_s},
        Case{"absolute_path_as_it_stands", u"/srv/firebird/DB.FDB"_s, Candidate, u"/srv/firebird/DB.FDB"_s},
        Case{"no_location_at_all", QString(), Candidate, u"/opt/shop/"_s}),
    [](const auto &test) { return std::string(test.param.name); });

} // namespace
