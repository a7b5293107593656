#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/platform/Bytes.h"
#include "common/screen/Screen.h"
#include "quarvel/link/MeterCodec.h"

// The Anhui reading windows: a table of read items, each with its identifier rule,
// the fields its reply fills and clears, run item by item through the command
// cycle. Each window is a declaration of data (ReadWindow) shown by one screen class.
namespace quarvel::anhui {

// How a reply's data bytes fill consecutive fields from `firstField` on: the
// first cell is `lead` bytes wide when lead is set, the others take the widths in
// turn (a zero width ends the turn). {3, 3, widths {3, 4, 4}}: field 3 from bytes
// 0-2, field 4 from 3-6, field 5 from 7-10.
struct ReplyShape {
    int firstField = -1;
    int cells = 0;
    std::uint8_t lead = 0;
    std::array<std::uint8_t, 3> widths{};
};

// The identifier an item reads for the choice made on the screen (month, record
// or N): `first` for choice 0 and `step` more per choice while choice < stepped;
// later choices take their code from `later` (column `laterColumn`), if any.
// stepped 0: `first` whatever the choice.
struct IdRule {
    std::uint16_t first = 0;
    std::uint16_t step = 0;
    int stepped = 0;
    MonthCodes later{};
    int laterColumn = 0;

    std::optional<std::uint16_t> code(int choice) const;
    bool isLater(int choice) const { return stepped > 0 && choice >= stepped; }
};

struct ReadItem {
    const char* caption = nullptr;  // tick box; null: no box, read at every press
    const char* group = nullptr;    // group box of the tick box
    int row = -1;
    int column = 0;
    // Status name after "正在抄读"; "%1" stands for the choice plus one. `nameTail`
    // is appended (names built from a group prefix and a register ending).
    const char* name = nullptr;
    const char* nameTail = nullptr;
    IdRule id{};
    ReplyShape shape{};               // fields the reply fills; cleared before the request
    ReplyShape laterShape{};          // with a later choice's code, when it differs (cells > 0)
    const char* laterName = nullptr;  // status name with a later choice's code
    // Empties its fields also when it has no identifier for the choice.
    bool clearWithoutCode = false;
};

struct FieldDecl {
    const char* caption = nullptr;
    const char* group = nullptr;
    int row = -1;
    int column = 0;
    int digits = 8;
    bool captionShown = true;
    const char* rowHeader = nullptr;  // set for cells of a headed table
    const char* columnHeader = nullptr;
};

struct LabelDecl {
    const char* caption = nullptr;
    const char* group = nullptr;
    int row = 0;
    int column = 0;
};

enum class ChoiceKind { None, Radio, List };

struct ChoiceDecl {
    ChoiceKind kind = ChoiceKind::None;
    const char* caption = nullptr;
    const char* group = nullptr;
    std::span<const char* const> entries{};
    int perRow = 0;
    int row = -1;
    int column = 0;
    bool captionShown = true;  // false where the group box already says what it is
};

struct ReadWindow {
    const char* title = nullptr;
    ChoiceDecl choice{};
    std::span<const ReadItem> items{};
    std::span<const FieldDecl> fields{};
    std::span<const LabelDecl> labels{};
    bool selectAll = true;          // has the 全选 / 全清 button
    bool tickAllAtOpening = false;  // every box ticked again at each opening
    // Items named in messages by "group/caption" (their captions alone, 总 or 块抄,
    // say too little).
    bool namedByGroup = false;
};

// Texts of the pass's own reports.
QString ShortReplyText(std::uint16_t di, int needed, int received);
QString OtherIdentifierText(std::uint16_t asked, std::uint16_t received);
QString NoCodeText(const QString& choice, const QStringList& items);

// One reading window: each named screen class is this class with its own declaration.
class CAnHuiReadScreen : public screen::Screen {
public:
    explicit CAnHuiReadScreen(const ReadWindow& window);
    ~CAnHuiReadScreen() override;

    QString title() const override;
    std::vector<screen::Control> controls() override;
    std::vector<screen::Button> buttons() override;
    void opening() override;
    QString itemName(std::uint16_t identifier) const override;

    // Called by the main window before each opening.
    void setSharedAddress(const QString& address) { m_address = address; }

    // Button handlers.
    void readData();
    void selectAll();

    const ReadWindow& window() const { return m_window; }
    int choice() const { return m_choice; }
    const QString& field(int index) const { return m_fields[static_cast<std::size_t>(index)]; }

private:
    struct Compiled {
        std::vector<LayoutField> layout;
        std::vector<LayoutField> laterLayout;
    };

    const ReplyShape& shapeFor(const ReadItem& item) const;
    Layout layoutFor(int item) const;
    Layout layoutOf(std::uint16_t di) const;
    void clearShape(const ReplyShape& shape);
    QString statusName(const ReadItem& item) const;
    QString messageName(const ReadItem& item) const;
    void handleReply();
    std::vector<LayoutField> compile(const ReplyShape& shape);

    const ReadWindow& m_window;
    std::vector<Compiled> m_layouts;
    std::deque<std::string> m_patterns;  // the texts the layouts point to

    QString m_address;
    std::vector<QString> m_fields;
    std::unique_ptr<bool[]> m_ticked;
    int m_choice = 0;
    QString m_selectAllCaption;
    std::uint16_t m_asked = 0;  // identifier of the request on the line
};

}  // namespace quarvel::anhui
