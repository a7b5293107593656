// The Shanghai screens through quarvel-cli with its built-in simulated meter.
#include <QJsonArray>

#include "tests/support/QuarvelDemoCli.h"

namespace {

// Adds nothing to the shared demo-CLI fixture, so each TEST_F here starts from a new fixture
// object.
class ShanghaiCli : public testing_support::QuarvelDemoCli {};

TEST_F(ShanghaiCli, FirstScreenReadsTheAddressThenTheEnergyOfThatMeter) {
    // The screen name comes first and each --press, --choose or --tick then acts on one button
    // caption or control path; the sent frames show the address read going out before the energy
    // read.
    const QJsonObject doc =
        run({QStringLiteral("上海协议"), QStringLiteral("--press"), QStringLiteral("读表址"),
             QStringLiteral("--choose"), QStringLiteral("地址选择/指定地址"),
             QStringLiteral("--press"), QStringLiteral("读电量")});
    // The first screen frames with two FE and a double 16 trailer. The checksum is the low byte of
    // the sum from the first 68 through the length byte: 68+78+56+34+41+12+FF+68+99+00 = 0x3BD
    // gives BD.
    EXPECT_EQ(sentLines(doc), (QStringList{"FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16 16",
                                           "FE FE 68 78 56 34 41 12 FF 68 99 00 BD 16 16"}));
    EXPECT_EQ(controls(doc)[QStringLiteral("地址选择/表地址")].toString(), "12A345678");
    EXPECT_EQ(controls(doc)[QStringLiteral("电量/平时段电量")].toString(), "00123456");
    // The password control is reported masked, not as digits.
    EXPECT_EQ(controls(doc)[QStringLiteral("密码/密码")].toString(), "******");
}

TEST_F(ShanghaiCli, SecondScreenReadsTheAddressAndTheClockThenWritesTheDisplayMode) {
    const QJsonObject doc = run(
        {QStringLiteral("上海协议2"), QStringLiteral("--tick"), QStringLiteral("地址选择/通信地址"),
         QStringLiteral("--tick"), QStringLiteral("时钟/时钟（时分秒）"), QStringLiteral("--press"),
         QStringLiteral("读数据"), QStringLiteral("--press"), QStringLiteral("全　清"),
         QStringLiteral("--tick"), QStringLiteral("其它/显示方式"), QStringLiteral("--tick"),
         QStringLiteral("其它/显示最大需量"), QStringLiteral("--press"), QStringLiteral("写数据"),
         QStringLiteral("--yes")});
    const QStringList sent = sentLines(doc);
    // ASSERT stops the test here so the indexed checks below never read past a shorter list.
    ASSERT_EQ(sent.size(), 3);
    // This screen's frames use four FE and a single 16 trailer, unlike the first screen's two and
    // two.
    EXPECT_EQ(sent[0], "FE FE FE FE 68 FF FF FF FF FF FF 68 94 00 5E 16");
    EXPECT_EQ(sent[1], "FE FE FE FE 68 FF FF FF FF FF FF 68 93 00 5D 16");
    // Broadcast by default: the display write names the address before it goes.
    EXPECT_EQ(sent[2], "FE FE FE FE 68 FF FF FF FF FF FF 68 ED 04 4C A6 83 3B 6B 16");
    // The write step raised exactly one confirmation.
    EXPECT_EQ(doc[QStringLiteral("confirmations")].toArray().size(), 1);
    EXPECT_EQ(controls(doc)[QStringLiteral("地址选择/通信地址值")].toString(), "12A345678");
    EXPECT_EQ(controls(doc)[QStringLiteral("密码/原密码")].toString(), "******");
}

}  // namespace
