#include "SettingsFixture.h"
#include "common/screen/Fields.h"
#include "quarvel/anhui/AnHuiReadScreen.h"
#include "quarvel/anhui/AnHuiTiaoXingMa.h"

namespace anhui_settings_test::barcode {
namespace {

using anhui_test::ScreenDriver;
using Screen = quarvel::CAnHuiTiaoXingMa;

class TiaoXingMaTest : public anhui_test::AnHuiFixture {
protected:
    TiaoXingMaTest() { screen.opening(); }

    QString& field(const char* caption) { return ui.text(U(caption)); }
    int& list(const char* caption) { return *ui.control(U(caption)).number; }
    QString listText(const char* caption) {
        const screen::Control& c = ui.control(U(caption));
        return screen::controlValueText(c);
    }
    // A record of 60 bytes: characters where given, the rest 0x00.
    static Bytes Record() { return Bytes(60, 0x00); }
    static void Put(Bytes& record, int at, const char* bytes) {
        for (int i = 0; bytes[i]; ++i)
            record[static_cast<std::size_t>(at + i)] = static_cast<std::uint8_t>(bytes[i]);
    }

    Screen screen;
    ScreenDriver ui{screen};
};

TEST_F(TiaoXingMaTest, OpeningSetsTheDefaultsFromTheSettings) {
    anhui_test::ExpectAddressableControls(screen);
    EXPECT_EQ(field("厂家名称"), "KZMORVEL");
    EXPECT_EQ(field("生产日期"), "20040304");
    EXPECT_EQ(field("电表型号"), "QMX7410");
    EXPECT_EQ(listText("有功精度等级"), "1.0");
    EXPECT_EQ(listText("无功精度等级"), "2.0");
    EXPECT_EQ(listText("电能表的相线"), "3P4W");
    EXPECT_EQ(listText("电表类型"), "YWGDFL");
    setText("AnHuiMakerName", QStringLiteral("ACME"));
    setText("AnHuiProductionDate", QStringLiteral("20260101"));
    setText("AnHuiMeterModel", QStringLiteral("DTZ1"));
    screen.opening();
    EXPECT_EQ(field("厂家名称"), "ACME");
    EXPECT_EQ(field("生产日期"), "20260101");
    EXPECT_EQ(field("电表型号"), "DTZ1");
}

TEST_F(TiaoXingMaTest, ReadsTheNameplate) {
    ui.press(QStringLiteral("抄  读"));
    EXPECT_EQ(takeWritten(), H("FE FE FE FE 68 AA AA AA AA AA AA 68 01 02 39 07 0F 16"));
    EXPECT_EQ(field("厂家名称"), "KZMORVEL");
    EXPECT_EQ(field("生产日期"), "20040304");
    EXPECT_EQ(field("电表型号"), "000QMX7410");
    EXPECT_EQ(field("出厂编号"), "12345678");
    EXPECT_EQ(field("标定电流"), "0015");
    EXPECT_EQ(field("最大电流"), "0060");
    EXPECT_EQ(field("电压规格"), "0220");
    EXPECT_EQ(field("制造方式"), "A1");
    EXPECT_EQ(listText("电能表的相线"), "3P4W");
    // Every read shows the wiring text as the meter holds it in a box with OK.
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("3P4W")});
    EXPECT_EQ(host.lastStatus(), kReadOk);
}

TEST_F(TiaoXingMaTest, WritesBytesSixteenToFiftyOne) {
    field("生产日期") = QStringLiteral("20260115");
    field("电表型号") = QStringLiteral("AB12");  // 000000AB12, last character first
    field("出厂编号") = QStringLiteral("12345");
    field("标定电流") = QStringLiteral("15");
    field("最大电流") = QStringLiteral("0060");
    field("电压规格") = QStringLiteral("220");
    ui.press(QStringLiteral("设  置"));
    EXPECT_EQ(host.confirmations.size(), 1);
    EXPECT_EQ(takeWritten(),
              H("FE FE FE FE 68 AA AA AA AA AA AA 68 04 2A 39 07 34 46 5C 7B 48 34 59 53 65 64 "
                "75 74 63 63 63 63 63 63 78 56 34 33 48 33 93 33 53 35 63 61 64 63 63 61 65 63 "
                "8A 67 83 66 A6 16"));
    EXPECT_EQ(host.lastStatus(), kWriteOk);
}

