/*
 * Checks how a configured database location is sorted into server locations and candidates for a
 * local file, one case to each location. The program directory is always /opt/shop/, so expected
 * paths do not depend on where the tests run.
 */
#include "settings/LocalDataBaseCheck.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct Case
{
    QString location;
    LocalDataBaseCheck::Verdict verdict;
    QString candidate;
};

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

INSTANTIATE_TEST_SUITE_P(Locations, LocalDataBase,
                         ::testing::Values(Case{u"localhost:C:\\Data\\DB.FDB"_s, NotLocal, QString()},
                                           Case{u"192.168.0.8:D:\\Data\\DB.FDB"_s, NotLocal, QString()},
                                           Case{u"Data\\DB.FDB"_s, Candidate, u"/opt/shop/Data/DB.FDB"_s},
                                           Case{u"\\Data\\DB.FDB"_s, Candidate, u"/opt/shop//Data/DB.FDB"_s},
                                           Case{u"数据/店铺.FDB"_s, Candidate, u"/opt/shop/数据/店铺.FDB"_s},
                                           Case{u"192.168.0.8:DB.FDB"_s, Candidate, u"DB.FDB"_s},
                                           Case{u"D:\\Data\\DB.FDB"_s, Candidate, u"D:\\Data\\DB.FDB"_s},
                                           Case{u"192.168.0.8:Data\\DB.FDB"_s, Candidate, u"Data/DB.FDB"_s},
                                           Case{u"localhost:/srv/DB.FDB"_s, Candidate, u"localhost:/srv/DB.FDB"_s},
                                           Case{u"/srv/firebird/DB.FDB"_s, Candidate, u"/srv/firebird/DB.FDB"_s},
                                           Case{QString(), Candidate, u"/opt/shop/"_s}));

} // namespace
