#include <vector>

#include "SimFixture.h"
#include "prollen/app/screens/ItemLoop.h"
#include "prollen/app/screens/ProllenCatalog.h"

namespace prollen_test {
namespace {

struct Result {
    int index;
    bool ok;
    Bytes data;
    bool operator==(const Result&) const = default;
};

class ItemLoopTest : public SimFixture {
protected:
    void SetUp() override {
        SimFixture::SetUp();
        meter.setItem(0x9010, {0x00, 0x01, 0x00, 0x00});
        meter.setItem(0x9011, {0x00, 0x02, 0x00, 0x00});
        meter.setItem(0x9012, {0x00, 0x03, 0x00, 0x00});
    }
    int read() {
        return prollen::ReadItems(comm, kItems, [this](int index, bool ok, const Bytes& data) {
            results.push_back({index, ok, data});
        });
    }

    const std::vector<prollen::ReadItem> kItems{{0x9010, 4}, {0x9011, 4}, {0x9012, 4}};
    std::vector<Result> results;
};

TEST_F(ItemLoopTest, ReadsEveryItemInOrderAndGoesOnAfterAFailure) {
    meter.setItemFault(0x9011, silentFault());
    EXPECT_EQ(read(), 3);
    EXPECT_EQ(results, (std::vector<Result>{{0, true, {0x33, 0x34, 0x33, 0x33}},
                                            {1, false, {}},
                                            {2, true, {0x33, 0x36, 0x33, 0x33}}}));
    EXPECT_EQ(meter.requests().size(), 3u);
}

TEST_F(ItemLoopTest, AStopDuringARequestEndsItsWaitAndThePass) {
    // The user presses Stop while the second request runs: its wait ends at once,
    // it counts as not read, and no further item is sent.
    host.stopWhen = [this] { return meter.requests().size() >= 2; };
    EXPECT_EQ(read(), 2);
    EXPECT_EQ(meter.requests().size(), 2u);
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].ok);
    EXPECT_FALSE(results[1].ok);

    // A Stop before the pass sends nothing.
    results.clear();
    meter.clearRequests();
    host.stop = true;
    EXPECT_EQ(read(), 0);
    EXPECT_TRUE(meter.requests().empty());
    EXPECT_TRUE(results.empty());
}

TEST_F(SimFixture, CatalogEntriesNameTheProllenPersona) {
    prollen::ProllenCatalog catalog(comm);
    int available = 0;
    for (const screen::ScreenEntry& e : catalog.entries()) {
        if (!e.available()) continue;
        ++available;
        const bool singlePhase = e.caption == QStringLiteral("单相表");
        EXPECT_EQ(e.persona, singlePhase ? QStringLiteral("single-phase") : QStringLiteral("prollen"))
            << e.caption.toStdString();
    }
    // 端口初始化, the three settings screens, 任意命令, the six basic commands, the
    // ten screens of 表操作 and 单相表.
    EXPECT_EQ(available, 22);
}

}  // namespace
}  // namespace prollen_test
