#include "LoadRecord.h"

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

int plainAt(const Bytes& bytes, int i) {
    if (i < 0 || i >= static_cast<int>(bytes.size())) return -1;
    return static_cast<std::uint8_t>(bytes[static_cast<std::size_t>(i)] - 0x33);
}

}  // namespace

int LoadBlockBytes(int block) {
    if (block < 0 || block >= static_cast<int>(Blocks().size())) return 0;
    int sum = 0;
    for (const BlockField& f : Blocks()[static_cast<std::size_t>(block)]) sum += f.bytes;
    return sum;
}

LoadRecord SplitLoadRecord(const Bytes& record) {
    LoadRecord out;
    out.fields.fill(kEmptyText);
    const int flag = plainAt(record, 0);
    if (flag == kNoRecord) {
        out.outcome = LoadRecord::Outcome::NoRecord;
        return out;
    }
    const int length = plainAt(record, 2);
    if (flag != kRecordFollows || length < kShortestRecord ||
        static_cast<int>(record.size()) < kRecordHeader)
        return out;
    out.outcome = LoadRecord::Outcome::Record;
    out.time = FormatField(record, 3, 4, orderedFormat());

    const int bound = std::min(length, static_cast<int>(record.size()));
    for (int i = kRecordHeader; i < bound && out.separatorCount < 6; ++i)
        if (plainAt(record, i) == kRecordSeparator) out.separators[out.separatorCount++] = i;

    int field = 0;
    for (int block = 0; block < 6; ++block) {
        const auto& fields = Blocks()[static_cast<std::size_t>(block)];
        const int start = block == 0 ? kRecordHeader : out.separators[block - 1] + 1;
        const bool bounded = block < out.separatorCount;
        const bool room = bounded && out.separators[block] - start >= LoadBlockBytes(block);
        int at = start;
        for (const BlockField& f : fields) {
            out.fields[static_cast<std::size_t>(field++)] =
                room ? FormatField(record, at, f.bytes, f.format)
                     : (block == 5 ? kNoneText : kEmptyText);
            at += f.bytes;
        }
    }
    return out;
}

}  // namespace prollen
