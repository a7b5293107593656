/*
 * Splits a raw load record into fixed fields for display. A table gives the six blocks' field
 * widths and formats; LoadBlockBytes sums one block. SplitLoadRecord checks the flag, the header
 * size and the length byte, then finds up to six separators and formats each block's fields in
 * order from just past its opening separator. Gaps are filled with placeholder text, and why each
 * block is empty, unterminated or cut short is gathered into one reason.
 */
#include "LoadRecord.h"

#include <QStringList>

namespace prollen {

namespace {

struct BlockField {
    int bytes;
    FieldFormat format;
};

// Each block's fields in the order of LoadField, with their sizes and formats.
const std::vector<std::vector<BlockField>>& Blocks() {
    static const std::vector<std::vector<BlockField>> blocks{
        {{3, valueFormat(2, 4, 2)}, {3, valueFormat(2, 4, 2)}, {3, valueFormat(2, 4, 2)},
         {3, valueFormat(2, 4, 2, 10)}, {3, valueFormat(2, 4, 2, 10)},
         {3, valueFormat(2, 4, 2, 10)}, {2, valueFormat(2, 4, 2)}},
        {{1, hexFormat()}, {1, hexFormat()},
         {3, valueFormat(4, 6, 4)}, {3, valueFormat(4, 6, 4)}, {3, valueFormat(4, 6, 4)},
         {3, valueFormat(4, 6, 2)},
         {3, valueFormat(2, 6, 2, 100)}, {3, valueFormat(2, 6, 2, 100)},
         {3, valueFormat(2, 6, 2, 100)}, {3, valueFormat(2, 6, 2, 100)}},
        {{2, valueFormat(3, 4, 3)}, {2, valueFormat(3, 4, 3)}, {2, valueFormat(3, 4, 3)},
         {2, valueFormat(3, 4, 3)}},
        {{4, valueFormat(2, 8, 2)}, {4, valueFormat(2, 8, 2)}, {4, valueFormat(2, 8, 2)},
         {4, valueFormat(2, 8, 2)}},
        {{4, valueFormat(2, 8, 2)}, {4, valueFormat(2, 8, 2)}, {4, valueFormat(2, 8, 2)},
         {4, valueFormat(2, 8, 2)}},
        {{3, valueFormat(4, 6, 4)}, {3, valueFormat(4, 6, 4)}},
    };
    return blocks;
}

// Bytes come with 0x33 added; the subtraction wraps in a byte (0x34 gives 0x01, 0x00 gives 0xCD),
// and an index outside the record gives -1, which no byte can equal.
int plainAt(const Bytes& bytes, int i) {
    if (i < 0 || i >= static_cast<int>(bytes.size())) return -1;
    return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)] - 0x33);
}

}  // namespace

// A block number outside the table gives 0; block 0 gives 6×3+2 = 20.
int LoadBlockBytes(int block) {
    if (block < 0 || block >= static_cast<int>(Blocks().size())) return 0;
    int sum = 0;
    for (const BlockField& f : Blocks()[static_cast<std::size_t>(block)]) sum += f.bytes;
    return sum;
}

LoadRecord SplitLoadRecord(const Bytes& record) {
    LoadRecord out;
    // Every early return leaves all fields as kEmptyText.
    out.fields.fill(kEmptyText);
    const int flag = plainAt(record, 0);
    // Checked before the size, so a record that says no record is accepted however short it is.
    if (flag == kNoRecord) {
        out.outcome = LoadRecord::Outcome::NoRecord;
        return out;
    }
    const int size = static_cast<int>(record.size());
    if (size < kRecordHeader) {
        out.reason =
            QStringLiteral("负荷记录只有%1字节，不到记录头的%2字节").arg(size).arg(kRecordHeader);
        return out;
    }
    if (flag != kRecordFollows) {
        out.reason =
            QStringLiteral("负荷记录标志为%1，不是A0").arg(flag, 2, 16, QLatin1Char('0')).toUpper();
        return out;
    }
    // The length byte counts as it arrives, offset included.
    const int length = record[2];
    if (length < kShortestRecord) {
        out.reason =
            QStringLiteral("负荷记录长度字节为%1，小于%2").arg(length).arg(kShortestRecord);
        return out;
    }
    out.outcome = LoadRecord::Outcome::Record;
    out.time = FormatField(record, 3, 4, orderedFormat());

    // Separators are searched from the header up to the smaller of the length byte and the real
    // size, at most six.
    const int bound = std::min(length, size);
    for (int i = kRecordHeader; i < bound && out.separatorCount < 6; ++i)
        if (plainAt(record, i) == kRecordSeparator) out.separators[out.separatorCount++] = i;

    QStringList reasons;
    int field = 0;
    for (int block = 0; block < 6; ++block) {
        const auto& fields = Blocks()[static_cast<std::size_t>(block)];
        // Only the last block shows kNoneText when it has no data.
        const QString missing = block == 5 ? kNoneText : kEmptyText;
        bool shown = false;
        int at = kRecordHeader;
        if (block == 0) {
            shown = out.separators[0] != kRecordHeader;
            if (!shown) reasons << QStringLiteral("第1块为空");
        } else {
            const int own = out.separators[block - 1];
            at = own + 1;
            // A block counts only when the next separator is at least two bytes on: separators at
            // 30 and 31 leave that block empty.
            shown = out.separators[block] - own >= 2;
            if (!shown)
                reasons << (block >= out.separatorCount
                                ? QStringLiteral("第%1块无结束分隔符").arg(block + 1)
                                : QStringLiteral("第%1块为空").arg(block + 1));
        }
        bool cut = false;
        for (const BlockField& f : fields) {
            // field runs over all blocks, 31 fields in all, so a skipped block still uses up its
            // slots.
            QString& text = out.fields[static_cast<std::size_t>(field++)];
            if (!shown) {
                text = missing;
            } else if (at + f.bytes <= size) {
                text = FormatField(record, at, f.bytes, f.format);
            } else {
                text = missing;
                cut = true;
            }
            at += f.bytes;
        }
        if (cut) reasons << QStringLiteral("第%1块数据不全").arg(block + 1);
    }
    // The outcome stays Record even when reasons are given.
    if (!reasons.isEmpty())
        out.reason = QStringLiteral("负荷记录：") + reasons.join(QStringLiteral("，"));
    return out;
}

}  // namespace prollen
