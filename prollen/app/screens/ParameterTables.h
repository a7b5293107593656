#pragma once

#include <array>
#include <vector>

#include "DataScreen.h"
#include "ParameterTableItems.h"

namespace prollen {

// One parameter-table screen: every item of its table has a tick box; "读出" reads
// and "写入" writes each ticked item in table order, one request per table entry
// or item. The fields hold the texts last entered (settings keys of section
// "test"), loaded when the screen opens and stored on "写入".
class CParameterScreen : public screen::Screen {
public:
    CParameterScreen(CProllenComm& comm, const parameters::ScreenDef& def);

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString escapeButton() const override;
    QString itemName(std::uint16_t identifier) const override;

    void read();
    void write();
    // 全部选定 (true) or 全部取消 (false): the boxes of the items the table marks.
    void tickAll(bool ticked);

    int itemCount() const { return m_def.itemCount; }
    // By the caption of the item's tick box.
    int itemIndex(const QString& caption) const;
    bool& tick(int item) { return m_ticks[static_cast<std::size_t>(item)].on; }
    // Field k of an item: a table's entry k, or part k of a reply.
    QString& field(int item, int k = 0);
    // The fields an item's entries fill (a table ten, the status word none).
    int fieldCount(int item) const;
    // Whether the item's entry is masked; its reads show in readOut().
    bool masked(int item) const { return m_def.items[item].readOut; }
    // The "读出" field of a masked item.
    QString& readOut(int item);

    // The boxes "6" ... "0" of the rest-day status word, "6" first.
    std::array<bool, 7> m_bits{};
    // Chosen entries of the screen's lists ("表号", "循环组"); -1 counts as the first.
    std::array<int, 2> m_lists{{0, 0}};

protected:
    CProllenComm& m_comm;

private:
    struct Tick {
        bool on = false;
    };
    // One request of a pass: an item's entry.
    struct Request {
        int item;
        int entry;
    };

    const parameters::Item& item(int i) const { return m_def.items[i]; }
    std::uint16_t identifier(int item, int entry) const;
    std::vector<Request> tickedRequests(bool writing) const;
    QStringList keys(int item) const;
    QString fieldName(int item, int k) const;
    // The bytes of one entry; empty with `refusal` naming the field when its text is refused.
    platform::Bytes encode(int item, int entry, QString* refusal) const;
    void show(int item, int entry, bool ok, const platform::Bytes& data);
    // Keeps an item's texts in the settings; false with the message when not saved.
    bool storeKeys(int item, QString& message);
    bool confirmAll(const std::vector<Request>& requests);

    const parameters::ScreenDef& m_def;
    std::vector<Tick> m_ticks;
    std::vector<int> m_first;  // each item's first field
    std::vector<QString> m_fields;
    // Set by 全部选定, cleared by 全部取消: the next 写入 asks first.
    bool m_selectedAll = false;
};

// "读参量表": the tariff calendar, with "其他参数(一)" and "其他参数(二)" as child windows.
class CParameterCalendar : public CParameterScreen {
public:
    explicit CParameterCalendar(CProllenComm& comm);

    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;

    CParameterScreen& otherOne() { return m_otherOne; }
    CParameterScreen& otherTwo() { return m_otherTwo; }

    int m_mode = 0;  // "读写方式": "单项" or "块"; it changes nothing

private:
    CParameterScreen m_otherOne;
    CParameterScreen m_otherTwo;
};

}  // namespace prollen
