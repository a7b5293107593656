#include "SimFixture.h"
#include "prollen/app/screens/OptionsSetup.h"

namespace prollen_test {
namespace {

// Each delay of 选项设置 takes the range the link waits within; a ticked field
// outside it (or not a number) is refused and nothing is stored.
TEST_F(SimFixture, OptionsRefuseDelaysOutsideTheirRanges) {
    const struct {
        int delay;  // index in m_delays: MLYS, MLDDSJ, ZJYS, FSZJYS
        const char* text;
        bool stored;
        const char* message;
    } cases[] = {
        {0, "60000", true, nullptr},
        {0, "60001", false, "请输入一个介于 0 和 60000 之间的整数。"},
        {1, "100000000000000000000000", false, "请输入一个介于 0 和 60000 之间的整数。"},
        {1, "0", true, nullptr},
        {1, "-1", false, "请输入一个介于 0 和 60000 之间的整数。"},
        {2, "1000", true, nullptr},
        {2, "1001", false, "请输入一个介于 0 和 1000 之间的整数。"},
        {3, "abc", false, "请输入一个介于 0 和 1000 之间的整数。"},
        {3, "", false, "请输入一个介于 0 和 1000 之间的整数。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        prollen::COptionsSetup screen(comm);
        screen.opening();
        host.clear();
        set("CDTR", 0);
        screen.m_useDtr = true;
        screen.m_dtrLevel = 0;
        screen.m_delays[c.delay].enabled = true;
        screen.m_delays[c.delay].text = QString::fromLatin1(c.text);
        const QString key = QString::fromLatin1(screen.m_delays[c.delay].textKey);
        const QString before = store.readText(QStringLiteral("test"), key, QStringLiteral("-"));
        EXPECT_EQ(screen.confirm(), c.stored);
        if (c.stored) {
            EXPECT_TRUE(host.messages.isEmpty());
            EXPECT_EQ(store.readText(QStringLiteral("test"), key, {}), QLatin1String(c.text));
        } else {
            EXPECT_EQ(host.messages, QStringList{QString::fromUtf8(c.message)});
            EXPECT_EQ(store.readText(QStringLiteral("test"), key, QStringLiteral("-")), before);
            EXPECT_EQ(number("CDTR"), 0);  // nothing at all is stored
        }
    }
}

}  // namespace
}  // namespace prollen_test