// 电表型号 goes on the line a byte a character: what is no printable ASCII is
// refused as typed (dialog and command line check the field alike) and, when it
// comes from the settings, before anything is sent; the message names the field.
TEST_F(TiaoXingMaTest, ModelThatCannotBeSentIsRefusedNamingTheField) {
    const screen::Control& model = ui.control(U("电表型号"));
    for (const QString& text : {QStringLiteral("中文"), QStringLiteral("DTZé"),
                                QStringLiteral("AB\t12"), QStringLiteral("Ω")}) {
        QString message;
        EXPECT_FALSE(screen::checkFieldText(model, text, false, message)) << text.toStdString();
        EXPECT_TRUE(message.contains(U("电表型号"))) << message.toStdString();

        setText("AnHuiMeterModel", text);
        screen.opening();
        host.messages.clear();
        ui.press(QStringLiteral("设  置"));
        EXPECT_TRUE(takeWritten().empty()) << text.toStdString();
        ASSERT_EQ(host.messages.size(), 1);
        EXPECT_TRUE(host.messages[0].contains(U("电表型号")));
        EXPECT_TRUE(host.confirmations.empty());
    }
    QString message;
    EXPECT_TRUE(screen::checkFieldText(model, QStringLiteral("DTZ-1 /#~"), false, message));
}

// Every accuracy class and wiring entry comes back as it was written.
TEST_F(TiaoXingMaTest, ListEntriesReadBackAsWritten) {
    for (int active = 0; active < 5; ++active)
        for (int reactive = 0; reactive < 4; ++reactive) {
            const int wiring = (active + reactive) % 3;
            list("有功精度等级") = active;
            list("无功精度等级") = reactive;
            list("电能表的相线") = wiring;
            ui.press(QStringLiteral("设  置"));
            list("有功精度等级") = (active + 1) % 5;
            list("无功精度等级") = (reactive + 1) % 4;
            list("电能表的相线") = (wiring + 1) % 3;
            ui.press(QStringLiteral("抄  读"));
            EXPECT_EQ(list("有功精度等级"), active) << active << " " << reactive;
            EXPECT_EQ(list("无功精度等级"), reactive) << active << " " << reactive;
            EXPECT_EQ(list("电能表的相线"), wiring);
        }
}

TEST_F(TiaoXingMaTest, WrittenFieldsReadBack) {
    field("生产日期") = QStringLiteral("20261231");
    field("电表型号") = QStringLiteral("DTSD341X");
    field("出厂编号") = QStringLiteral("87654321");
    field("标定电流") = QStringLiteral("0150");
    field("最大电流") = QStringLiteral("0600");
    field("电压规格") = QStringLiteral("0380");
    ui.press(QStringLiteral("设  置"));
    for (const char* f : {"生产日期", "电表型号", "出厂编号", "标定电流", "最大电流", "电压规格"})
        field(f).clear();
    ui.press(QStringLiteral("抄  读"));
    EXPECT_EQ(field("生产日期"), "20261231");
    EXPECT_EQ(field("电表型号"), "00DTSD341X");  // filled on the left when written
    EXPECT_EQ(field("出厂编号"), "87654321");
    EXPECT_EQ(field("标定电流"), "0150");
    EXPECT_EQ(field("最大电流"), "0600");
    EXPECT_EQ(field("电压规格"), "0380");
    EXPECT_EQ(field("厂家名称"), "KZMORVEL");  // not written
}

TEST_F(TiaoXingMaTest, DecodesCharacterFieldsSafely) {
    Bytes record = Record();
    Put(record, 0, "LE");     // maker: bytes 1, 0 -> "EL"; the NULs are dropped
    record[2] = 0x07;         // a control character
    record[3] = 0xC8;         // a byte beyond ASCII
    Put(record, 40, "S5.0");  // 0.5S, not 0.5
    Put(record, 44, "0.3 ");  // " 3.0"
    Put(record, 48, "XXXX");  // no wiring of the list
    Put(record, 54, "NGD");   // DGN
    screen.decodeReply(ReadReplyFrame(0xD406, record));
    EXPECT_EQ(field("厂家名称"), "??EL");
    EXPECT_EQ(listText("有功精度等级"), "0.5S");
    EXPECT_EQ(listText("无功精度等级"), "3.0");
    EXPECT_EQ(listText("电能表的相线"), "1P2W");
    EXPECT_EQ(listText("电表类型"), "DGN");
    EXPECT_EQ(field("制造方式"), "");
    // The unknown wiring is shown in its box and named in the status line.
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("XXXX")});
    EXPECT_TRUE(host.lastStatus().contains(QStringLiteral("XXXX")));

    // An active class matching none of the five keeps the choice.
    list("有功精度等级") = 1;
    Put(record, 40, "????");
    screen.decodeReply(ReadReplyFrame(0xD406, record));
    EXPECT_EQ(listText("有功精度等级"), "0.5S");
}

TEST_F(TiaoXingMaTest, AShortRecordIsAnErrorAndChangesNothing) {
    meter.setItem(0xD406, Bytes(59, 0x41), false);
    ui.press(QStringLiteral("抄  读"));
    EXPECT_EQ(field("厂家名称"), "KZMORVEL");
    EXPECT_EQ(field("电表型号"), "QMX7410");
    EXPECT_EQ(host.lastStatus(), quarvel::anhui::ShortReplyText(0xD406, 60, 59));
}

}  // namespace
}  // namespace anhui_settings_test::barcode
